// The game's real scenes in the window backend, saved as pictures under build/shots/: "home" and
// "town" each with and without the UI, and once through the command line as a player starts it.
// Each picture must show a 3D view with the UI over it.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/data.h"
#include "platform/random.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace pt::desktop {
namespace {

using namespace shots;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* At(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

bool LoadPng(const std::string& path, Picture& p) {
  int n = 0;
  stbi_uc* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (!data) return false;
  p.px.assign(data, data + size_t(p.w) * size_t(p.h) * 4);
  stbi_image_free(data);
  return true;
}

// Distinct colours at 5 bits a channel: a blank or single-colour frame has a handful.
size_t ColourCount(const Picture& p, int y0, int y1) {
  std::set<int> colours;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* c = p.At(x, y);
      colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
    }
  return colours.size();
}

void Mean(const Picture& p, int y0, int y1, double out[3]) {
  out[0] = out[1] = out[2] = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < p.w; ++x)
      for (int k = 0; k < 3; ++k) out[k] += p.At(x, y)[k];
  const double n = double(y1 - y0) * p.w;
  for (int k = 0; k < 3; ++k) out[k] /= n;
}

// Share of pixels in the rows that differ clearly between two pictures of the same size.
double Differing(const Picture& a, const Picture& b, int y0, int y1) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.w; ++x) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
    }
  return double(n) / (double(y1 - y0) * a.w);
}

// Renders a scene in-process, from a fresh start with a fixed seed and fixed frame steps, so the
// shots with and without the UI show the same moment.
bool Shoot(const std::string& scene, bool ui, const std::string& path, int width = 1280, int height = 720,
           int frames = 30) {
  RuntimeOptions o;
  o.seed = 11;
  Runtime::Init(o);
  Random::InitState(11);
  // A returning player who chose Mia: the hub spawns the chosen character, so the town shows her.
  Store::SetInt("Miaselected", 1);
  // ... who agreed to the privacy note and saw the first-run hint, so no panel covers the view.
  Store::SetInt("privacy", 1);
  Store::SetInt("firsttuto", 1);
  DesktopOptions d = WindowAt(scene, width, height);
  d.frames = frames;
  d.drawUi = ui;
  d.screenshot = path;
  const int status = DesktopApp::Run(d);
  Runtime::Shutdown();
  return status == 0 && std::filesystem::exists(path);
}

class ScreenshotTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  }
};

TEST_P(ScreenshotTest, SceneShowsItsThreeDViewWithTheUiOverIt) {
  const std::string scene = GetParam();
  const std::string withUi = ShotsDir() + "/" + scene + ".png", without = ShotsDir() + "/" + scene + "-3d.png";
  std::filesystem::remove(withUi);
  std::filesystem::remove(without);
  ASSERT_TRUE(Shoot(scene, true, withUi));
  ASSERT_TRUE(Shoot(scene, false, without));
  Picture a, b;
  ASSERT_TRUE(LoadPng(withUi, a));
  ASSERT_TRUE(LoadPng(without, b));
  ASSERT_EQ(a.w, 1280);
  ASSERT_EQ(a.h, 720);
  ASSERT_EQ(b.w, a.w);
  ASSERT_EQ(b.h, a.h);

  const int top = a.h * 18 / 100;  // the coin and level bar
  EXPECT_GT(ColourCount(a, 0, a.h), 300u) << "not blank";
  EXPECT_GT(ColourCount(b, top, a.h), 150u) << "the 3D view alone has a world in it, not only sky";
  EXPECT_GT(Differing(a, b, 0, top), 0.25) << "the top bar covers much of the top";
  EXPECT_GT(Differing(a, b, 0, a.h), 0.08) << "the UI adds pixels of its own";
  EXPECT_GT(1.0 - Differing(a, b, 0, a.h), 0.25) << "and leaves part of the 3D view visible";
  double bar[3], world[3];
  Mean(a, 0, top, bar);
  Mean(b, a.h / 2, a.h, world);
  const double distance = std::fabs(bar[0] - world[0]) + std::fabs(bar[1] - world[1]) + std::fabs(bar[2] - world[2]);
  EXPECT_GT(distance, 20.0) << "the top bar's colours stand apart from the world's";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScreenshotTest, ::testing::Values("home", "town"));

