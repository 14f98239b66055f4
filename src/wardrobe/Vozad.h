#pragma once
// The four special characters of the character menu: each button is usable once its key exists
// and locked (with its lock marker shown) until then. The daily gift unlocks them.
//
// Keys, letter for letter: "kawiibutton" (Vozad, lower-case b), "noakoButton", "eriButton",
// "hoshiButton". A key's presence is what counts.
#include <string_view>

#include "platform/scene.h"

namespace pt {

class Button;

class Vozad : public Component {
 public:
  enum class Friend { Vozad, Noako, Eri, Hoshi };

  Button* vozadButton = nullptr;
  GameObject* vozadLock = nullptr;
  Button* noakoButton = nullptr;
  GameObject* noakoLock = nullptr;
  Button* eriButton = nullptr;
  GameObject* eriLock = nullptr;
  Button* hoshiButton = nullptr;
  GameObject* hoshiLock = nullptr;

  // The menu's roster, or null when this scene has none.
  static Vozad* Instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void UnilockVozad();
  void UnilockNoako();
  void Unilockeri();
  void Unilockhoshi();

  static std::string_view KeyOf(Friend f);
  static bool IsUnlocked(Friend f);
  // Game decision: an unlock must not depend on the roster being on screen (the daily gift pays
  // from the menu, where it may be absent). This writes the key, and shows the button unlocked
  // when the scene has a roster.
  static void Unlock(Friend f);

 private:
  void Show(Friend f, bool unlocked);
};

}  // namespace pt
