#pragma once
// Off the ground without a jump (walked off a ledge): the fall starts from rest.
#include "player/CharacterStateBase.h"

namespace pt {

class InAirCharacterState : public CharacterStateBase {
 public:
  void OnEnter(Character& character) override;
  void Update(Character& character) override;
};

}  // namespace pt
