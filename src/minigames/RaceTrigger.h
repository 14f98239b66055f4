#pragma once
// Marks the race area's trigger volume in scene data. It has no behaviour of its own: the area's
// RaceManager does the offering.
#include "platform/scene.h"

namespace pt {

class RaceTrigger : public Component {
 public:
  void Start() override {}
};

}  // namespace pt
