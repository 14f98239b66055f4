#pragma once
// A see-through pad over the dress-up stand: dragging a finger sideways across it turns the stand.
#include "platform/scene.h"

namespace pt {

class WardrobeStand;

class SpinPad : public Component {
 public:
  WardrobeStand* stand = nullptr;

  bool HandlesDrag() const override { return true; }
  void OnDrag(PointerEventData& e) override;
};

}  // namespace pt
