#pragma once
// The first-run hint: on the first opening of its scene the hint panel and an arrow point at the
// fashion-show button, and "firsttuto" is stored at once, so later openings show nothing.
#include <vector>

#include "platform/scene.h"

namespace pt {

class TutoManager : public Component {
 public:
  std::vector<GameObject*> desableObject;
  GameObject* goFashionButton = nullptr;
  GameObject* buttonGo = nullptr;
  GameObject* arrow = nullptr;
  GameObject* TutoFashion = nullptr;

  void ShowArrow();
  void StartFashion();

  void Start() override;
};

}  // namespace pt
