#include "player/InAirCharacterState.h"

#include "player/Character.h"

namespace pt {

void InAirCharacterState::OnEnter(Character& character) {
  // Not the ground hold: a ledge fall starts at rest.
  character.ResetVerticalSpeed();
}

void InAirCharacterState::Update(Character& character) {
  CharacterStateBase::Update(character);
  if (character.IsGrounded()) ToState(character, *GROUNDED_STATE);
}

}  // namespace pt
