#pragma once
// Takes its object's navigation agent across off-mesh links by hand: a parabolic hop (2 units
// high, half a second), a walk at the agent's speed, or a jump straight to the end.
//
// Game decision: the hop tells whichever controller is on the object (the pet's or a street
// character's) to play its jump.
#include "platform/navigation.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class ControllerVorla;
class AICharacter;

enum class OffMeshLinkMoveMethod { Teleport = 0, NormalSpeed = 1, Parabola = 2 };

class AgentLinkMover : public Component {
 public:
  OffMeshLinkMoveMethod method = OffMeshLinkMoveMethod::Parabola;

  void Start() override;

  Routine Parabola(NavMeshAgent* agent, float height, float duration);
  Routine NormalSpeed(NavMeshAgent* agent);

 private:
  Routine Cross();

  ControllerVorla* ctrl_vorla = nullptr;
  AICharacter* ai_character_ = nullptr;
};

}  // namespace pt
