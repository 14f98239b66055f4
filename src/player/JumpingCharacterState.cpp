/*
 * Hands the character back to the grounded state once the shared step leaves it grounded.
 */
#include "player/JumpingCharacterState.h"

#include "player/Character.h"

namespace pt {

void JumpingCharacterState::Update(Character& character) {
  CharacterStateBase::Update(character);
  if (character.IsGrounded()) ToState(character, *GROUNDED_STATE);
}

}  // namespace pt
