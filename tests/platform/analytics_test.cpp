// Level events stay on the machine: recorded for scripts, and on the desktop one line each
// appended to a local file. A file that cannot be written costs one error line, nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/analytics.h"
#include "platform/log.h"

namespace pt {
namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink(nullptr);
    Log::ClearCaptured();
    Analytics::SetScripted();
    Analytics::ClearRecorded();
    dir = std::filesystem::temp_directory_path() / ("pt-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    Analytics::SetScripted();
    std::filesystem::remove_all(dir);
  }
  static int Errors() {
    int n = 0;
    for (const LogLine& l : Log::Captured()) n += l.error;
    return n;
  }
  std::filesystem::path dir;
};

TEST_F(AnalyticsTest, EventsAreRecordedTracedAndAppendedOneLineEach) {
  const std::string file = (dir / "analytics.log").string();
  { std::ofstream(file) << "level-start\tRace_Level\t2\n"; }  // an earlier session's line stays
  Analytics::UseLocalFile(file);
  Analytics::LevelStart("MathQUIZ", 3);
  Analytics::LevelComplete("Race_Level", 1);
  Analytics::LevelFail("Math\nQUIZ", 0);  // a line break cannot split a line of the file

  ASSERT_EQ(Analytics::recorded().size(), 3u);
  EXPECT_EQ(Analytics::recorded()[1].kind, Analytics::Kind::LevelComplete);
  EXPECT_EQ(Analytics::recorded()[1].name, "Race_Level");
  EXPECT_EQ(Analytics::recorded()[1].index, 1);
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  EXPECT_EQ(text.str(),
            "level-start\tRace_Level\t2\n"
            "level-start\tMathQUIZ\t3\n"
            "level-complete\tRace_Level\t1\n"
            "level-fail\tMath QUIZ\t0\n");
  const std::vector<LogLine> lines = Log::Captured();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "analytics: level-start MathQUIZ 3");
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AnalyticsTest, AFileThatCannotBeWrittenCostsOneErrorLineAndEventsAreStillRecorded) {
  Analytics::UseLocalFile((dir / "no-such-folder" / "analytics.log").string());
  Analytics::LevelStart("Race_Level", 1);
  Analytics::LevelFail("Race_Level", 1);
  EXPECT_EQ(Errors(), 1);
  EXPECT_EQ(Analytics::recorded().size(), 2u);
}

TEST_F(AnalyticsTest, ScriptedRunsWriteNoFile) {
  Analytics::LevelComplete("MathQUIZ", 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_EQ(Analytics::recorded().size(), 1u);
}

}  // namespace
}  // namespace pt
