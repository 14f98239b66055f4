#include "wardrobe/TouchControl.h"

#include "platform/data.h"
#include "platform/ui.h"
#include "wardrobe/DragDrop.h"

namespace pt {

PT_COMPONENT(TouchControl) {
  t.field("dragDrop", &TouchControl::dragDrop);
  t.field("canvasGroup", &TouchControl::canvasGroup);
}

void TouchControl::Find() {
  if (found_) return;
  found_ = true;
  if (!dragDrop) dragDrop = gameObject().scene().FindObjectOfType<DragDrop>(true);
  if (!canvasGroup) canvasGroup = GetComponent<CanvasGroup>();
  m_rt = GetComponent<RectTransform>();
}

void TouchControl::Start() { Find(); }

void TouchControl::OnBeginDrag(PointerEventData& e) {
  Find();
  Vector3 at;
  if (m_rt && RectTransformUtility::ScreenPointToWorldPointInRectangle(*m_rt, e.position, at))
    m_offset = transform().position() - at;
  else
    m_offset = Vector3::zero();
  dragging_ = true;
  // Seen through and let through, so the trash can under the copy gets the drop.
  if (canvasGroup) {
    canvasGroup->blocksRaycasts = false;
    canvasGroup->alpha = kDragAlpha;
  }
  if (dragDrop) dragDrop->ShowTrash(true);
}

void TouchControl::OnDrag(PointerEventData& e) {
  if (!dragging_) return;
  Vector3 at;
  if (m_rt && RectTransformUtility::ScreenPointToWorldPointInRectangle(*m_rt, e.position, at))
    transform().setPosition(at + m_offset);
}

// Also what a cancelled drag (focus lost, the pointer gone) ends with, so a copy is never left
// see-through and untouchable.
void TouchControl::OnEndDrag(PointerEventData&) {
  dragging_ = false;
  if (canvasGroup) {
    canvasGroup->blocksRaycasts = true;
    canvasGroup->alpha = 1;
  }
}

void TouchControl::OnDestroy() {
  // While the whole room unloads the board may already be gone.
  if (!dragDrop || dragDrop->destroyed()) return;
  dragDrop->ShowTrash(false);
  dragDrop->Remove2d();
}

}  // namespace pt
