#pragma once
// One of the opponent's dance lanes: arrows spawn every 2 to 10 seconds while the match plays,
// and each physics step an arrow spends in the hit zone is a one-in-ten chance of a hit.
#include "minigames/DanceLane.h"

namespace pt {

class OpponentArrowController : public DanceLane {
 public:
  void Start() override;
  void Update() override;

  void TaskOnClick();
  static void disable() {}

 protected:
  void OnArrowStay() override { TaskOnClick(); }
};

}  // namespace pt
