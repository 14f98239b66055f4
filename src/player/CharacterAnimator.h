#pragma once
// Feeds the player character's animation graph with what the mover measured in its latest move,
// and names the graph's parameters once for everyone who sets them.
#include "platform/animation.h"
#include "platform/scene.h"

namespace pt {

class Character;

class CharacterAnimator : public Component {
 public:
  static const int HORIZONTAL_SPEED;  // "HorizontalSpeed", float
  static const int VERTICAL_SPEED;    // "VerticalSpeed", float
  static const int IS_GROUNDED;       // "IsGrounded", bool
  static const int IDLE;              // "Idle", declared only
  static const int IDLE_THINKING;     // "IdleThinking", trigger
  static const int IDLE_REJECTED;     // "IdleRejected", trigger
  static const int JUMP_RUN;          // "IsJumpRun", trigger

  void Awake() override;
  void Update() override;

 private:
  Animator* animator = nullptr;
  Character* character = nullptr;
};

}  // namespace pt
