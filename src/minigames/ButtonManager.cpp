/*
 * Handles the scene's buttons for opening a store page, quitting and returning to the "Splash"
 * scene.
 */
#include "minigames/ButtonManager.h"

#include "platform/device.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/settings.h"
#include "services/ParentalGate.h"

namespace pt {

void ButtonManager::RateButton() {
  const std::string page = Settings::Get(storePageSetting);
  if (page.empty()) {
    Log::Trace("ButtonManager.RateButton: no store page is set");
    // An unset page ends here, before a grown-up is asked to pass the gate for nothing.
    return;
  }
  // Leaving the game for a store is a grown-up's choice.
  ParentalGate::Ask(*this, [this, page] { Device::OpenURL(page, storePageSetting); }, "store page");
}

void ButtonManager::ExitThisGame() { Device::Quit(); }

void ButtonManager::Home() { SceneManager::LoadScene("Splash"); }

PT_COMPONENT(ButtonManager) {
  t.field("storePageSetting", &ButtonManager::storePageSetting);
  t.op("RateButton", &ButtonManager::RateButton);
  t.op("ExitThisGame", &ButtonManager::ExitThisGame);
  t.op("Home", &ButtonManager::Home);
}

}  // namespace pt
