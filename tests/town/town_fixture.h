#pragma once
// A fresh app on the real content for each test: in-memory save, no video ready, class-wide
// state dropped, trace lines captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace pt {

class TownTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    Log::SetSink(nullptr);
    Runtime::Init(RuntimeOptions{});
    ComponentRegistry::ResetStatics();
    Store::DeleteAll();
    RewardedVideo::SetScripted(false);
    RewardedVideo::Reset();
    Log::ClearCaptured();
  }
  void TearDown() override { Runtime::Shutdown(); }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Runtime::Frame(kFrame);
  }
  static void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  static bool Logged(std::string_view line, bool error = false) {
    for (const LogLine& l : Log::Captured())
      if (l.text == line && l.error == error) return true;
    return false;
  }
  static int Errors() {
    int n = 0;
    for (const LogLine& l : Log::Captured()) n += l.error;
    return n;
  }
  static GameObject* Find(std::string_view path) { return Runtime::scene().Find(path); }

  // Every scene of the build's list in turn, each on a fresh app with Leo chosen (and whatever
  // `prepare` adds), loaded and run two frames before `look` sees it; a fresh app is left behind
  // for the test's own tear-down. Returns how many scenes were looked at.
  int ForEveryScene(const std::function<void(const std::string& name)>& look,
                    const std::function<void()>& prepare = {}) {
    int scenes = 0;
    for (int index = 0; index < SceneManager::sceneCount(); ++index) {
      const std::string name = SceneManager::NameAt(index);
      if (!std::filesystem::exists(Resources::ResolvePath("scenes/" + name + ".json"))) continue;
      ++scenes;
      SCOPED_TRACE(name);
      SetUp();
      Store::SetInt("Leoselected", 1);
      if (prepare) prepare();
      const bool loaded = SceneManager::LoadScene(name);
      EXPECT_TRUE(loaded);
      if (loaded) {
        Frames(2);
        look(name);
      }
      TearDown();
    }
    SetUp();
    return scenes;
  }
};

}  // namespace pt
