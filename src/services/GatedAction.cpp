/*
 * Puts a scene-bound action behind the parental gate: `onPassed` is invoked only from the callback
 * given to it.
 */
#include "services/GatedAction.h"

#include "services/ParentalGate.h"

namespace pt {

void GatedAction::Ask() {
  ParentalGate::Ask(*this, [this] { onPassed.Invoke(); }, what);
}

PT_COMPONENT(GatedAction) {
  t.field("onPassed", &GatedAction::onPassed);
  t.field("what", &GatedAction::what);
  t.op("Ask", &GatedAction::Ask);
}

}  // namespace pt
