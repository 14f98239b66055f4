/*
 * Walks a character along a list of waypoints with a navigation agent, and lets it break off to
 * face the avatar, follow it or take a seat. Player holds the current goal, which despite its name
 * is usually a waypoint: Update sends the agent there each frame, and OnTriggerEnter moves the
 * goal on when a waypoint is touched. characterPosition selects what Update does, while schoolTime
 * selects which waypoint list counts and the faster pace. Start must run first, since it fills in
 * the agent offset and the animator hashes that the other methods use.
 */
#include "characters/AICharacter.h"

#include <cmath>

#include "characters/AgentLinkMover.h"
#include "characters/FenceHop.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {

void AICharacter::OnEnable() { transform_cached = &transform(); }

// The caller's flag is set on the first report, so each kind of problem is logged once per flag
// however often the method that finds it runs again.
void AICharacter::ErrorOnce(bool& said, const std::string& what) {
  if (said) return;
  said = true;
  Log::Error("AICharacter on '" + gameObject().Path() + "': " + what);
}

void AICharacter::Start() {
  if (GameObject* avatar = gameObject().scene().FindWithTag("Player")) {
    Player = avatar;
    // Kept apart from Player, which StartRace below overwrites with the first waypoint; follow
    // mode still needs the avatar afterwards.
    followPlayer = avatar->Ref();
  } else {
    ErrorOnce(warnedPlayer_, "no object tagged \"Player\" in the scene; it keeps to its circuit");
  }
  if (agent) {
    agent->setEnabled(true);
  } else {
    ErrorOnce(warnedAgent_, "no navigation agent; it stands still");
  }
  if (!agent_link_mover) agent_link_mover = GetComponent<AgentLinkMover>();
  base_height = 0;
  // The agent's own offset is remembered because Update rewrites baseOffset each frame as this
  // value plus base_height, the height handed to the fence hop.
  base_offset = agent ? agent->baseOffset : 0;
  for (const char* name : {"Idle", "Eat", "Rest", "Move", "Jump", "happy"})
    states[Animator::StringToHash(std::string("Base.") + name)] = name;
  param_jump = Animator::StringToHash("jump");
  param_speed = Animator::StringToHash("speed");
  param_eating = Animator::StringToHash("eating");
  param_resting = Animator::StringToHash("resting");
  param_happy = Animator::StringToHash("happy");
  StartRace();
}

void AICharacter::Update() {
  // Facing the avatar overrides every mode: the return below skips the switch, so jump_cooldown
  // does not run down and baseOffset is not refreshed until OnTriggerExit clears the flag.
  if (lookATPlayer) {
    if (GameObject* target = playerTarget.get()) {
      const Vector3 at = target->transform().position();
      // Upright: a child looks at the player's face level, it does not lean over.
      transform().LookAt({at.x, transform().position().y, at.z});
      if (mecanim) {
        mecanim->SetFloat(param_speed, 0);
        mecanim->SetBool(param_resting, true);
      }
      if (agent) agent->SetDestination(at);
    }
    return;
  }
  switch (characterPosition) {
    case CharacterPosition::normal:
    case CharacterPosition::follow: {
      if (!agent) return;
      speed = agent->velocity();
      speed.y = 0;
      agent->baseOffset = base_offset + base_height;
      const bool fast = characterPosition == CharacterPosition::follow || schoolTime;
      agent->speed = fast ? 3.0f : 1.5f;
      // The animator gets the squared ground speed, less 1 at walking pace. Walking at 1.5 gives
      // 2.25 - 1 = 1.25 and standing gives -1; at the fast pace, 3.0 gives 9 and standing gives 0.
      if (mecanim) mecanim->SetFloat(param_speed, speed.sqrMagnitude() - (fast ? 0.0f : 1.0f));
      jump_cooldown -= Time::deltaTime();
      GameObject* goal = characterPosition == CharacterPosition::follow ? followPlayer.get() : Player;
      if (goal) SetDestination(goal->transform().position());
      break;
    }
    case CharacterPosition::sitDawn: Glide(setPosition1); break;
    case CharacterPosition::sitstop: Glide(setPosition2); break;
    case CharacterPosition::none: break;
  }
}

