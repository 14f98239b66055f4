#include "minigames/SliderProgressionController.h"

#include <algorithm>

#include "minigames/ArrowController.h"
#include "minigames/GameDanceManager.h"
#include "minigames/UiManager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace pt {

void SliderProgressionController::Awake() {
  if (!slider) Log::Error("SliderProgressionController: 'slider' is not set in the scene");
  if (!avatarSlider) Log::Error("SliderProgressionController: 'avatarSlider' is not set in the scene");
  balance_ = slider ? slider->fillAmount() : 0.5;
}

float SliderProgressionController::fill() const { return static_cast<float>(balance_); }

void SliderProgressionController::updateSlider(float value) {
  if (decided_) {
    Log::Trace("Match already decided");
    return;
  }
  // Summed in double: a pull and a push of the same 0.05 cancel exactly, so ten net hits from
  // half full always reach a limit, however the hits of both sides were mixed.
  balance_ = std::clamp(balance_ + static_cast<double>(value), 0.0, 1.0);
  const double next = balance_;
  if (slider) slider->setFillAmount(static_cast<float>(next));
  updateAvatar(value * -100);
  if (next >= 1) {
    decided_ = true;
    GameDanceManager::currentState = GameDanceManager::GameState::end;
    ArrowController::disable();
    Log::Trace("Player Win");
    if (UiManager::instance) UiManager::instance->playerWin();
  } else if (next <= 0) {
    decided_ = true;
    GameDanceManager::currentState = GameDanceManager::GameState::end;
    ArrowController::disable();
    Log::Trace("Player Loose");
    if (UiManager::instance) UiManager::instance->playerLoose();
  }
}

void SliderProgressionController::updateAvatar(float value) {
  if (!avatarSlider) return;
  RectTransform* rt = avatarSlider->rectTransform();
  if (!rt) return;
  // The avatar keeps moving at the bar's limits too: the step is the hit, not the fill.
  rt->anchoredPosition.x += value;
}

PT_COMPONENT(SliderProgressionController) {
  t.field("slider", &SliderProgressionController::slider);
  t.field("avatarSlider", &SliderProgressionController::avatarSlider);
  t.op("updateSlider", &SliderProgressionController::updateSlider);
  t.op("updateAvatar", &SliderProgressionController::updateAvatar);
}

}  // namespace pt
