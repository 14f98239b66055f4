/*
 * Checks the time arithmetic behind the timed rewards and the payout of the bonus wheel. The time
 * tests call static functions with fixed ticks or seconds, so they need neither a scene nor any
 * waiting. The wheel tests build segments in a small scene, keep coins in an in-memory store, and
 * read the result back from that store.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "timed_rewards/BonusSpin.h"
#include "timed_rewards/CooldownTimer.h"
#include "timed_rewards/DailyGift.h"
#include "timed_rewards/ReminderController.h"

namespace pt {
namespace {

// Hours wrap at 60, not at 24: 602800 s is 167 h 26 min 40 s, and 167 - 120 leaves 47. In the same
// way 216000 s, exactly 60 h, reads as zero.
TEST(CountdownText, PartsAreTwoDigitsHoursWrapAndAPastEndReadsZero) {
  const struct {
    float left;
    const char* text;
  } cases[] = {
      {10799, "02:59:59"},   {0, "00:00:00"},          {602800, "47:26:40"},  // 167 h reads 47
      {216000, "00:00:00"},  {-5, "00:00:00"},         {-65, "00:00:00"},
      {-2.0e9f, "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    EXPECT_EQ(CooldownTimer::CountdownText(c.left), c.text);
  }
}

TEST(CooldownElapsed, AClockSetBackSaturatesInsteadOfGoingNegative) {
  const uint64_t t = Clock::TicksFromDate(2026, 12, 22, 9, 0, 0);
  EXPECT_EQ(CooldownTimer::ElapsedSeconds(t, t + 90 * Clock::kTicksPerSecond), 90.0f);
  // One second backwards gives the largest 32-bit value, so a clock set back counts as a very long
  // wait.
  EXPECT_EQ(CooldownTimer::ElapsedSeconds(t, t - Clock::kTicksPerSecond),
            static_cast<float>(std::numeric_limits<int32_t>::max()));
}

// Delays are in minutes, so 0.5 adds 30 seconds. Negative and NaN delays mean now, and one too
// large for the tick count stops at the maximum instead of wrapping round to an early time.
TEST(ReminderDelivery, MinutesWithFractionsAndOutOfRangeDelays) {
  const uint64_t now = Clock::TicksFromDate(2026, 12, 22, 14, 5, 0);
  EXPECT_EQ(Notifications::LocalTimeText(ReminderController::DeliveryTicks(now, 10)), "2026-12-22T14:15:00");
  EXPECT_EQ(ReminderController::DeliveryTicks(now, 0.5f), now + 30 * Clock::kTicksPerSecond);
  EXPECT_EQ(ReminderController::DeliveryTicks(now, -3), now);
  EXPECT_EQ(ReminderController::DeliveryTicks(now, std::numeric_limits<float>::quiet_NaN()), now);
  EXPECT_EQ(ReminderController::DeliveryTicks(now, 3.0e38f), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(Notifications::LocalTimeText(Clock::TicksFromDate(2024, 2, 29, 23, 59, 59)), "2024-02-29T23:59:59");
  EXPECT_EQ(Notifications::LocalTimeText(0), "0001-01-01T00:00:00");
}

// The argument is the time left, so days rise as it falls. A border value belongs to the later
// day: 602801 is still day 0, 602800 is day 1.
TEST(DailyGiftWindows, EachDayOwnsItsWindowAndDaySevenIsOpenEnded) {
  const struct {
    float left;
    int day;
  } cases[] = {{602801, 0}, {602800, 1}, {516801, 1}, {516800, 2}, {344800, 4}, {172801, 5},
               {86001, 6},  {86000, 7},  {-1.0e6f, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    EXPECT_EQ(DailyGift::DayOf(c.left), c.day);
  }
}

class BonusSpinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store::OpenInMemory();
    Time::Reset();
    Scene::SetCurrent(&scene);
    spin = scene.CreateObject("Wheel")->AddComponent<BonusSpin>();
  }
  // Cleared here because the scene is a member and is destroyed with the fixture.
  void TearDown() override { Scene::SetCurrent(nullptr); }
  // Segments enter boosts in call order, so the order of the calls in a test sets the index that
  // Winner returns.
  GameObject* Segment(float x, float y, const char* label) {
    GameObject* o = scene.CreateObject(label);
    o->transform().setPosition({x, y, 0});
    o->AddComponent<Text>()->setText(label);
    spin->boosts.push_back(o);
    return o;
  }
  Scene scene{"wheel"};
  BonusSpin* spin = nullptr;
};

TEST_F(BonusSpinTest, TheHighestSegmentWinsAndTheRightOneOfEqualHeights) {
  Segment(-50, 100, "left");
  Segment(50, 100, "right");
  Segment(0, 20, "low");
  EXPECT_EQ(spin->Winner(), 1);
  // Prices are matched by index: segment 1 wins, its price is 100, and 200 + 100 makes 300.
  spin->spinPrice = {10, 100, 1};
  Store::SetInt("coins", 200);
  spin->CheckSpin();
  EXPECT_EQ(Store::GetInt("coins"), 300);
  EXPECT_EQ(spin->coinsint, 300);
}

// With spinPrice left empty the winning index has no price, so the coins stay as they are and an
// error naming the field is logged.
TEST_F(BonusSpinTest, AWheelWithoutPricesPaysNothingAndSaysWhy) {
  Segment(0, 0, "only");
  Store::SetInt("coins", 200);
  Log::ClearCaptured();
  spin->CheckSpin();
  EXPECT_EQ(Store::GetInt("coins"), 200);
  bool said = false;
  for (const LogLine& l : Log::Captured()) said = said || (l.error && l.text.find("spinPrice") != std::string::npos);
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace pt