// Blends from the current pose, not from a stored start, by the frame time: a 0.02 s frame covers
// 2% of what is left, so the movement slows as it nears the seat.
void AICharacter::Glide(GameObject* pose) {
  if (!pose) return;
  const float f = Time::deltaTime();
  Transform& t = transform();
  const Transform& p = pose->transform();
  t.SetPositionAndRotation(Vector3::Slerp(t.position(), p.position(), f),
                           Quaternion::Slerp(t.rotation(), p.rotation(), f));
}

// Rest areas may overlap, so they are counted: after entering two and leaving one, the count is 1
// and the pose stays on.
void AICharacter::SetRestingFromAreas() {
  if (mecanim) mecanim->SetBool(param_resting, restAreas_ > 0);
}

void AICharacter::OnTriggerEnter(Collider& other) {
  GameObject& touched = other.gameObject();
  const std::string& tag = touched.tag();
  // Only a character in normal mode stops to face the avatar; one that is following or seated
  // carries on.
  if (tag == "Player" && characterPosition == CharacterPosition::normal) {
    lookATPlayer = true;
    playerTarget = touched.Ref();
    return;
  }
  if (tag == "Fence" && jump_cooldown <= 0) {
    StartCoroutine(JumpOverFence(jump_power));
  } else if (tag == "Eat") {
    if (mecanim) mecanim->SetBool(param_eating, true);
  } else if (tag == "Rest") {
    ++restAreas_;
    if (mecanim) mecanim->SetBool(param_resting, true);
  }
  Log::Trace(tag);
  if (schoolTime) {
    if (tag != "setPosition") return;
    for (size_t i = 0; i < schooltarget.size(); ++i) {
      Log::Trace(tag);
      // Any waypoint of the list counts, not just the current goal: touching entry 2 makes entry 3
      // the goal even if entry 1 was being sought. The loop does not stop at a match, so for an
      // object listed twice the later entry decides.
      if (schooltarget[i] != &touched) continue;
      if (i + 1 == schooltarget.size()) {
        SitStart();
        Log::Trace("target reachet");
      } else {
        Player = schooltarget[i + 1];
      }
    }
  } else {
    if (tag != "AITargert") return;
    Log::Trace(tag);
    for (size_t i = 0; i < targetrace.size(); ++i) {
      if (targetrace[i] != &touched) continue;
      if (i + 1 == targetrace.size()) {
        Log::Trace("target reachet");  // the destination stays here: the circuit ends
      } else {
        Player = targetrace[i + 1];
      }
    }
  }
}

void AICharacter::OnTriggerExit(Collider& other) {
  const std::string& tag = other.gameObject().tag();
  if (tag == "Player") {
    lookATPlayer = false;
    // Facing the player put the rest pose on; it comes off with the player unless a bench is
    // still under the character, so nobody is left resting forever.
    SetRestingFromAreas();
  }
  if (tag == "Eat") {
    if (mecanim) mecanim->SetBool(param_eating, false);
  } else if (tag == "Rest") {
    // The check keeps the count from going below zero on an exit that had no counted entry.
    if (restAreas_ > 0) --restAreas_;
    SetRestingFromAreas();
  }
}

void AICharacter::OnDestroy() { playerTarget = ObjectRef(); }

Routine AICharacter::JumpOverFence(float p) {
  Jump();
  // Set before the hop is awaited, so the one-second block on further fences counts from take-off
  // and not from landing.
  jump_cooldown = 1;
  co_await FenceHop::Run(p, base_height, gravity_multiplier);
}

void AICharacter::Jump() {
  if (mecanim) mecanim->SetTrigger(param_jump);
}

void AICharacter::SetDestination(const Vector3& pos) {
  if (agent) agent->SetDestination(pos);
}

std::string AICharacter::GetCurrentState() { return current_state; }

// Always begins at the first waypoint, wherever the character stands; nothing remembers how far it
// had got.
void AICharacter::StartRace() {
  race = 2;
  if (targetrace.empty() || !targetrace[0]) {
    ErrorOnce(warnedCircuit_, "no circuit waypoints; it stays where it is");
    return;
  }
  Player = targetrace[0];
}

