#pragma once
// Rising after a take-off: steering only, until the mover lands.
#include "player/CharacterStateBase.h"

namespace pt {

class JumpingCharacterState : public CharacterStateBase {
 public:
  void Update(Character& character) override;
};

}  // namespace pt
