#include "player/GroundedCharacterState.h"

#include "player/Character.h"
#include "player/PlayerInput.h"

namespace pt {

void GroundedCharacterState::Update(Character& character) {
  CharacterStateBase::Update(character);
  character.CurrentVerticalSpeed(-character.GravitySettings().GroundedGravityForce());
  if (PlayerInput::GetToggleWalkInput()) character.ToggleWalk();
  // Written every frame, so letting go of Sprint falls back to jogging.
  character.IsSprinting(PlayerInput::GetSprintInput());
  // Jump is tested before the grounded flag: a jump pressed in the very frame the character
  // walked off an edge still takes off.
  if (PlayerInput::GetJumpInput()) {
    character.Jump();
    ToState(character, *JUMPING_STATE);
  } else if (!character.IsGrounded()) {
    ToState(character, *IN_AIR_STATE);
  }
}

}  // namespace pt