void AICharacter::GoToSchool() {
  // Checked before any state changes, so a character without school waypoints keeps its mode, pace
  // and goal.
  if (schooltarget.empty() || !schooltarget[0]) {
    ErrorOnce(warnedSchool_, "no school waypoints; it stays on its circuit");
    return;
  }
  race = 0;
  schoolTime = true;
  characterPosition = CharacterPosition::normal;
  Player = schooltarget[0];
}

// Leaving takes two steps: a seated character glides towards setPosition2 for a second, then Wait
// puts it back on the circuit. One still walking to school keeps walking there for that second.
void AICharacter::LeaveSchool() {
  // Only a character at its seat glides up: one still on its way would glide through walls.
  if (characterPosition == CharacterPosition::sitDawn || characterPosition == CharacterPosition::sitstop) {
    characterPosition = CharacterPosition::sitstop;
    if (mecanim) mecanim->SetTrigger("SitStoolStop");
  }
  StartCoroutine(Wait(1));
}

void AICharacter::SitStart() {
  characterPosition = CharacterPosition::sitDawn;
  if (mecanim) mecanim->SetTrigger("SitStoolStart");
}

// Passing false selects normal mode whatever the mode was, and the character heads for the goal
// still held in Player.
void AICharacter::FollowthePlayer(bool follow) {
  if (follow && !followPlayer) {
    Log::Trace("FollowthePlayer on '" + gameObject().Path() + "': no avatar to follow");
    return;
  }
  characterPosition = follow ? CharacterPosition::follow : CharacterPosition::normal;
}

Routine AICharacter::Wait(float waitTime) {
  co_await WaitForSeconds(waitTime);
  // Overrides whatever mode was chosen during the wait, including a follow request. schoolTime is
  // cleared along with it, so that circuit waypoints count again and the pace drops to a walk.
  characterPosition = CharacterPosition::normal;
  schoolTime = false;
  StartRace();
}

PT_ENUM(AICharacter::CharacterPosition, "AICharacter.CharacterPosition",
        {{"normal", AICharacter::CharacterPosition::normal},
         {"sitDawn", AICharacter::CharacterPosition::sitDawn},
         {"sitstop", AICharacter::CharacterPosition::sitstop},
         {"follow", AICharacter::CharacterPosition::follow},
         {"none", AICharacter::CharacterPosition::none}});

// The quoted names are separate from the C++ members: renaming a member leaves them unchanged,
// while editing the text changes the name it is registered under.
struct AICharacterDescription {
  static void Describe(TypeBuilder<AICharacter>& t) {
    t.field("characterPosition", &AICharacter::characterPosition);
    t.field("setPosition1", &AICharacter::setPosition1);
    t.field("setPosition2", &AICharacter::setPosition2);
    t.field("schoolTime", &AICharacter::schoolTime);
    t.field("schooltarget", &AICharacter::schooltarget);
    t.field("lookATPlayer", &AICharacter::lookATPlayer);
    t.field("targetrace", &AICharacter::targetrace);
    t.field("race", &AICharacter::race);
    t.field("Player", &AICharacter::Player);
    t.field("mecanim", &AICharacter::mecanim);
    t.field("agent", &AICharacter::agent);
    t.field("jump_power", &AICharacter::jump_power);
    t.field("gravity_multiplier", &AICharacter::gravity_multiplier);
    // Run-time state, listed so scripts can read it.
    t.field("base_height", &AICharacter::base_height);
    t.field("jump_cooldown", &AICharacter::jump_cooldown);
    t.field("restAreas", &AICharacter::restAreas_);
    t.op("StartRace", &AICharacter::StartRace);
    t.op("GoToSchool", &AICharacter::GoToSchool);
    t.op("LeaveSchool", &AICharacter::LeaveSchool);
    t.op("SitStart", &AICharacter::SitStart);
    t.op("FollowthePlayer", &AICharacter::FollowthePlayer);
    t.op("Jump", &AICharacter::Jump);
  }
};
PT_COMPONENT(AICharacter) { AICharacterDescription::Describe(t); }

}  // namespace pt
