#pragma once
// One movement state of the player motor. States are shared by every character and keep
// nothing of their own: all per-character data lives in the Character handed to each call.

namespace pt {

class Character;

class ICharacterState {
 public:
  virtual ~ICharacterState() = default;
  virtual void OnEnter(Character& character) = 0;
  virtual void OnExit(Character& character) = 0;
  virtual void Update(Character& character) = 0;
  virtual void ToState(Character& character, ICharacterState& state) = 0;
};

}  // namespace pt
