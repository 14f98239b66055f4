/*
 * Plays an opponent's lane without input: arrows spawn on a timer, and the base lane's stay events
 * reach TaskOnClick, which scores by chance. The first wait comes from StartLane and later ones
 * are drawn at each spawn.
 */
#include "minigames/OpponentArrowController.h"

#include "minigames/GameDanceManager.h"
#include "minigames/MovingArrowController.h"
#include "minigames/SliderProgressionController.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace pt {

void OpponentArrowController::Start() { StartLane(); }

void OpponentArrowController::Update() {
  const float now = Time::time();
  if (now > timeOffset + waitTime) {
    Log::Trace("Update Arrow");
    // While play is stopped the timer is left expired, so an arrow comes on the first frame after
    // play resumes.
    if (GameDanceManager::playing()) {
      timeOffset = now;
      waitTime = Random::Range(2.0f, 10.0f);
      SpawnArrow();
    }
  }
}

void OpponentArrowController::TaskOnClick() {
  MovingArrowController* arrowInZone = target();
  if (!arrowInZone) {
    Log::Trace("Arrow Not in place");
    return;
  }
  if (!MatchOpen()) return;
  // The draw gives 0 to 9 and only 5 scores. The chance repeats on each call, so an arrow survives
  // seven draws about 48 percent of the time (0.9 to the 7th).
  if (Random::Range(0, 10) != 5) return;
  // The negative pull moves the bar against the player's +0.05.
  Hit(*arrowInZone, -0.05f);
}

PT_COMPONENT(OpponentArrowController) {
  t.field("arrow", &OpponentArrowController::arrow);
  t.field("sliderProgressionController", &OpponentArrowController::sliderProgressionController);
  t.field("startPos", &OpponentArrowController::startPos);
  t.field("canBeClicked", &OpponentArrowController::canBeClicked);
  t.op("TaskOnClick", &OpponentArrowController::TaskOnClick);
  t.op("enablePopUp", &OpponentArrowController::enablePopUp);
  t.op("disablePopUp", &OpponentArrowController::disablePopUp);
}

}  // namespace pt
