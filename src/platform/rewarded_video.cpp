/*
 * Keeps the state of a rewarded video in one shared record and moves it through loading, ready and
 * showing. In desktop behaviour Tick() drives the cycle: it counts the load down, then Show()
 * starts a count up, and Close() begins the next load. In scripted behaviour Tick() does nothing
 * and readiness changes only through SetScripted() and Reset().
 */
#include "platform/rewarded_video.h"

#include "platform/log.h"

namespace pt {
namespace {

struct VideoState {
  bool scripted = true;  // tests and headless runs start scripted with no video
  bool ready = false;
  bool showing = false;
  float loadSeconds = 3, showSeconds = 4;
  float timer = 0;  // loading: time until ready; showing: time shown so far
  int shown = 0;
};

VideoState& V() {
  static VideoState v;
  return v;
}

}  // namespace

bool RewardedVideo::IsReady() { return V().ready && !V().showing; }

void RewardedVideo::Show() {
  VideoState& v = V();
  if (!IsReady()) {
    Log::Trace("rewarded video: none ready");
    return;
  }
  ++v.shown;
  Log::Trace("rewarded video: showing");
  if (v.scripted) return;  // a script's video stays ready until the script says otherwise
  v.ready = false;
  v.showing = true;
  v.timer = 0;
}

void RewardedVideo::UseDesktopBehaviour(float loadSeconds, float showSeconds) {
  VideoState& v = V();
  v.scripted = false;
  v.loadSeconds = loadSeconds;
  v.showSeconds = showSeconds;
  v.ready = false;
  v.showing = false;
  // While loading, the timer runs down from loadSeconds; Show() sets it to 0 to count up.
  v.timer = loadSeconds;
}

void RewardedVideo::SetScripted(bool ready) {
  VideoState& v = V();
  v.scripted = true;
  v.ready = ready;
  v.showing = false;
}

bool RewardedVideo::showing() { return V().showing; }

float RewardedVideo::showProgress() {
  const VideoState& v = V();
  // One second into a four-second video gives 0.25; a zero length gives 0 and avoids the division.
  return v.showing && v.showSeconds > 0 ? v.timer / v.showSeconds : 0;
}

void RewardedVideo::Close() {
  VideoState& v = V();
  // Without this, closing when nothing shows would restart a load in progress.
  if (!v.showing) return;
  v.showing = false;
  v.timer = v.loadSeconds;
}

int RewardedVideo::shownCount() { return V().shown; }

void RewardedVideo::Tick(float unscaledSeconds) {
  VideoState& v = V();
  if (v.scripted) return;
  if (v.showing) {
    v.timer += unscaledSeconds;
    if (v.timer >= v.showSeconds) Close();
  } else if (!v.ready) {
    v.timer -= unscaledSeconds;
    if (v.timer <= 0) {
      v.ready = true;
      Log::Trace("rewarded video: loaded");
    }
  }
}

void RewardedVideo::Reset() {
  VideoState& v = V();
  v.shown = 0;
  if (v.scripted) {
    v.ready = false;
    v.showing = false;
  } else {
    UseDesktopBehaviour(v.loadSeconds, v.showSeconds);
  }
}

}  // namespace pt
