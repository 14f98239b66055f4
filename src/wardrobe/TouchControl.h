#pragma once
// On every sticker copy on the board: drags it with the finger, lets the trash can under it take
// the drop while it moves, and tells the room when the copy is gone.
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class CanvasGroup;
class DragDrop;
class RectTransform;

class TouchControl : public Component {
 public:
  DragDrop* dragDrop = nullptr;  // the scene's room, found before the first frame
  CanvasGroup* canvasGroup = nullptr;

  static constexpr float kDragAlpha = 0.6f;

  void Start() override;
  void OnDestroy() override;
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

  bool dragging() const { return dragging_; }

 private:
  void Find();

  Vector3 m_offset;
  RectTransform* m_rt = nullptr;
  bool dragging_ = false;
  bool found_ = false;
};

}  // namespace pt
