/*
 * Tests the static Clock, Time and Random classes against fixed numbers. Their state is shared by
 * the whole process, so a test first sets what it depends on with Reset, Pin or InitState, and the
 * tests that pin the clock or change the time scale undo that before they end.
 */
#include "platform/time.h"

#include <gtest/gtest.h>

#include "platform/random.h"

namespace pt {
namespace {

TEST(Clock, TicksCountFromYearOne) {
  struct Case {
    const char* text;
    uint64_t ticks;
  } cases[] = {
      {"0001-01-01T00:00:00", 0},
      {"0001-01-02T00:00:01", 86401ull * Clock::kTicksPerSecond},
      {"1970-01-01T00:00:00", 621355968000000000ull},
      {"2026-12-22T20:50:28", 639335694280000000ull},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that the year-one case, whose answer is 0, fails if the parser returns true
    // without writing.
    uint64_t t = 1;
    ASSERT_TRUE(Clock::ParseDateTime(c.text, t)) << c.text;
    EXPECT_EQ(t, c.ticks) << c.text;
  }
  uint64_t t;
  for (const char* bad : {"", "2026-02-30T00:00:00", "2026-13-01T00:00:00", "2026-01-01 00:00:00",
                          "2026-01-01T24:00:00", "20x6-01-01T00:00:00"})
    EXPECT_FALSE(Clock::ParseDateTime(bad, t)) << bad;
}

TEST(Clock, StoredTimeTextRoundTripsAndRejectsAnythingButDigits) {
  uint64_t v = 0;
  EXPECT_TRUE(Clock::ParseTicks("18446744073709551615", v));
  EXPECT_EQ(v, UINT64_MAX);
  // The long number is UINT64_MAX + 1: overflow has to be refused, not wrapped to 0.
  for (const char* bad : {"", "-1", "+5", " 12", "12 ", "1e9", "18446744073709551616", "abc"})
    EXPECT_FALSE(Clock::ParseTicks(bad, v)) << bad;
  EXPECT_EQ(Clock::TicksText(639335694280000000ull), "639335694280000000");
  // 25.9999999 s less 10 s is 15.9999999 s, and the part second is dropped.
  EXPECT_EQ(Clock::ElapsedSeconds(10 * Clock::kTicksPerSecond, 25 * Clock::kTicksPerSecond + 9999999), 15u);
}

TEST(Clock, PinnedClockMovesWithFramesAndAdvances) {
  Time::Reset();
  Clock::Pin(1000 * Clock::kTicksPerSecond);
  for (int i = 0; i < 60; ++i) Time::BeginFrame(1.0f / 60);
  Clock::AdvanceSeconds(90);
  // 1000 pinned + 60 frames of 1/60 s + 90 advanced = 1091 s; the tolerance is there because 1/60
  // is not exact in a float.
  EXPECT_NEAR(static_cast<double>(Clock::NowTicks()) / 1e7, 1091.0, 1e-3);
  Clock::UseSystemClock();
  EXPECT_GT(Clock::NowTicks(), 639000000000000000ull);
}

TEST(Time, ScaleAppliesToFrameAndGameTimeButNotUnscaled) {
  Time::Reset();
  Time::setTimeScale(0.5f);
  Time::BeginFrame(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::time(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.1f);
  Time::setTimeScale(-2);
  EXPECT_EQ(Time::timeScale(), 0);
  Time::Reset();
}

TEST(Random, RangesHonourTheirEndsAndSeedsRepeat) {
  Random::InitState(7);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 10000; ++i) {
    const int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawMin |= v == 0;
    sawMaxMinusOne |= v == 2;
    // Unlike the int range, which leaves out its upper end, the float range may return it.
    const float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);

  Random::InitState(42);
  const uint32_t a = Random::NextU32(), b = Random::NextU32();
  Random::InitState(42);
  EXPECT_EQ(Random::NextU32(), a);
  EXPECT_EQ(Random::NextU32(), b);
}

}  // namespace
}  // namespace pt
