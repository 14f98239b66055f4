/*
 * Plays one of the player's lanes: arrows spawn on a random timer, and button or key presses
 * become hits or misses. Start adds the click handler and then has StartLane prepare the shared
 * lane state. TaskOnClick asks the base lane for its target and passes it to Hit. All lanes share
 * thisObject, so it names whichever started last.
 */
#include "minigames/ArrowController.h"

#include "minigames/GameDanceManager.h"
#include "minigames/MovingArrowController.h"
#include "minigames/SliderProgressionController.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt {

GameObject* ArrowController::thisObject = nullptr;

void ArrowController::Start() {
  thisObject = &gameObject();
  if (btn) {
    btn->onClickHandlers.Add(Handler::Bind(this, &ArrowController::TaskOnClick));
  } else {
    Log::Error("ArrowController: '" + gameObject().Path() + "' has no button");
  }
  StartLane();
}

void ArrowController::OnDestroy() {
  // A lane that started later may hold the slot by now, so only the lane still recorded there
  // clears it.
  if (thisObject == &gameObject()) thisObject = nullptr;
}

void ArrowController::Update() {
  const float now = Time::time();
  // The timer restarts only on a spawn, so a wait that runs out while play is stopped spawns on
  // the first frame after play resumes. With timeOffset 10 and waitTime 4, the arrow comes once
  // time passes 14.
  if (now > timeOffset + waitTime && GameDanceManager::playing()) {
    timeOffset = now;
    waitTime = Random::Range(2.0f, 6.0f);
    SpawnArrow();
  }
  // A key is judged in the frame it arrives, after this frame's physics steps, like a tap.
  if (!keyButton.empty() && CrossInput::GetButtonDown(keyButton)) {
    if (btn) {
      btn->Click();
    } else {
      TaskOnClick();
    }
  }
}

void ArrowController::TaskOnClick() {
  MovingArrowController* arrowInZone = target();
  if (!arrowInZone) {
    Log::Trace("Arrow Not in place");
    if (anim) anim->SetTrigger("miss");
    return;
  }
  if (!MatchOpen()) {
    Log::Trace("Match over");
    return;
  }
  // The player's pull is positive; an opponent lane passes -0.05 for its hit.
  Hit(*arrowInZone, 0.05f);
}

void ArrowController::OnArrowMissed() {
  if (anim && MatchOpen()) anim->SetTrigger("miss");
}

void ArrowController::disable() {
  if (thisObject) thisObject->SetActive(false);
}

PT_COMPONENT(ArrowController) {
  t.field("arrow", &ArrowController::arrow);
  t.field("btn", &ArrowController::btn);
  t.field("keyButton", &ArrowController::keyButton);
  t.field("sliderProgressionController", &ArrowController::sliderProgressionController);
  t.field("startPos", &ArrowController::startPos);
  t.field("canBeClicked", &ArrowController::canBeClicked);
  t.op("TaskOnClick", &ArrowController::TaskOnClick);
  t.op("enablePopUp", &ArrowController::enablePopUp);
  t.op("disablePopUp", &ArrowController::disablePopUp);
  t.statics([] { ArrowController::ResetClassState(); });
}

}  // namespace pt
