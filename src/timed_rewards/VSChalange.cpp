/*
 * Supplies the challenge cooldown's reminder and ready look to the CooldownTimer base. OnFirstRun
 * is not overridden, so the first run starts the cooldown without scheduling a reminder.
 */
#include "timed_rewards/VSChalange.h"

#include "platform/data.h"
#include "platform/ui.h"
#include "timed_rewards/ReminderController.h"

namespace pt {

void VSChalange::Opening() { gameController = gameObject().scene().FindObjectOfType<ReminderController>(true); }

void VSChalange::OnReset() {
  // Seconds to minutes: a `time` of 10800 asks for a reminder 180 minutes ahead.
  if (gameController) gameController->Chalange(time / 60);
}

void VSChalange::ApplyLook(bool ready) {
  if (buttonVS)
    if (Button* b = buttonVS->GetComponent<Button>()) b->interactable = ready;
  if (MessageReady && MessageReady->activeSelf() != ready) MessageReady->SetActive(ready);
}

PT_COMPONENT(VSChalange) {
  t.field("buttonVS", &VSChalange::buttonVS);
  t.field("MessageReady", &VSChalange::MessageReady);
  t.field("dailyTime", &VSChalange::dailyTime);
  t.field("time", &VSChalange::time);
  t.op("ResetTime", &VSChalange::ResetTime);
}

}  // namespace pt
