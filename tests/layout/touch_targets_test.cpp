// Every control a child can press is big enough for a small finger: at least 58 px each way on the
// 1280x720 canvas (9 mm at 160 dpi), in every scene of the scene list, hidden panels included.
// A failure names each control that is smaller and its size, so the whole list shows at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

constexpr float kMinTarget = 58;

class layout_TouchTargets : public TownTest {};

TEST_F(layout_TouchTargets, EveryControlInEverySceneIsAtLeast58PixelsEachWay) {
  int checked = 0;
  const int scenes = ForEveryScene([&](const std::string& name) {
    for (Selectable* s : Runtime::scene().FindObjectsOfType<Selectable>()) {
      // A slider drawn only as a bar (the XP bar, the race progress) takes no touch.
      if (dynamic_cast<Slider*>(s) && !s->interactable) continue;
      GameObject& o = s->gameObject();
      const RectTransform* rt = o.GetComponent<RectTransform>();
      if (!rt) continue;
      // Shown for the measure with every hidden panel above it, then put back as it was.
      std::vector<GameObject*> shown;
      for (Transform* t = &o.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) {
          t->gameObject().SetActive(true);
          shown.push_back(&t->gameObject());
        }
      const Canvas* canvas = nullptr;
      for (Transform* t = &o.transform(); t && !canvas; t = t->parent()) canvas = t->gameObject().GetComponent<Canvas>();
      if (canvas) canvas->rootCanvas()->Layout();
      const float scale = canvas ? canvas->rootCanvas()->scaleFactor() : 1;
      const Rect r = rt->screenRect();
      const float w = r.width / scale, h = r.height / scale;
      ++checked;
      EXPECT_TRUE(w >= kMinTarget - 0.5f && h >= kMinTarget - 0.5f)
          << name << ": '" << o.Path() << "' is " << w << " x " << h << " px, under " << kMinTarget;
      for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->SetActive(false);
    }
  }, [] { UiScreen::SetSize(1280, 720); });
  EXPECT_GE(scenes, 3) << "Splash, home and town at least";
  EXPECT_GT(checked, 50) << "the controls were found";
}

}  // namespace
}  // namespace pt
