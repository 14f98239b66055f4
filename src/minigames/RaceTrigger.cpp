/*
 * Registers a component type with no fields or operations.
 */
#include "minigames/RaceTrigger.h"

#include "platform/data.h"

namespace pt {

PT_COMPONENT(RaceTrigger) {}

}  // namespace pt
