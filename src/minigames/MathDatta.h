#pragma once
// The quiz's question sets, in playing order. A component so that the sets are scene data: the
// town places the template content/templates/school/MathDatta.json and the quiz refers to it.
#include <vector>

#include "minigames/Mathclass.h"
#include "platform/scene.h"

namespace pt {

class MathDatta : public Component {
 public:
  std::vector<Mathclass> math;
};

}  // namespace pt
