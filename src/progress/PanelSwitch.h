#pragma once
// Shows or hides one panel from a button: the close controls of the reward panel and the
// level-up popup, which scene data binds to Hide.
#include "platform/scene.h"

namespace pt {

class PanelSwitch : public Component {
 public:
  GameObject* panel = nullptr;

  void Show();
  void Hide();
};

}  // namespace pt
