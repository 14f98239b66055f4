#pragma once
// The rate-us prompt, offered after coin bonuses while the player has not rated and the device is
// online. Accepting stores "Rateus", so it never shows again. Both store pages are settings
// ("app_store_page", "developer_store_page") and open only behind the parental gate.
#include "platform/scene.h"

namespace pt {

class RateUs : public Component {
 public:
  GameObject* rateus = nullptr;

  static RateUs* Instance;  // the playing scene's prompt, or null

  void ShowRateUs();
  void RateUsYes();   // asks the gate; then stores "Rateus" and opens the app's store page
  void MoreGames();   // asks the gate; then opens the developer's store page
  void Close();       // "not now": stores nothing, so the next bonus offers it again

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace pt
