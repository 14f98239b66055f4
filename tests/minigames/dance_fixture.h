#pragma once
// The real dance scene on a fresh app for each test: in-memory save, no video ready, the device
// scripted, class-wide state dropped, trace lines captured. One physics step per frame, so a
// test counts steps by frames.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "minigames/ArrowController.h"
#include "minigames/GameDanceManager.h"
#include "minigames/MovingArrowController.h"
#include "minigames/OpponentArrowController.h"
#include "minigames/SliderProgressionController.h"
#include "minigames/UiManager.h"
#include "platform/animation.h"
#include "platform/data.h"
#include "platform/input.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt {

class DanceTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;
  static constexpr float kIntro = 6.0f;

  void SetUp() override {
    Log::SetSink(nullptr);
    Runtime::Init(RuntimeOptions{});
    ComponentRegistry::ResetStatics();
    Store::DeleteAll();
    RewardedVideo::SetScripted(false);
    RewardedVideo::Reset();
    Device::SetScripted(true);
    Device::Reset();
    Time::setFixedStep(kFrame);
    Log::ClearCaptured();
  }
  void TearDown() override {
    Runtime::Shutdown();
    Time::setFixedStep(0.02f);
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Runtime::Frame(kFrame);
  }
  static void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
  static int Count(std::string_view line) {
    int n = 0;
    for (const LogLine& l : Log::Captured()) n += l.text == line;
    return n;
  }
  static GameObject* Find(std::string_view path) { return Runtime::scene().Find(path); }
  template <typename T>
  static T* At(std::string_view path) {
    GameObject* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<T>() : nullptr;
  }

  // Loads the dance scene and runs its first frame.
  static void Open() {
    ASSERT_TRUE(SceneManager::LoadScene("dance"));
    Frames(1);
  }
  // Keeps the match from starting: no lane spawns, so a test places every arrow itself.
  static void HoldTheIntro() {
    ASSERT_NE(UiManager::instance, nullptr);
    UiManager::instance->StopAllCoroutines();
  }
  static SliderProgressionController* Bar() { return At<SliderProgressionController>("Canvas/Bar"); }
  static float AvatarX() { return At<RectTransform>("Canvas/Bar/Avatar")->anchoredPosition.x; }
  static ArrowController* Lane(std::string_view name) {
    return At<ArrowController>("Canvas/PlayerLanes/" + std::string(name) + "/Zone");
  }
  static OpponentArrowController* RivalLane(std::string_view name) {
    return At<OpponentArrowController>("Canvas/RivalLanes/" + std::string(name) + "/Zone");
  }
  static int ArrowsAlive() { return static_cast<int>(Runtime::scene().FindGameObjectsWithTag("Arrow").size()); }

  // An arrow of the lane's own kind, standing still `above` canvas units over the zone's centre.
  static MovingArrowController* PlaceArrow(const Component& lane, const char* templatePath, float above) {
    const Template* tpl = Resources::LoadTemplate(templatePath);
    EXPECT_NE(tpl, nullptr);
    Transform* board = lane.transform().parent()->parent();
    GameObject* a = Runtime::scene().Instantiate(*tpl->root(), board);
    a->transform().setPosition(lane.transform().position() + Vector3(0, above, 0));
    a->GetComponent<Rigidbody2D>()->velocity = Vector2{0, 0};
    return a->GetComponent<MovingArrowController>();
  }
};

}  // namespace pt
