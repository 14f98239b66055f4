#pragma once
// The four-legged animal on the navigation mesh: the player's pet in the town (`race` 1, trots
// after the object tagged "Player") and each opponent unicorn of the race (`race` 2, runs its
// checkpoints in order and reports reaching the last one to the race). It hops fences by
// lifting the agent's base offset and shows eating and resting poses in tagged areas.
//
// Game decisions: with no "Player" at start-up, or no checkpoints when the race starts, it
// writes one error line and stands still; a hop lands after at most two seconds whatever the
// gravity; when the graph plays a state outside the six of its table the last known state name
// is kept.
#include <map>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class AgentLinkMover;

class ControllerVorla : public Component {
 private:
  // The scene's race manager, found by its registered type name so the pet needs nothing of
  // the race but its `CheckRace` operation.
  Component* raceManager = nullptr;

 public:
  std::vector<GameObject*> targetrace;  // race checkpoints in order, tagged "RaceTargert"
  int race = 1;                         // 1 follow the player, 2 racing, anything else stand still
  GameObject* Player = nullptr;         // the current destination
  Animator* mecanim = nullptr;
  NavMeshAgent* agent = nullptr;
  float jump_power = 20;
  float gravity_multiplier = 1;

 protected:
  AgentLinkMover* agent_link_mover = nullptr;
  float base_height = 0;
  float base_offset = 0;
  float jump_cooldown = 0;
  bool eating = false, resting = false;
  int param_jump = 0, param_speed = 0, param_eating = 0, param_resting = 0, param_happy = 0;
  std::string current_state;
  std::map<int, std::string> states;

 public:
  Transform* transform_cached = nullptr;

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  virtual Routine JumpOverFence(float jump_power);
  virtual void Jump();
  virtual void SetDestination(const Vector3& pos);
  virtual std::string GetCurrentState();

  void StartRace();

  float baseHeight() const { return base_height; }

 private:
  friend struct ControllerVorlaDescription;
  void ErrorOnce(bool& said, const std::string& what);
  bool warnedPlayer_ = false, warnedCourse_ = false, warnedRace_ = false, warnedAgent_ = false;
};

}  // namespace pt
