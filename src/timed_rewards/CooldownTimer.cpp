#include "timed_rewards/CooldownTimer.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt {
namespace {

// Float to 32 bits the way the save's arithmetic does it: out-of-range values saturate.
int32_t Saturate32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

std::string Part(double v) {
  const double r = std::round(v);  // halves away from zero
  const long long n = static_cast<long long>(std::fabs(r));
  char text[32];
  std::snprintf(text, sizeof text, "%s%02lld", r < 0 ? "-" : "", n);
  return text;
}

}  // namespace

float CooldownTimer::ElapsedSeconds(uint64_t from, uint64_t now) {
  const uint64_t elapsed = Clock::ElapsedSeconds(from, now);
  return static_cast<float>(Saturate32(static_cast<double>(static_cast<float>(elapsed))));
}

std::string CooldownTimer::CountdownText(float left) {
  // Past its end a countdown reads all zeros: a child never sees "00:00:-05".
  const double l = std::isfinite(left) && left > 0 ? static_cast<double>(left) : 0.0;
  const int32_t leftInt = Saturate32(l);
  return Part((leftInt / 3600) % 60) + ":" + Part((leftInt / 60) % 60) + ":" + Part(std::fmod(l, 60.0));
}

void CooldownTimer::WriteNow() {
  Store::SetInt(flagKey(), 0);
  timesaved = Clock::NowTicks();
  Store::SetString(timeKey(), Clock::TicksText(timesaved));
}

void CooldownTimer::ReadBack() {
  const std::string stored = Store::GetString(timeKey());
  if (Clock::ParseTicks(stored, lasttime)) return;
  // A broken save must neither crash nor hand out the reward at random: the cooldown starts again.
  Log::Error(std::string(typeName()) + ": the stored \"" + timeKey() + "\" '" + stored +
             "' is not a tick count; the cooldown starts again");
  WriteNow();
  lasttime = timesaved;
}

void CooldownTimer::Start() {
  Opening();
  if (!Store::HasKey(flagKey())) {
    WriteNow();
    OnFirstRun();
  }
  ReadBack();
  Update();  // the first frame already shows the right look
}

void CooldownTimer::Update() {
  const float elapsed = ElapsedSeconds(lasttime, Clock::NowTicks());
  const float over = elapsed - time;
  const float left = -over;
  const std::string text = CountdownText(left);
  ready_ = over >= 0 || ForcedReady();
  ApplyLook(ready_);
  if (dailyTime) dailyTime->setText(ready_ ? std::string() : text);
}

void CooldownTimer::ResetTime() {
  WriteNow();
  ReadBack();
  OnReset();
}

}  // namespace pt
