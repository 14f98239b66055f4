#pragma once
// The sticker room's trash can: a sticker copy dropped on it is removed.
#include "platform/scene.h"

namespace pt {

class Trach : public Component {
 public:
  bool HandlesDrop() const override { return true; }
  void OnDrop(PointerEventData& e) override;
};

}  // namespace pt
