/*
 * Holds two separate states: the frame timing that BeginFrame moves on, and a local clock that
 * either follows the system or counts from a pinned moment. BeginFrame joins them by also moving a
 * pinned clock, using the unscaled frame length, so slowing or stopping game time does not slow
 * the clock. System time and parsed dates both pass through TicksFromDate, so their tick counts
 * can be compared directly.
 */
#include "platform/time.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <ctime>

namespace pt {
namespace {

struct TimeState {
  float delta = 0, unscaledDelta = 0, time = 0, unscaledTime = 0;
  float scale = 1;
  float step = 0.02f;
  int targetFps = 60;
  int frames = 0;
  bool fixedPhase = false;
};

TimeState& T() {
  static TimeState t;
  return t;
}

struct ClockState {
  bool pinned = false;
  uint64_t ticks = 0;
  double carry = 0;  // sub-tick remainder of frame advances
};

ClockState& C() {
  static ClockState c;
  return c;
}

// Days from 0001-01-01 to the given Gregorian date (proleptic), after Howard Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the year before.
  y -= m <= 2;
  // The -399 makes the division round down for negative years, keeping yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t fromEpoch1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
  return fromEpoch1970 + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Needs a month from 1 to 12, as it indexes the table directly.
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

uint64_t SystemLocalTicks() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  // localtime_r has whole seconds only, so the fraction comes from the same instant's epoch count.
  const auto sub = duration_cast<nanoseconds>(now.time_since_epoch()) % seconds(1);
  // Before 1970 the remainder is negative and is lifted into 0 to 999999999 first. 123456789 ns
  // becomes 1234567 ticks.
  const int64_t subTicks = (sub.count() < 0 ? sub.count() + 1000000000 : sub.count()) / 100;
  return Clock::TicksFromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, local.tm_sec) +
         static_cast<uint64_t>(subTicks);
}

}  // namespace

float Time::deltaTime() { return T().fixedPhase ? T().step * T().scale : T().delta; }
float Time::unscaledDeltaTime() { return T().fixedPhase ? T().step : T().unscaledDelta; }
// Uses the scale as it is now, while the stored delta keeps the scale from BeginFrame, so the two
// differ after a change in mid-frame.
float Time::frameDeltaTime() { return T().unscaledDelta * T().scale; }
float Time::fixedDeltaTime() { return T().step * T().scale; }
float Time::time() { return T().time; }
float Time::unscaledTime() { return T().unscaledTime; }
float Time::timeScale() { return T().scale; }
void Time::setTimeScale(float scale) { T().scale = scale < 0 ? 0 : scale; }
int Time::targetFrameRate() { return T().targetFps; }
void Time::setTargetFrameRate(int fps) { T().targetFps = fps; }
float Time::fixedStep() { return T().step; }
// Written so that NaN, zero and negative lengths all fail the comparison and take the minimum.
void Time::setFixedStep(float seconds) { T().step = seconds > 0.0001f ? seconds : 0.0001f; }
int Time::frameCount() { return T().frames; }

void Time::BeginFrame(float unscaledSeconds) {
  TimeState& t = T();
  t.unscaledDelta = unscaledSeconds;
  t.delta = unscaledSeconds * t.scale;
  t.time += t.delta;
  t.unscaledTime += unscaledSeconds;
  ++t.frames;
  ClockState& c = C();
  if (c.pinned) {
    // A frame of 1/60 s is about 166666.67 ticks: 166666 are added and the rest is carried, so
    // pinned time does not fall behind over many frames.
    c.carry += static_cast<double>(unscaledSeconds) * 1e7;
    const uint64_t whole = static_cast<uint64_t>(c.carry);
    c.ticks += whole;
    c.carry -= static_cast<double>(whole);
  }
}

void Time::SetFixedPhase(bool inFixedStep) { T().fixedPhase = inFixedStep; }

void Time::Reset() {
  // The step is a project setting, so it outlives the reset. The clock, pinned or not, is left
  // alone.
  const float step = T().step;
  T() = TimeState{};
  T().step = step;
}

uint64_t Clock::NowTicks() { return C().pinned ? C().ticks : SystemLocalTicks(); }
std::string Clock::NowText() { return TicksText(NowTicks()); }
std::string Clock::TicksText(uint64_t ticks) { return std::to_string(ticks); }

bool Clock::ParseTicks(std::string_view text, uint64_t& ticks) {
  if (text.empty()) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Catches values beyond 64 bits, such as 18446744073709551616. The caller's ticks stay untouched
  // on every failure.
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  ticks = v;
  return true;
}

uint64_t Clock::TicksFromDate(int year, int month, int day, int hour, int minute, int second) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Midnight on 0001-01-01 gives 0 and the next midnight 864000000000 ticks. An earlier date would
  // wrap in the unsigned cast.
  const int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<uint64_t>(secs) * kTicksPerSecond;
}

bool Clock::ParseDateTime(std::string_view s, uint64_t& ticks) {
  // YYYY-MM-DDTHH:MM:SS
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
    return false;
  auto num = [&](size_t at, size_t len, int& out) {
    out = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, se;
  if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) ||
      !num(17, 2, se))
    return false;
  // The month is tested before DaysInMonth uses it as an index. Digits alone cannot give a
  // negative number, so the time fields need upper limits only.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || se > 59)
    return false;
  ticks = TicksFromDate(y, mo, d, h, mi, se);
  return true;
}

void Clock::Pin(uint64_t ticks) {
  C().pinned = true;
  C().ticks = ticks;
  C().carry = 0;
}

void Clock::Advance(uint64_t ticks) {
  // Without a pin, NowTicks would ignore the stored ticks and the advance would have no effect.
  if (!C().pinned) Pin(SystemLocalTicks());
  C().ticks += ticks;
}

void Clock::AdvanceSeconds(double seconds) {
  // Anything below one tick is cut off. The value must not be negative, as it is cast to an
  // unsigned type.
  Advance(static_cast<uint64_t>(seconds * static_cast<double>(kTicksPerSecond)));
}

void Clock::UseSystemClock() { C().pinned = false; }
bool Clock::IsPinned() { return C().pinned; }

}  // namespace pt
