#pragma once
// The no-internet notice: shown while the device is offline, hidden while it is online.
#include "platform/scene.h"

namespace pt {

class NoInternet : public Component {
 public:
  GameObject* internetPanel = nullptr;

  void Update() override;
};

}  // namespace pt
