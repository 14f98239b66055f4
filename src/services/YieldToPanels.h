#pragma once
// Controls that live on a canvas of their own above a scene's panels (the grown-ups' pill, the
// settings gear, the fashion-show button and its hint, the no-internet notice, the hub's photo
// buttons) would otherwise stay drawn over an open panel's dimmed back and take the taps meant for
// the panel. While any of `panels` is open they step aside: hidden and out of reach, until every
// panel is closed again.
// They keep their own shown or hidden state meanwhile (a CanvasGroup of their own does the hiding).
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class YieldToPanels : public Component {
 public:
  std::vector<GameObject*> panels;    // modal panels of the scene's main canvas
  std::vector<GameObject*> controls;  // what steps aside while one of them is open

  void Start() override;
  void LateUpdate() override;

 private:
  void Apply(bool yield);

  std::vector<CanvasGroup*> groups_;
  bool yielding_ = false;
};

}  // namespace pt
