#include "player/IdleStateBehaviour.h"

#include "player/CharacterAnimator.h"
#include "player/ListExtensions.h"

namespace pt {

void IdleStateBehaviour::OnStateEnter(Animator&, const AnimatorStateInfo&, int) {
  if (idleStates.empty()) idleStates = {CharacterAnimator::IDLE_THINKING, CharacterAnimator::IDLE_REJECTED};
  nextIdleState = ListExtensions::GetRandomElement(idleStates);
}

void IdleStateBehaviour::OnStateUpdate(Animator& animator, const AnimatorStateInfo& stateInfo, int) {
  if (stateInfo.normalizedTime > 1) animator.SetTrigger(nextIdleState);
}

void IdleStateBehaviour::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
  // A variation asked for but not taken must not fire on some later visit.
  animator.ResetTrigger(nextIdleState);
}

PT_STATE_BEHAVIOUR(IdleStateBehaviour);

}  // namespace pt
