// The race draws its course from the random source: never layout 0, the others about equally
// often, on the real town.
#include <gtest/gtest.h>

#include <array>

#include "minigames/RaceManager.h"
#include "minigames/SchoolManager.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace pt {
namespace {

TEST(RaceCourseTest, LayoutZeroIsNeverDrawnAndTheOthersComeUpAboutEquallyOften) {
  Log::SetSink(nullptr);
  Runtime::Init(RuntimeOptions{});
  ComponentRegistry::ResetStatics();
  Store::DeleteAll();
  Store::SetInt("Miaselected", 1);
  ASSERT_TRUE(SceneManager::LoadScene("town"));
  Runtime::Frame(1.0f / 60);
  RaceManager* race = Runtime::scene().FindObjectOfType<RaceManager>(true);
  ASSERT_NE(race, nullptr);
  ASSERT_EQ(race->raceTarget.size(), 4u);

  std::array<int, 4> drawn{};
  constexpr int kRaces = 300;
  for (int i = 0; i < kRaces; ++i) {
    // Seeding each race from 1000 to 1299 gives the same draws on every run, whatever random
    // numbers the town's frames use up in between.
    Random::InitState(1000 + static_cast<uint64_t>(i));
    race->IniRace();
    ASSERT_GE(race->ts, 0);
    ASSERT_LT(race->ts, 4);
    ++drawn[static_cast<size_t>(race->ts)];
    race->ResetRace();
    Runtime::Frame(1.0f / 60);
  }
  EXPECT_EQ(drawn[0], 0);
  // Three layouts share 300 races, so about 100 each is expected; the strict bounds accept 61 to
  // 139.
  for (size_t k = 1; k < 4; ++k) {
    EXPECT_GT(drawn[k], kRaces / 3 - 40) << "layout " << k;
    EXPECT_LT(drawn[k], kRaces / 3 + 40) << "layout " << k;
  }
  Runtime::Shutdown();
}

// The total is rounded before it is split: 59.6 becomes 60 and reads 00:01:00, where rounding the
// seconds alone would give 00:00:60. Negative time reads as zero, and hours wrap at 60, so 61
// hours and a second read 01:00:01.
TEST(SchoolClockTest, CountdownTextRoundsTheWholeCountSoSecondsNeverReadSixty) {
  const struct {
    float left;
    const char* text;
  } cases[] = {
      {125, "00:02:05"}, {60, "00:01:00"}, {59.6f, "00:01:00"}, {59.4f, "00:00:59"},
      {0.4f, "00:00:00"}, {-3, "00:00:00"}, {3600.0f * 61 + 1, "01:00:01"},
  };
  for (const auto& c : cases) EXPECT_EQ(SchoolManager::CountdownText(c.left), c.text) << c.left;
}

}  // namespace
}  // namespace pt
