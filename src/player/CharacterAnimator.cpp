/*
 * Copies the character's measured speeds and ground contact into the animator on its own object
 * once per frame, with no state of its own beyond the two component pointers found in Awake.
 */
#include "player/CharacterAnimator.h"

#include "platform/data.h"
#include "platform/log.h"
#include "player/Character.h"

namespace pt {

// Hashed once at program start, so the per-frame calls pass integers instead of strings. A hash
// finds its parameter only if the text here matches the graph's name exactly.
const int CharacterAnimator::HORIZONTAL_SPEED = Animator::StringToHash("HorizontalSpeed");
const int CharacterAnimator::VERTICAL_SPEED = Animator::StringToHash("VerticalSpeed");
const int CharacterAnimator::IS_GROUNDED = Animator::StringToHash("IsGrounded");
const int CharacterAnimator::IDLE = Animator::StringToHash("Idle");
const int CharacterAnimator::IDLE_THINKING = Animator::StringToHash("IdleThinking");
const int CharacterAnimator::IDLE_REJECTED = Animator::StringToHash("IdleRejected");
const int CharacterAnimator::JUMP_RUN = Animator::StringToHash("IsJumpRun");

void CharacterAnimator::Awake() {
  animator = GetComponent<Animator>();
  character = GetComponent<Character>();
  if (!animator || !character)
    Log::Error("CharacterAnimator on '" + gameObject().Path() + "': needs an Animator and a Character on the object");
}

void CharacterAnimator::Update() {
  // Awake has already logged the missing component, so this stays quiet instead of repeating it
  // every frame.
  if (!animator || !character) return;
  // Measured values, not the motor's targets: a character pushing against a wall stands still.
  animator->SetFloat(HORIZONTAL_SPEED, character->HorizontalSpeed());
  animator->SetFloat(VERTICAL_SPEED, character->VerticalSpeed());
  animator->SetBool(IS_GROUNDED, character->IsGrounded());
}

PT_COMPONENT(CharacterAnimator) {}

}  // namespace pt
