/*
 * Registers the fields of Target by name for scene data.
 */
#include "minigames/Target.h"

#include "platform/data.h"

namespace pt {

PT_RECORD(Target, "Target") {
  r.field("raceOBJ", &Target::raceOBJ);
  r.field("obstacle", &Target::obstacle);
}

}  // namespace pt
