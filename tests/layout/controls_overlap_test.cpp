// No control covers another, in every scene of the scene list and at every screen shape a child's
// device or window may have: each shown button's rect is clear of every other shown button's, and
// a tap at its centre lands on it. Checked as each scene opens (with and without a video ready,
// which shows the video buttons) and with each of its hidden panels opened on top; and the desktop
// survey wall, which the platform lays over the menu, page by page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rewarded_video.h"
#include "platform/survey_wall.h"
#include "platform/ui.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

struct Shape {
  int width, height;
  const char* name;
};
constexpr Shape kShapes[] = {{1280, 720, "16:9"}, {1024, 768, "4:3"},   {800, 600, "4:3 small"},
                             {1600, 720, "20:9"}, {2560, 1080, "21:9"}, {2340, 1080, "phone 19.5:9"}};

bool IsUnder(const GameObject& o, const GameObject& root) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (&t->gameObject() == &root) return true;
  return false;
}

class layout_Controls : public TownTest {
 protected:
  // Buttons a child could press right now under `root` (the whole scene when null).
  static std::vector<Selectable*> Pressable(const GameObject* root) {
    std::vector<Selectable*> out;
    for (Selectable* s : Runtime::scene().FindObjectsOfType<Selectable>()) {
      const GameObject& o = s->gameObject();
      if (!o.activeInHierarchy() || !s->IsInteractable() || !CanvasGroup::BlocksRaycastsOf(o)) continue;
      if (root && !IsUnder(o, *root)) continue;
      out.push_back(s);
    }
    return out;
  }
  static bool Overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.xMin(), b.xMin());
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.yMin(), b.yMin());
    return w > 0.5f && h > 0.5f;
  }
  static bool CoversTheScreen(const GameObject& o) {
    const RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt) return false;
    const Rect r = rt->screenRect();
    return r.xMin() <= 1 && r.yMin() <= 1 && r.xMax() >= UiScreen::width() - 1 && r.yMax() >= UiScreen::height() - 1;
  }
  // Every pair of controls a child can see apart, each one's centre answered by itself, and all
  // of it on the screen. A control under a screen-wide layer that is open on top (the dimmed
  // back of a modal panel) is out of reach by design and not counted; one under anything else,
  // another control above all, is a fault.
  static void ExpectClear(const std::vector<Selectable*>& all, const std::string& where) {
    std::vector<Selectable*> controls;
    for (Selectable* s : all) {
      const GameObject& own = s->gameObject();
      const Rect r = s->GetComponent<RectTransform>()->screenRect();
      const std::vector<UiHit> hits = EventSystem::RaycastAll(r.center());
      bool underModal = false;
      const GameObject* first = nullptr;
      for (const UiHit& h : hits) {
        if (!h.object || IsUnder(*h.object, own)) break;
        if (!first) first = h.object;
        if (CoversTheScreen(*h.object)) underModal = true;
      }
      if (underModal) continue;
      if (first) {
        ADD_FAILURE() << where << ": a tap on '" << own.Path() << "' lands on '" << first->Path() << "'";
        continue;
      }
      controls.push_back(s);
    }
    // Nothing drawn over a control's middle either, a clock or a badge that lets taps through
    // included: the child sees what the tap reaches.
    std::vector<UiDrawItem> drawn;
    UiDrawList::Build(drawn);
    for (Selectable* s : controls) {
      const GameObject& own = s->gameObject();
      const Rect r = s->GetComponent<RectTransform>()->screenRect();
      const Vector2 c{r.center().x, UiScreen::height() - r.center().y};  // the draw list's y runs down
      bool passedOwn = false;
      for (const UiDrawItem& item : drawn) {
        const Graphic* g = item.image ? static_cast<const Graphic*>(item.image) : item.text;
        const GameObject& o = g->gameObject();
        if (IsUnder(o, own)) {
          passedOwn = true;
          continue;
        }
        if (!passedOwn || item.color.a < 0.05f || !item.rect.Contains(c) || CoversTheScreen(o)) continue;
        ADD_FAILURE() << where << ": '" << o.Path() << "' is drawn over '" << own.Path() << "'";
        break;
      }
    }
    for (size_t i = 0; i < controls.size(); ++i) {
      const GameObject& a = controls[i]->gameObject();
      const Rect ra = a.GetComponent<RectTransform>()->screenRect();
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const GameObject& b = controls[j]->gameObject();
        if (IsUnder(a, b) || IsUnder(b, a)) continue;
        const Rect rb = b.GetComponent<RectTransform>()->screenRect();
        EXPECT_FALSE(Overlap(ra, rb)) << where << ": '" << a.Path() << "' and '" << b.Path() << "' overlap";
      }
      EXPECT_GT(ra.xMin(), -0.5f) << where << ": '" << a.Path() << "' is cut off on the left";
      EXPECT_GT(ra.yMin(), -0.5f) << where << ": '" << a.Path() << "' is cut off at the bottom";
      EXPECT_LT(ra.xMax(), UiScreen::width() + 0.5f) << where << ": '" << a.Path() << "' is cut off on the right";
      EXPECT_LT(ra.yMax(), UiScreen::height() + 0.5f) << where << ": '" << a.Path() << "' is cut off at the top";
    }
  }
};

