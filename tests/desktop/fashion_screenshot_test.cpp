// The photo shoot's three frames after a shoot, saved under build/shots/ at 4:3, 16:9 and 21:9.
// Each frame must hold its photo of the model: the empty frame is mostly plain lilac; with its
// photo it has the model's shading and hardly any of that lilac left.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fashion/MyFashionManager.h"
#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pt::desktop {
namespace {

using namespace shots;

struct Region {
  size_t colours = 0;
  float blank = 0;  // share of pixels in the empty frame's colour
};

// The middle of a screen rect (bottom-left origin) in a PNG (top-left origin).
Region Look(const std::string& path, const Rect& r) {
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  Region out;
  if (!px) return out;
  std::set<int> colours;
  int blank = 0, all = 0;
  const int x0 = std::max(0, static_cast<int>(r.xMin() + r.width * 0.2f));
  const int x1 = std::min(w, static_cast<int>(r.xMax() - r.width * 0.2f));
  const int y0 = std::max(0, static_cast<int>(h - (r.yMax() - r.height * 0.2f)));
  const int y1 = std::min(h, static_cast<int>(h - (r.yMin() + r.height * 0.2f)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const stbi_uc* p = px + (static_cast<size_t>(y) * w + x) * 4;
      colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      blank += std::abs(p[0] - 0xf3) + std::abs(p[1] - 0xe9) + std::abs(p[2] - 0xff) < 12;
      ++all;
    }
  stbi_image_free(px);
  out.colours = colours.size();
  out.blank = all ? static_cast<float>(blank) / all : 1;
  return out;
}

TEST(FashionScreenshotTest, TheThreeFramesShowTheModelAfterAShoot) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const struct {
    int w, h;
  } shapes[] = {{1024, 768}, {1280, 720}, {2520, 1080}};
  for (const auto& shape : shapes) {
    const std::string tag = std::to_string(shape.w) + "x" + std::to_string(shape.h);
    SCOPED_TRACE(tag);
    Runtime::Init(RuntimeOptions{});
    Store::SetInt("Miaselected", 1);
    DesktopApp app;
    DesktopOptions d = WindowAt("fashion", shape.w, shape.h);
    ASSERT_TRUE(app.Open(d));
    Steps(app, 3);
    MyFashionManager* shoot = Runtime::scene().FindObjectOfType<MyFashionManager>(true);
    ASSERT_NE(shoot, nullptr);
    const std::string before = ShotPath("fashion-frames-empty-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(before));
    for (int photo = 0; photo < 3; ++photo) {
      shoot->TakePicture();
      Steps(app, 20);  // the flash is over before the next
    }
    shoot->TakePicture();  // the end of the shoot: the results beside the frames
    Steps(app, 3);
    const std::string after = ShotPath("fashion-frames-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(after));
    for (const char* frame : {"Canvas/Frame0/Photo", "Canvas/Frame1/Photo", "Canvas/Frame2/Photo"}) {
      SCOPED_TRACE(frame);
      GameObject* o = Runtime::scene().Find(frame);
      ASSERT_NE(o, nullptr);
      const Rect r = o->GetComponent<RectTransform>()->screenRect();
      const Region empty = Look(before, r);
      const Region photo = Look(after, r);
      EXPECT_GT(empty.blank, 0.5f) << "the empty frame is mostly its lilac";
      EXPECT_GT(photo.colours, 40u) << "the photo has the model's shading";
      EXPECT_LT(photo.blank, 0.05f) << "nothing of the empty frame is left";
    }
    app.Close();
    Runtime::Shutdown();
  }
}

}  // namespace
}  // namespace pt::desktop
