#include "wardrobe/Trach.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "wardrobe/TouchControl.h"

namespace pt {

PT_COMPONENT(Trach) {}

void Trach::OnDrop(PointerEventData& e) {
  Log::Trace("true");
  GameObject* dropped = e.pointerDrag;
  // Game decision: only a placed sticker copy goes in the trash; any other draggable (a slider,
  // a palette control) dropped here stays where it is.
  if (!dropped || !dropped->GetComponent<TouchControl>()) return;
  gameObject().scene().Destroy(dropped);
  gameObject().SetActive(false);
}

}  // namespace pt
