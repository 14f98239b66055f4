// Every button a child presses that has a word on it also has a picture beside the word, for
// children who cannot read yet, in every scene of the scene list, hidden panels included. The
// grown-ups' screens (the gate's keypad, the settings, the consent and the grown-ups' corner, the
// store links) are read by grown-ups and are left out. A failure names each button.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/ui.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

constexpr std::string_view kForGrownUps[] = {"ParentalGate/", "Settings/Panel/", "Consent/", "GrownUps/Panel/",
                                             "RateUsPrompt/Prompt/Card/MoreGames"};

// A plain shape (a pill underline, a round back) is not a picture of what the button does.
bool IsPicture(const Image& image) {
  if (!image.sprite) return false;
  const std::string& p = image.sprite->path();
  return p != "Sprites/pill" && p != "Sprites/circle" && p != "Sprites/button" && p != "Sprites/panel";
}

// What the button shows when its own panel is open: children hidden by their own flag stay out.
void Look(const GameObject& o, const GameObject& button, bool& word, bool& picture) {
  if (&o != &button && !o.activeSelf()) return;
  if (const Text* t = o.GetComponent<Text>(); t && !t->text().empty()) word = true;
  if (&o != &button)
    if (const Image* i = o.GetComponent<Image>(); i && IsPicture(*i)) picture = true;
  for (const Transform* c : o.transform().children()) Look(c->gameObject(), button, word, picture);
}

class layout_ButtonPictures : public TownTest {};

TEST_F(layout_ButtonPictures, EveryButtonWithAWordHasAPictureBesideIt) {
  int withWords = 0;
  const int scenes = ForEveryScene([&](const std::string& name) {
    // The on-screen Jump is pressed like a button too.
    std::vector<const GameObject*> buttons;
    for (const Button* b : Runtime::scene().FindObjectsOfType<Button>(true)) buttons.push_back(&b->gameObject());
    for (const TouchButton* b : Runtime::scene().FindObjectsOfType<TouchButton>(true)) buttons.push_back(&b->gameObject());
    for (const GameObject* button : buttons) {
      const GameObject& o = *button;
      const std::string path = o.Path();
      bool grownUps = false;
      for (std::string_view prefix : kForGrownUps) grownUps = grownUps || path.starts_with(prefix);
      if (grownUps) continue;
      bool word = false, picture = false;
      Look(o, o, word, picture);
      if (!word) continue;
      ++withWords;
      EXPECT_TRUE(picture) << name << ": '" << path << "' has a word and no picture";
    }
  });
  EXPECT_GE(scenes, 3) << "Splash, home and town at least";
  EXPECT_GT(withWords, 40) << "the buttons were found";
}

}  // namespace
}  // namespace pt
