/*
 * Supplies the fashion show's cooldown lengths, reminders and button look to the CooldownTimer
 * base, which calls these hooks from its Start, Update and ResetTime.
 */
#include "timed_rewards/Fashion.h"

#include "platform/data.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "timed_rewards/ReminderController.h"

namespace pt {

void Fashion::Opening() { gameController = gameObject().scene().FindObjectOfType<ReminderController>(true); }

void Fashion::OnFirstRun() {
  // With a length of 0 the base's elapsed - time is never negative, so the show is ready at once.
  time = 0;
  if (gameController) gameController->Fashion(0);
}

void Fashion::OnReset() {
  // 600 seconds and the 10 minutes below are the same span; change them together.
  time = 600;
  if (gameController) gameController->Fashion(10);
}

bool Fashion::ForcedReady() const { return !Store::HasKey("firsttuto"); }

void Fashion::ApplyLook(bool ready) {
  if (MessageReady && MessageReady->activeSelf() != ready) MessageReady->SetActive(ready);
  if (buttonVS)
    if (Button* b = buttonVS->GetComponent<Button>()) b->interactable = ready;
}

PT_COMPONENT(Fashion) {
  t.field("buttonVS", &Fashion::buttonVS);
  t.field("MessageReady", &Fashion::MessageReady);
  t.field("dailyTime", &Fashion::dailyTime);
  t.field("time", &Fashion::time);
  t.op("ResetTime", &Fashion::ResetTime);
}

}  // namespace pt
