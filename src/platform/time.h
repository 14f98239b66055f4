#pragma once
// Frame time, game time and the local clock.
#include <cstdint>
#include <string>
#include <string_view>

namespace pt {

class Time {
 public:
  static float deltaTime();          // this frame's length in seconds, times the time scale
  static float unscaledDeltaTime();
  // This frame's length times the time scale, read alike inside physics steps and contact reports
  // (deltaTime reads the step there): for routines started from a contact.
  static float frameDeltaTime();
  static float fixedDeltaTime();     // one physics step, scaled
  static float time();               // game time since start, scaled
  static float unscaledTime();
  static float timeScale();
  static void setTimeScale(float scale);  // negative values are taken as 0
  static int targetFrameRate();           // -1: as fast as the display allows
  static void setTargetFrameRate(int fps);
  static float fixedStep();               // unscaled physics step length (a project setting)
  static void setFixedStep(float seconds);
  static int frameCount();

  // --- Runtime side. ---
  static void BeginFrame(float unscaledSeconds);
  static void SetFixedPhase(bool inFixedStep);  // deltaTime reads the step inside physics steps
  static void Reset();                          // back to an app start
};

// The device's local clock as 100-nanosecond ticks since midnight at the start of 1 January of
// year 1, in local time. Tests and scripts can pin it; a pinned clock moves on with frame time.
class Clock {
 public:
  static constexpr uint64_t kTicksPerSecond = 10000000ull;

  static uint64_t NowTicks();
  static std::string NowText();  // decimal digits of NowTicks()
  static std::string TicksText(uint64_t ticks);
  // Decimal digits only (no sign, no spaces), within 64 bits; false otherwise.
  static bool ParseTicks(std::string_view text, uint64_t& ticks);
  // Ticks of a Gregorian date and time; months and days from 1.
  static uint64_t TicksFromDate(int year, int month, int day, int hour, int minute, int second);
  // "YYYY-MM-DDTHH:MM:SS"; false when it does not parse or names no real moment.
  static bool ParseDateTime(std::string_view text, uint64_t& ticks);
  // Elapsed whole seconds from `from` to `to` in unsigned 64-bit arithmetic, as stored times use.
  static uint64_t ElapsedSeconds(uint64_t from, uint64_t to) { return (to - from) / kTicksPerSecond; }

  static void Pin(uint64_t ticks);       // freeze at this moment (then moved by frames and Advance)
  static void Advance(uint64_t ticks);   // pins at the current moment first if not pinned
  static void AdvanceSeconds(double seconds);
  static void UseSystemClock();
  static bool IsPinned();
};

}  // namespace pt
