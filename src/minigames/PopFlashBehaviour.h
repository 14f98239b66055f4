#pragma once
// What a dance hit or miss looks like: while its state plays, the child named as the state ("Pop",
// "Miss") shows, swells and fades; without such a child the animated object itself does (a hit
// arrow bursts). A sound on that child plays as the state starts. Entering the state also lowers
// the "popup" flag that sent the animation here, so the next hit pops again.
#include "platform/animation.h"
#include "platform/math.h"

namespace pt {

class GameObject;

class PopFlashBehaviour : public StateMachineBehaviour {
 public:
  static constexpr float kGrowth = 0.6f;

  void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layerIndex) override;
  void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int layerIndex) override;
  void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layerIndex) override;

 private:
  GameObject* Target(Animator& animator, const AnimatorStateInfo& info) const;
  void Apply(GameObject& target, float t) const;

  Vector3 baseScale_ = Vector3::one();
  Color baseColor_ = Color::white();
  bool child_ = false;
};

}  // namespace pt
