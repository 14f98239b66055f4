#pragma once
// On the player's idle state: once the idle clip has played through, asks for one of two idle
// variations, picked anew on every visit.
#include <vector>

#include "platform/animation.h"

namespace pt {

class IdleStateBehaviour : public StateMachineBehaviour {
 public:
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
  void OnStateUpdate(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
  void OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;

  int nextIdleState = 0;
  std::vector<int> idleStates;  // built on the first visit
};

}  // namespace pt
