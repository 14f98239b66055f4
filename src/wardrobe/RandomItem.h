#pragma once
// Shows one object of a list, picked at random each time its scene starts. The first entry is
// the fallback: it is never picked while there are others to pick from.
#include <vector>

#include "platform/scene.h"

namespace pt {

class RandomItem : public Component {
 public:
  std::vector<GameObject*> item;

  void Start() override;
};

}  // namespace pt
