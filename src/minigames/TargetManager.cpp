/*
 * Switches a checkpoint's marker on or off, ignoring an unset one, and registers that operation.
 */
#include "minigames/TargetManager.h"

#include "platform/data.h"

namespace pt {

void TargetManager::SetActive(bool active) {
  if (obj) obj->SetActive(active);
}

PT_COMPONENT(TargetManager) {
  t.field("obj", &TargetManager::obj);
  t.op("SetActive", &TargetManager::SetActive);
}

}  // namespace pt
