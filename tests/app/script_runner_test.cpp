// The automation driver's own promises, checked line by line against the input the game reads.
#include <gtest/gtest.h>

#include "app/ScriptRunner.h"
#include "platform/input.h"
#include "platform/runtime.h"

namespace pt {
namespace {

class ScriptRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RuntimeOptions o;
    o.contentDir = std::string(PT_TEST_DIR) + "/fixtures/content";
    Runtime::Init(o);
  }
  void TearDown() override { Runtime::Shutdown(); }
  void Run(const std::string& line) {
    std::string error;
    ASSERT_TRUE(runner.RunLine(line, error)) << line << ": " << error;
  }
  ScriptRunner runner{1.0f / 60};
};

// Code that polls the key as held (the seat keys) must see a scripted press in the next frame,
// and the release in the one after.
TEST_F(ScriptRunnerTest, KeyPressIsHeldThroughTheNextFrameAndReleasedInTheOneAfter) {
  Run("scene driver");
  Run("key o press");
  Run("frames 1");
  EXPECT_TRUE(Input::GetKey("o"));
  EXPECT_TRUE(Input::GetKeyDown("o"));
  EXPECT_FALSE(Input::GetKeyUp("o"));
  Run("frames 1");
  EXPECT_FALSE(Input::GetKey("o"));
  EXPECT_FALSE(Input::GetKeyDown("o"));
  EXPECT_TRUE(Input::GetKeyUp("o"));
  Run("frames 1");
  EXPECT_FALSE(Input::GetKeyUp("o"));
}

TEST_F(ScriptRunnerTest, HoldAndReleaseStayUnderTheScriptsControl) {
  Run("scene driver");
  Run("key space hold");
  Run("frames 3");
  EXPECT_TRUE(Input::GetKey("space"));
  Run("key space release");
  Run("frames 1");
  EXPECT_FALSE(Input::GetKey("space"));
  EXPECT_TRUE(Input::GetKeyUp("space"));
}

}  // namespace
}  // namespace pt
