#pragma once
// Puts the parental gate in front of any binding from scene data: a button calls Ask, and
// onPassed runs once the grown-up has answered.
#include <string>

#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class GatedAction : public Component {
 public:
  Bindings onPassed;
  std::string what = "gated action";  // names the action in the log

  void Ask();
};

}  // namespace pt
