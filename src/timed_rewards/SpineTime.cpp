/*
 * Supplies the spin cooldown's reminders and button look to the CooldownTimer base. Its Start
 * calls Opening before OnFirstRun, so the reminder controller is already looked up when the first
 * reminder is due.
 */
#include "timed_rewards/SpineTime.h"

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/ui.h"
#include "timed_rewards/ReminderController.h"

namespace pt {

void SpineTime::Opening() { gameController = gameObject().scene().FindObjectOfType<ReminderController>(true); }

void SpineTime::OnFirstRun() {
  // `time` is in seconds and Coin takes minutes: 10800 becomes 180.
  if (gameController) gameController->Coin(time / 60);
}

void SpineTime::OnReset() {
  if (gameController) gameController->Coin(time / 60);
}

// Called on every Update, hence the check before SetActive.
void SpineTime::ApplyLook(bool ready) {
  if (!buttonVS) return;
  if (buttonVS->activeSelf() != ready) buttonVS->SetActive(ready);
  if (Animator* a = buttonVS->GetComponent<Animator>()) a->setEnabled(ready);
  if (Button* b = buttonVS->GetComponent<Button>()) b->interactable = ready;
}

PT_COMPONENT(SpineTime) {
  t.field("buttonVS", &SpineTime::buttonVS);
  t.field("dailyTime", &SpineTime::dailyTime);
  t.field("time", &SpineTime::time);
  t.op("ResetTime", &SpineTime::ResetTime);
}

}  // namespace pt
