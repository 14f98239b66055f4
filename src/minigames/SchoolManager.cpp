/*
 * Counts real time towards the school bell and sends the characters to school when it rings. Start
 * gathers the characters and makes sure a start time is stored, ReadStart loads it into lasttime,
 * and Update measures from there until GoToSchool sets isSchool. LeaveSchool clears that flag and
 * begins a new countdown. Because the start time is stored as clock ticks, time spent away from
 * the game counts too.
 */
#include "minigames/SchoolManager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/audio.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt {
namespace {

// The list is filled at Start and not pruned afterwards, so destroyed characters are skipped here.
void CallOnAll(const std::vector<Component*>& characters, const char* operation) {
  for (Component* c : characters)
    if (c && !c->destroyed()) ComponentRegistry::Call(*c, operation, {});
}

}  // namespace

void SchoolManager::Start() {
  for (const auto& object : gameObject().scene().objects()) {
    if (object->destroyed()) continue;
    // Only characters active at this moment are gathered; one enabled later is not called to
    // school.
    for (const auto& c : object->components())
      if (c->typeName() == "AICharacter" && c->isActiveAndEnabled()) aICharacter.push_back(c.get());
  }
  if (!Store::HasKey("schoolTime")) {
    Store::SetInt("schoolTime", 0);
    timesaved = Clock::NowTicks();
    Store::SetString("time", Clock::TicksText(timesaved));
  }
  ReadStart();
}

void SchoolManager::ReadStart() {
  const std::string stored = Store::GetString("time");
  if (Clock::ParseTicks(stored, lasttime)) return;
  // A broken save must not leave school stuck or start it at random: begin a fresh countdown.
  Log::Error("SchoolManager: the stored \"time\" '" + stored + "' is not a tick count; the countdown starts again");
  Store::SetInt("schoolTime", 0);
  timesaved = Clock::NowTicks();
  Store::SetString("time", Clock::TicksText(timesaved));
  lasttime = timesaved;
}

void SchoolManager::ResetSchoolTime() {
  Store::SetInt("schoolTime", 0);
  timesaved = Clock::NowTicks();
  Store::SetString("time", Clock::TicksText(timesaved));
  // Reading the value back updates lasttime, from which Update counts.
  ReadStart();
}

void SchoolManager::Update() {
  const uint64_t elapsed64 = Clock::ElapsedSeconds(lasttime, Clock::NowTicks());
  // A clock set back wraps the difference far past any countdown: it counts as run out.
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  // Capped before the cast, since a larger value would not fit in 32 bits and could come out
  // negative.
  const int32_t elapsed = static_cast<int32_t>(elapsed64 > kMax ? kMax : elapsed64);
  const float d = static_cast<float>(elapsed) - schooltime;
  if (isSchool) return;  // the label keeps "time for school" until school ends
  if (d >= 0) {
    // Sets isSchool, so the next frame returns early and the bell rings once.
    GoToSchool();
    if (audioSchool) audioSchool->Play();
    Log::Trace("SchoolManager: the bell rings");
    if (schoolTime) schoolTime->setText("time for school");
  } else if (schoolTime) {
    schoolTime->setText(CountdownText(schooltime - static_cast<float>(elapsed)));
  }
}

std::string SchoolManager::CountdownText(float secondsLeft) {
  // Rounding the whole count, not just the seconds field, so 59.6 s left reads 00:01:00 and
  // never 00:00:60.
  const float clamped = std::isfinite(secondsLeft) ? std::fmin(std::fmax(secondsLeft, 0.0f), 2.0e9f) : 0.0f;
  // The cap of 2.0e9 keeps the rounded value within a 32-bit long. For example, 3661 s reads
  // 01:01:01.
  const long total = std::lround(clamped);
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (total / 3600) % 60, (total / 60) % 60, total % 60);
  return text;
}

void SchoolManager::GoToSchool() {
  CallOnAll(aICharacter, "GoToSchool");
  isSchool = true;
}

void SchoolManager::LeaveSchool() {
  CallOnAll(aICharacter, "LeaveSchool");
  isSchool = false;
  ResetSchoolTime();
}

PT_COMPONENT(SchoolManager) {
  t.field("isSchool", &SchoolManager::isSchool);
  t.field("audioSchool", &SchoolManager::audioSchool);
  t.field("schoolTime", &SchoolManager::schoolTime);
  t.field("schooltime", &SchoolManager::schooltime);
  t.op("GoToSchool", &SchoolManager::GoToSchool);
  t.op("LeaveSchool", &SchoolManager::LeaveSchool);
  t.op("ResetSchoolTime", &SchoolManager::ResetSchoolTime);
}

}  // namespace pt
