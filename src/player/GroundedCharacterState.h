#pragma once
// On the ground: the only state that reads Jump, Sprint and Toggle Walk.
#include "player/CharacterStateBase.h"

namespace pt {

class GroundedCharacterState : public CharacterStateBase {
 public:
  void Update(Character& character) override;
};

}  // namespace pt
