/*
 * Checks when coroutines started on a component go on, and what ends them. Runner's routines
 * append to its `steps` as they run, often with the frame number, and the tests compare that list
 * after stepping the scene by hand. Time is static and is reset for each test, so frame numbers
 * count from 0 and waits can be worked out from the number of frames and their length.
 * StartCoroutine needs the object to be active, so the scene is awakened before a test starts a
 * routine.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "platform/time.h"

namespace pt {
namespace {

class Runner : public Component {
 public:
  std::vector<std::string> steps;

  Routine Timed(float seconds) {
    steps.push_back("begin");
    co_await WaitForSeconds(seconds);
    steps.push_back("waited " + std::to_string(Time::frameCount()));
  }
  Routine Frames() {
    steps.push_back("f" + std::to_string(Time::frameCount()));
    co_await NextFrame();
    steps.push_back("f" + std::to_string(Time::frameCount()));
    co_await NextFrame();
    steps.push_back("f" + std::to_string(Time::frameCount()));
  }
  // The flag is passed by address and read again in later frames, so it must outlive the routine.
  Routine Until(const bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    steps.push_back("flag");
  }
  // Logs each frame it goes on in, waiting on the flag either way in between.
  Routine Watch(const bool* flag, bool bySet, const char* tag) {
    // The loop has no exit, so this routine ends only when it is stopped or its object is hidden
    // or destroyed.
    for (;;) {
      steps.push_back(std::string(tag) + std::to_string(Time::frameCount()));
      if (bySet) co_await WaitUntilSet(*flag);
      else co_await WaitUntil([flag] { return *flag; });
    }
  }
  Routine Child() {
    co_await WaitForSeconds(0.15f);
    steps.push_back("child");
  }
  Routine Parent() {
    steps.push_back("parent");
    co_await Child();
    steps.push_back("after child");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  // The scene is made current before objects are created in it. It owns them, so `object` and
  // `runner` are plain pointers that are valid only while the scene keeps the object.
  void SetUp() override {
    Time::Reset();
    Scene::SetCurrent(&scene);
    object = scene.CreateObject("R");
    runner = object->AddComponent<Runner>();
    scene.Awaken();
  }
  void TearDown() override { Scene::SetCurrent(nullptr); }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
  Scene scene{"routines"};
  GameObject* object = nullptr;
  Runner* runner = nullptr;
};

// "begin" is there before any frame has run, because StartCoroutine runs the body up to its first
// wait. A finished routine also leaves the scene's count.
TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenWaitsGameTime) {
  runner->StartCoroutine(runner->Timed(0.25f));
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin"}));
  Frames(2);  // 0.2 s
  EXPECT_EQ(runner->steps.size(), 1u);
  Frames(1);  // 0.3 s, frame 3
  EXPECT_EQ(runner->steps.back(), "waited 3");
  EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(RoutineTest, TimeScaleStretchesWaits) {
  Time::setTimeScale(0.5f);
  runner->StartCoroutine(runner->Timed(0.25f));
  Frames(5);  // 0.25 s of game time
  EXPECT_EQ(runner->steps.back(), "waited 5");
  // The new routine's "begin" becomes the last step and stays so for 50 frames, although it waits
  // for only 0.01 s.
  Time::setTimeScale(0);
  runner->StartCoroutine(runner->Timed(0.01f));
  Frames(50);
  EXPECT_EQ(runner->steps.back(), "begin") << "no game time passes at scale 0";
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
  // One frame passes first, so the routine starts in frame 1 and logs "f1" at once. The next two
  // frames add "f2" and "f3", and the third finds it finished.
  Frames(1);
  runner->StartCoroutine(runner->Frames());
  Frames(3);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"f1", "f2", "f3"}));
}

TEST_F(RoutineTest, WaitUntilChecksEveryFrame) {
  bool flag = false;
  runner->StartCoroutine(runner->Until(&flag));
  Frames(3);
  EXPECT_TRUE(runner->steps.empty());
  flag = true;
  Frames(1);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"flag"}));
}

// Waiting on a flag goes on in exactly the frames a WaitUntil looking at it would: never in the
// frame it began waiting, every frame the flag stands set, not while it is clear.
TEST_F(RoutineTest, WaitUntilSetGoesOnInTheFramesWaitUntilWould) {
  bool flag = true;  // already set when both begin waiting
  runner->StartCoroutine(runner->Watch(&flag, true, "set"));
  runner->StartCoroutine(runner->Watch(&flag, false, "until"));
  // The first log comes at the start, in frame 0. The eight values then belong to frames 1 to 8,
  // and those that are true give 1, 2, 5, 7 and 8.
  const bool pattern[] = {true, true, false, false, true, false, true, true};
  for (bool on : pattern) {
    flag = on;
    Frames(1);
  }
  std::vector<std::string> set, until;
  // Cutting off the tag, 3 letters for "set" and 5 for "until", leaves bare frame numbers that can
  // be compared.
  for (const std::string& step : runner->steps) (step.starts_with("set") ? set : until).push_back(step.substr(step.starts_with("set") ? 3 : 5));
  EXPECT_EQ(set, until);
  EXPECT_EQ(set, (std::vector<std::string>{"0", "1", "2", "5", "7", "8"}));
  object->SetActive(false);  // routines end with their object's showing
  flag = true;
  Frames(2);
  EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(RoutineTest, NestedRoutineIsAwaited) {
  runner->StartCoroutine(runner->Parent());
  Frames(1);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"parent"}));
  // 0.2 s have now passed, more than the child's 0.15 s. The parent goes on in the same frame in
  // which the child ends, not one later.
  Frames(1);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"parent", "child", "after child"}));
}

TEST_F(RoutineTest, EndWithTheirObjectAndOnStop) {
  RoutineId id = runner->StartCoroutine(runner->Timed(1));
  runner->StopCoroutine(id);
  // Twenty frames make 2 s, twice the wait, so a routine still alive would have logged "waited".
  Frames(20);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin"}));

  runner->StartCoroutine(runner->Timed(1));
  object->SetActive(false);  // hiding the object ends its routines
  // Showing the object again does not bring its routines back: the two steps counted below are the
  // two "begin" entries.
  object->SetActive(true);
  Frames(20);
  EXPECT_EQ(runner->steps.size(), 2u);

  runner->StartCoroutine(runner->Timed(1));
  // The runner goes with its object, so the check afterwards asks the scene and no longer reads
  // `steps`.
  scene.Destroy(object);
  Frames(20);
  EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(RoutineTest, CannotStartOnAHiddenObject) {
  object->SetActive(false);
  // The returned id tests as false, and the missing "begin" shows that the body was never entered,
  // not even up to its first wait.
  EXPECT_FALSE(runner->StartCoroutine(runner->Timed(1)));
  EXPECT_TRUE(runner->steps.empty());
}

}  // namespace
}  // namespace pt
