#pragma once
// The common ground of the movement states: gravity, the move direction and the look rotation
// every frame, and the one way to switch states (old state's exit before the new one's entry).
#include "player/ICharacterState.h"

namespace pt {

class CharacterStateBase : public ICharacterState {
 public:
  // The three states, made once for the whole run and shared by every Character.
  static ICharacterState* const GROUNDED_STATE;
  static ICharacterState* const JUMPING_STATE;
  static ICharacterState* const IN_AIR_STATE;

  void OnEnter(Character& character) override;
  void OnExit(Character& character) override;
  void Update(Character& character) override;
  void ToState(Character& character, ICharacterState& state) override;
};

}  // namespace pt
