#pragma once
// A street character of the town: walks its circuit of "AITargert" waypoints on the navigation
// mesh, stops to face the player who comes close, hops fences, eats and rests in tagged areas,
// walks to its desk when the school calls, sits, gets up when school ends and follows the player
// when the talk panel asks it to.
//
// Game decisions: a character without waypoints or without a "Player" in the scene writes one
// error line and stays where it is (or on its circuit); following with no avatar is ignored; a
// hop lands after at most two seconds whatever the gravity; leaving the player clears the rest
// pose unless the character still stands in a "Rest" area; `LeaveSchool` glides only a character
// that is sitting down or seated, one still walking to its desk returns to its circuit on foot.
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

class AICharacter : public Component {
 public:
  enum class CharacterPosition { normal = 0, sitDawn = 1, sitstop = 2, follow = 3, none = 4 };

  // What Update reads every frame comes first and together: a town of a thousand walkers reads
  // these for each of them, and each cache line more per walker is a miss more a frame.
  bool lookATPlayer = false;
  bool schoolTime = false;
  CharacterPosition characterPosition = CharacterPosition::normal;
  NavMeshAgent* agent = nullptr;
  Animator* mecanim = nullptr;
  GameObject* Player = nullptr;  // the current destination

 protected:
  float base_height = 0;
  float base_offset = 0;
  float jump_cooldown = 0;
  int param_jump = 0, param_speed = 0, param_eating = 0, param_resting = 0, param_happy = 0;

 private:
  Vector3 speed;

 public:
  GameObject* setPosition1 = nullptr;  // seat pose at the desk
  GameObject* setPosition2 = nullptr;  // stand-up pose beside the desk

 private:
  float CharacterSpeed = 0;  // declared by the design; nothing reads it
  ObjectRef followPlayer;

 public:
  std::vector<GameObject*> schooltarget;  // street to desk, tagged "setPosition"; the last is the desk

 private:
  ObjectRef playerTarget;

 public:
  std::vector<GameObject*> targetrace;  // the street circuit, tagged "AITargert"
  int race = 1;
  float jump_power = 20;
  float gravity_multiplier = 1;

 protected:
  AgentLinkMover* agent_link_mover = nullptr;
  bool eating = false, resting = false;
  std::string current_state;
  std::map<int, std::string> states;

 public:
  Transform* transform_cached = nullptr;

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDestroy() override;

  virtual Routine JumpOverFence(float jump_power);
  virtual void Jump();
  virtual void SetDestination(const Vector3& pos);
  virtual std::string GetCurrentState();

  void StartRace();
  void GoToSchool();
  void LeaveSchool();
  void SitStart();
  void FollowthePlayer(bool follow);

  // For scripts and tests: the hop lift now, and how many "Rest" areas the character stands in.
  float baseHeight() const { return base_height; }
  int restAreas() const { return restAreas_; }

 private:
  friend struct AICharacterDescription;
  Routine Wait(float waitTime);
  void Glide(GameObject* pose);
  void ErrorOnce(bool& said, const std::string& what);
  void SetRestingFromAreas();

  int restAreas_ = 0;
  bool warnedCircuit_ = false, warnedSchool_ = false, warnedPlayer_ = false, warnedAgent_ = false;
};

}  // namespace pt
