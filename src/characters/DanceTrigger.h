#pragma once
// The town's dance place: its button is shown exactly while the player stands there.
#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class DanceTrigger : public Component {
 public:
  GameObject* buttonDancing = nullptr;

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace pt
