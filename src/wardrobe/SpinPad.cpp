/*
 * Feeds the sideways part of each drag to the linked stand; without one, drags do nothing.
 */
#include "wardrobe/SpinPad.h"

#include "platform/data.h"
#include "platform/ui.h"
#include "wardrobe/WardrobeStand.h"

namespace pt {

PT_COMPONENT(SpinPad) { t.field("stand", &SpinPad::stand); }

void SpinPad::OnDrag(PointerEventData& e) {
  if (stand) stand->Spin(e.delta.x);
}

}  // namespace pt