// Every scene of the scene list at 4:3, 16:9 and 21:9, saved as build/shots/<scene>-<w>x<h>.png to
// be looked at: the layout test (tests/layout) checks the controls; these show the whole screen.
TEST(ScreenshotShapesTest, EverySceneDrawsWholeAtFourThreeSixteenNineAndTwentyOneNine) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  Runtime::Init(RuntimeOptions{});
  std::vector<std::string> scenes;
  for (int i = 0; i < SceneManager::sceneCount(); ++i) {
    const std::string name = SceneManager::NameAt(i);
    if (std::filesystem::exists(Resources::ResolvePath("scenes/" + name + ".json"))) scenes.push_back(name);
  }
  Runtime::Shutdown();
  ASSERT_GE(scenes.size(), 3u);
  struct Shape {
    int w, h;
  };
  for (const std::string& scene : scenes) {
    for (const Shape shape : {Shape{1024, 768}, Shape{1280, 720}, Shape{2560, 1080}}) {
      const std::string path =
          ShotsDir() + "/" + scene + "-" + std::to_string(shape.w) + "x" + std::to_string(shape.h) + ".png";
      SCOPED_TRACE(path);
      std::filesystem::remove(path);
      // A few frames are enough for a still screen, and keep eighteen windows quick.
      ASSERT_TRUE(Shoot(scene, true, path, shape.w, shape.h, 6));
      Picture p;
      ASSERT_TRUE(LoadPng(path, p));
      EXPECT_EQ(p.w, shape.w);
      EXPECT_EQ(p.h, shape.h);
      EXPECT_GT(ColourCount(p, 0, p.h), 300u) << "not blank";
    }
  }
}

// The home's panels as a child meets them, saved to be looked at: an item's unlock offer, the
// video coins' reward panel over it, and a level-up.
TEST(ScreenshotPanelsTest, TheHomePanelsShowTheItemThePriceAndThePresent) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  Runtime::Init(RuntimeOptions{});
  Store::SetInt("Miaselected", 1);
  Store::SetInt("privacy", 1);
  Store::SetInt("firsttuto", 1);
  DesktopApp app;
  DesktopOptions d;
  d.firstScene = "home";
  d.frameSeconds = 1.0f / 60;
  d.vsync = false;
  ASSERT_TRUE(app.Open(d));
  RewardedVideo::SetScripted(true);  // after the window's own video behaviour is set up
  auto call = [](const char* path, const char* type, const char* op, std::vector<Value> args = {}) {
    GameObject* o = Runtime::scene().Find(path);
    ASSERT_NE(o, nullptr) << path;
    for (const auto& c : o->components())
      if (const ComponentType* t = ComponentRegistry::Of(*c); t && t->name == type) {
        ASSERT_TRUE(ComponentRegistry::Call(*c, op, args)) << op;
        return;
      }
    FAIL() << "no " << type << " on " << path;
  };
  Steps(app, 10);
  call("Canvas/Shop/Dress", "UnlockTestItem", "Tap");
  Steps(app, 5);
  EXPECT_TRUE(app.WriteScreenshot(ShotsDir() + "/home-unlock.png"));
  call("Canvas/UnlockPanel/Reward", "Button", "Click");
  Steps(app, 5);
  EXPECT_TRUE(app.WriteScreenshot(ShotsDir() + "/home-reward-over-unlock.png"));
  call("Managers", "LevelManager", "CalculLevel", {Value::Int(200)});
  Steps(app, 100);
  EXPECT_TRUE(app.WriteScreenshot(ShotsDir() + "/home-level-up.png"));
  app.Close();
  RewardedVideo::SetScripted(false);
  Runtime::Shutdown();
}

TEST(ScreenshotCommandLineTest, TheGameStartsFromTheCommandLineAndSavesItsLastFrame) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const std::string png = ShotsDir() + "/home-cli.png";
  const std::string data = ShotsDir() + "/cli-data";
  std::filesystem::create_directories(ShotsDir());
  std::filesystem::remove(png);
  const std::string cmd = std::string(PT_BIN_DIR) + "/pastel-town --scene home --frames 30 --screenshot " + png +
                          " --data-dir " + data + " --fresh > " + ShotsDir() + "/home-cli.log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Picture p;
  ASSERT_TRUE(LoadPng(png, p));
  EXPECT_EQ(p.w, 1280);
  EXPECT_GT(ColourCount(p, 0, p.h), 300u);
  EXPECT_TRUE(std::filesystem::exists(data + "/save.db")) << "quitting wrote the store out";
}

}  // namespace
}  // namespace pt::desktop
