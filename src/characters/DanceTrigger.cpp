/*
 * Shows the dance button when a collider tagged "Player" enters and hides it on exit; without a
 * button, Awake logs an error and both handlers do nothing.
 */
#include "characters/DanceTrigger.h"

#include "platform/log.h"
#include "platform/physics.h"

namespace pt {

void DanceTrigger::Awake() {
  if (!buttonDancing) Log::Error("DanceTrigger: 'buttonDancing' is not set in the scene");
}

void DanceTrigger::OnTriggerEnter(Collider& other) {
  if (other.gameObject().CompareTag("Player") && buttonDancing) buttonDancing->SetActive(true);
}

void DanceTrigger::OnTriggerExit(Collider& other) {
  if (other.gameObject().CompareTag("Player") && buttonDancing) buttonDancing->SetActive(false);
}

PT_COMPONENT(DanceTrigger) { t.field("buttonDancing", &DanceTrigger::buttonDancing); }

}  // namespace pt
