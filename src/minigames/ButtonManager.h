#pragma once
// The dance scene's leave, start and promotion buttons.
#include <string>

#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class ButtonManager : public Component {
 public:
  // The name of the setting (content/settings.json) holding the promoted game's store page.
  std::string storePageSetting = "promo_unicorn_bakery";

  // Opens the promoted game's store page once a grown-up has passed the scene's parental gate.
  void RateButton();
  void ExitThisGame();
  void Home();
};

}  // namespace pt
