/*
 * Binds a menu choice's button and lock marker to data fields.
 */
#include "progress/LvlItems.h"

#include "platform/data.h"
#include "platform/ui.h"

namespace pt {

PT_RECORD(LvlItems, "LvlItems") {
  r.field("character", &LvlItems::character);
  r.field("loock", &LvlItems::loock);
}

}  // namespace pt