TEST_F(layout_Controls, NoShownControlCoversAnotherInAnySceneAtAnyScreenShape) {
  int scenes = 0;
  for (int index = 0; index < SceneManager::sceneCount(); ++index) {
    const std::string name = SceneManager::NameAt(index);
    // The list may name scenes still being made; those without a file yet are checked once they exist.
    if (!std::filesystem::exists(Resources::ResolvePath("scenes/" + name + ".json"))) continue;
    ++scenes;
    for (const Shape& shape : kShapes) {
      for (const int run : {0, 1, 2}) {
        // A first run (the consent and the hints on top), a returning player, and one with a video.
        const bool video = run == 2;
        const std::string where = name + " at " + std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                                  " (" + shape.name + ")" + (run == 0 ? ", first run" : "") +
                                  (video ? ", a video ready" : "");
        SCOPED_TRACE(where);
        SetUp();
        Store::SetInt("Leoselected", 1);
        if (run > 0) {
          Store::SetInt("privacy", 1);
          Store::SetInt("firsttuto", 1);
          Store::SetInt("Rateus", 1);
        }
        UiScreen::SetSize(shape.width, shape.height);
        RewardedVideo::SetScripted(video);
        ASSERT_TRUE(SceneManager::LoadScene(name));
        Frames(3);
        ExpectClear(Pressable(nullptr), where);

        // Each panel or popup the scene keeps hidden, opened over the rest.
        std::vector<GameObject*> panels;
        for (Canvas* c : Canvas::All()) {
          if (!c->isRootCanvas()) continue;
          for (Transform* child : c->transform().children())
            if (!child->gameObject().activeSelf()) panels.push_back(&child->gameObject());
        }
        for (GameObject* panel : panels) {
          panel->SetActive(true);
          Frames(1);
          // A control kept hidden on the very spot of a shown one is its stand-in (the hint's
          // "Go!" replaces the dress button): the two are never shown together.
          std::vector<GameObject*> replaced;
          if (const RectTransform* rt = panel->GetComponent<RectTransform>()) {
            const Vector2 c = rt->screenRect().center();
            for (Selectable* other : Pressable(nullptr)) {
              GameObject& o = other->gameObject();
              if (IsUnder(o, *panel)) continue;
              if (Vector2::Distance(o.GetComponent<RectTransform>()->screenRect().center(), c) < 1) {
                o.SetActive(false);
                replaced.push_back(&o);
              }
            }
          }
          // Which other layers a game shows together with a panel (a win screen's dim under its
          // reward box) the scene file cannot tell: the panel's own controls are checked, over
          // whatever else is drawn.
          ExpectClear(Pressable(panel), where + ", " + panel->name() + " open");
          for (GameObject* o : replaced) o->SetActive(true);
          panel->SetActive(false);
        }
        TearDown();
      }
    }
  }
  EXPECT_GE(scenes, 3) << "Splash, home and town at least";
  SetUp();
}

// The survey wall is no panel of a scene file: it is laid over the menu when it opens. Each of its
// pages keeps its controls apart, on the screen and big enough for a small finger.
TEST_F(layout_Controls, TheSurveyWallsPagesAreClearAtAnyScreenShape) {
  for (const Shape& shape : kShapes) {
    const std::string where = "the survey wall at " + std::to_string(shape.width) + "x" + std::to_string(shape.height);
    SCOPED_TRACE(where);
    SetUp();
    Store::SetInt("Leoselected", 1);
    Store::SetInt("privacy", 1);
    Store::SetInt("firsttuto", 1);
    UiScreen::SetSize(shape.width, shape.height);
    SurveyWall::UseDesktopBehaviour();
    ASSERT_TRUE(SceneManager::LoadScene("home"));
    Frames(2);
    ASSERT_TRUE(SurveyWall::IsSurveyAvailable());
    SurveyWall::ShowRewardCenter();
    Frames(1);
    GameObject* wall = Find("SurveyWall");
    ASSERT_NE(wall, nullptr);
    for (int page = 0; page < 4; ++page) {
      const std::string at = where + (page < 3 ? ", poll " + std::to_string(page + 1) : ", thank-you page");
      const std::vector<Selectable*> controls = Pressable(wall);
      EXPECT_EQ(controls.size(), page < 3 ? 5u : 3u)
          << at << ": three answers or the collect button, the speaker and the close";
      ExpectClear(controls, at);
      const float scale = wall->GetComponent<Canvas>()->scaleFactor();
      for (Selectable* c : controls) {
        const Rect r = c->GetComponent<RectTransform>()->screenRect();
        EXPECT_GE(r.width / scale, 58 - 0.5f) << at << ": " << c->gameObject().Path();
        EXPECT_GE(r.height / scale, 58 - 0.5f) << at << ": " << c->gameObject().Path();
      }
      if (page < 3) SurveyWall::Answer(page);
      Frames(1);
    }
    SurveyWall::Close();
    SurveyWall::SetScripted(false);
    TearDown();
  }
  SetUp();
}

}  // namespace
}  // namespace pt
