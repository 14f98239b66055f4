/*
 * Gives the movement states their shared per-frame work and performs the switch from one to
 * another, with the character passed into each call.
 */
#include "player/CharacterStateBase.h"

#include "player/Character.h"
#include "player/GroundedCharacterState.h"
#include "player/InAirCharacterState.h"
#include "player/JumpingCharacterState.h"
#include "player/PlayerInput.h"

namespace pt {

namespace {
// One instance serves all characters, so anything that belongs to a single character must be kept
// in Character, not in a state.
GroundedCharacterState g_grounded;
JumpingCharacterState g_jumping;
InAirCharacterState g_inAir;

constexpr float kMouseSensitivity = 3;
constexpr float kMinTilt = -75;
constexpr float kMaxTilt = 45;
}  // namespace

ICharacterState* const CharacterStateBase::GROUNDED_STATE = &g_grounded;
ICharacterState* const CharacterStateBase::JUMPING_STATE = &g_jumping;
ICharacterState* const CharacterStateBase::IN_AIR_STATE = &g_inAir;

void CharacterStateBase::OnEnter(Character&) {}
void CharacterStateBase::OnExit(Character&) {}

void CharacterStateBase::Update(Character& character) {
  // Every state falls first; the grounded state then pins the speed to its ground hold.
  character.ApplyGravity(false);
  character.MoveVector(PlayerInput::GetMovementInput(character.Camera()));
  character.ControlRotation(PlayerInput::GetMouseRotationInput(kMouseSensitivity, kMinTilt, kMaxTilt));
}

void CharacterStateBase::ToState(Character& character, ICharacterState& state) {
  // OnExit still sees the old state as current, and OnEnter already sees the new one. A character
  // without a state yet just skips the exit.
  if (ICharacterState* old = character.CurrentState()) old->OnExit(character);
  character.CurrentState(&state);
  state.OnEnter(character);
}

}  // namespace pt
