// The wardrobe in the window backend, saved under build/shots/: the avatar in town dressed in what
// the player chose (a hat on the head, shoes on the feet), and the dress-up and sticker rooms at
// 4:3, 16:9 and 21:9, with the unlock panel open and a full sticker board.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "wardrobe/DragDrop.h"
#include "wardrobe/ItemsShop.h"
#include "wardrobe/OfferCard.h"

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

bool Differs(const Picture& a, const Picture& b, int x, int y) {
  const uint8_t *p = a.At(x, y), *q = b.At(x, y);
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40;
}

// The wardrobe's item keys as a returning player who owns everything and wears `worn`.
void Dress(const std::vector<std::string>& worn, int skinIndex) {
  const char* all[] = {"hatNone", "hatCap", "hatBeanie", "hatSun", "hatWizard", "hatBunny", "hatCrown",
                       "topOwn", "topStripes", "topStar", "topHoodie", "topRaincoat", "topDress", "topGown",
                       "shoesOwn", "shoesSneakers", "shoesBallet", "shoesBoots", "shoesStar", "shoesBunny", "shoesGold",
                       "hairOwn", "hairCocoa", "hairHoney", "hairBerry", "hairLilac", "hairMint", "hairSky", "hairSunset"};
  for (const char* item : all) {
    Store::SetInt(item, 1);
    Store::SetInt(std::string(item) + "selected", std::find(worn.begin(), worn.end(), item) != worn.end());
  }
  Store::SetInt("avatarskin", skinIndex);
}

bool Shoot(const std::string& scene, const std::string& path, int width, int height, bool ui,
           const std::vector<std::string>& worn, int skinIndex) {
  InitReturningPlayer(11);
  Dress(worn, skinIndex);
  DesktopOptions d = WindowAt(scene, width, height);
  d.frames = 30;
  d.drawUi = ui;
  d.screenshot = path;
  const int status = DesktopApp::Run(d);
  Runtime::Shutdown();
  return status == 0 && std::filesystem::exists(path);
}

TEST(WardrobeScreenshot, TheTownsAvatarWearsTheChosenHatOnItsHeadAndShoesOnItsFeet) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const std::string plain = ShotsDir() + "/town-avatar-plain.png", dressed = ShotsDir() + "/town-avatar-dressed.png";
  ASSERT_TRUE(Shoot("town", plain, 1280, 720, false, {"hatNone", "topOwn", "shoesOwn", "hairOwn"}, 0));
  ASSERT_TRUE(Shoot("town", dressed, 1280, 720, false, {"hatWizard", "topDress", "shoesBoots", "hairBerry"}, 4));
  // With the UI too, for people to look at.
  ASSERT_TRUE(Shoot("town", ShotsDir() + "/town-avatar.png", 1280, 720, true, {"hatWizard", "topDress", "shoesBoots", "hairBerry"}, 4));
  Picture a, b;
  ASSERT_TRUE(LoadPng(plain, a));
  ASSERT_TRUE(LoadPng(dressed, b));
  ASSERT_EQ(a.w, b.w);
  ASSERT_EQ(a.h, b.h);

  // Same moment, same town: only the avatar changed, so every differing pixel is on it.
  int x0 = a.w, y0 = a.h, x1 = -1, y1 = -1;
  long n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (Differs(a, b, x, y)) {
        ++n;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  ASSERT_GT(n, 2000) << "the outfit shows";
  EXPECT_LT(x1 - x0, a.w / 4) << "the changes are on the avatar, not spread over the town";
  EXPECT_GT(y1 - y0, a.h / 6) << "from the hat down to the shoes";
  // The top band of the changes is the hat and its brim: narrower than the dress below.
  const int band = (y1 - y0) / 8;
  auto count = [&](int from, int to) {
    long k = 0;
    for (int y = from; y < to; ++y)
      for (int x = x0; x <= x1; ++x) k += Differs(a, b, x, y);
    return k;
  };
  EXPECT_GT(count(y0, y0 + band), 200) << "a hat sits on the head";
  EXPECT_GT(count(y1 - band, y1 + 1), 200) << "shoes are on the feet";
}

// The rooms as a child sees them, and what happens in them: the unlock panel offering the crown,
// a board with twenty stickers on it.
struct Room {
  const char* name;
  const char* scene;
  void (*stage)();
};

const Room kRooms[] = {
    {"wardrobe", "wardrobe", [] {}},
    {"wardrobe-offer", "wardrobe", [] {
       Runtime::scene().Find("Canvas/Clothes/Hats/hatCrown")->GetComponent<OfferCard>()->Show();
       Runtime::scene().Find("Stand/Turntable/Outfit/Hats")->GetComponent<ItemsShop>()->SelectItem(6);
     }},
    {"stickers", "stickers", [] {
       DragDrop* board = Runtime::scene().FindObjectOfType<DragDrop>();
       for (int i = 0; i < DragDrop::kCapacity; ++i) board->SelectItem(i % 6);
     }},
};

class WardrobeScreenshotShapes : public ::testing::TestWithParam<int> {};

TEST_P(WardrobeScreenshotShapes, TheRoomsShowAtEveryScreenShape) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const int width = GetParam();
  for (const Room& room : kRooms) {
    SCOPED_TRACE(room.name);
    RuntimeOptions o;
    o.seed = 11;
    Runtime::Init(o);
    Random::InitState(11);
    Store::SetInt("Mia", 1);
    Store::SetInt("Miaselected", 1);
    Dress({"hatWizard", "topGown", "shoesOwn", "hairLilac"}, 1);
    Store::DeleteKey("hatCrown");  // still to buy
    DesktopApp app;
    DesktopOptions d = WindowAt(room.scene, width, 720);
    ASSERT_TRUE(app.Open(d));
    for (int i = 0; i < 20; ++i) Runtime::Frame(1.0f / 60);
    room.stage();
    Runtime::Frame(1.0f / 60);
    app.Step();
    const std::string path = ShotPath(std::string(room.name) + "-" + std::to_string(width) + "x720");
    ASSERT_TRUE(app.WriteScreenshot(path));
    app.Close();
    Runtime::Shutdown();
    Picture p;
    ASSERT_TRUE(LoadPng(path, p));
    std::set<int> colours;
    for (int y = 0; y < p.h; y += 2)
      for (int x = 0; x < p.w; x += 2) {
        const uint8_t* c = p.At(x, y);
        colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
      }
    EXPECT_GT(colours.size(), 300u) << "not blank";
  }
}

// 4:3, 16:9 and 21:9 at the same height.
INSTANTIATE_TEST_SUITE_P(Aspects, WardrobeScreenshotShapes, ::testing::Values(960, 1280, 1680));

}  // namespace
}  // namespace pt::desktop
