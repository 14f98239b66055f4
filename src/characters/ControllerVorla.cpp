/*
 * Steers a navigation agent towards whatever object Player points at, renewing the destination in
 * Update, and passes its ground speed to the animator. Trigger contacts drive the rest: a fence
 * starts a hop coroutine that writes base_height, which Update adds to the agent's offset; eat and
 * rest areas set animator flags; a race checkpoint moves Player on to the next one. Start has to
 * come first, as it fills the parameter hashes and the resting offset that Update uses.
 */
#include "characters/ControllerVorla.h"

#include "characters/AgentLinkMover.h"
#include "characters/FenceHop.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {

void ControllerVorla::OnEnable() { transform_cached = &transform(); }

// The caller passes its own flag, so each kind of problem is logged at most once per object.
void ControllerVorla::ErrorOnce(bool& said, const std::string& what) {
  if (said) return;
  said = true;
  Log::Error("ControllerVorla on '" + gameObject().Path() + "': " + what);
}

void ControllerVorla::Start() {
  if (agent) {
    agent->setEnabled(false);
    // Only the follower looks for the player here; in a race StartRace sets the destination.
    if (race == 1) {
      Player = gameObject().scene().FindWithTag("Player");
      if (!Player) ErrorOnce(warnedPlayer_, "no object tagged \"Player\" to follow; it stands still");
    }
    agent->setEnabled(true);
  } else {
    ErrorOnce(warnedAgent_, "no navigation agent; it stands still");
  }
  if (!agent_link_mover) agent_link_mover = GetComponent<AgentLinkMover>();
  base_height = 0;
  // Kept apart from the lift so that hops never add up: a resting offset of 0.2 with a lift of 0.1
  // gives 0.3, and landing gives 0.2 again.
  base_offset = agent ? agent->baseOffset : 0;
  // Update looks states up by full path hash, so the names are hashed with their "Base." layer
  // prefix.
  for (const char* name : {"Idle", "Eat", "Rest", "Move", "Jump", "happy"})
    states[Animator::StringToHash(std::string("Base.") + name)] = name;
  param_jump = Animator::StringToHash("jump");
  param_speed = Animator::StringToHash("speed");
  param_eating = Animator::StringToHash("eating");
  param_resting = Animator::StringToHash("resting");
  param_happy = Animator::StringToHash("happy");
}

void ControllerVorla::Update() {
  if (!agent) return;
  Vector3 speed = agent->velocity();
  speed.y = 0;
  agent->baseOffset = base_offset + base_height;
  if (mecanim) {
    // The animator gets the squared speed, so thresholds on this parameter must be squares too:
    // velocity (3, 1, 4) loses its y and gives 25, not 5.
    mecanim->SetFloat(param_speed, speed.sqrMagnitude());
    // A state outside the table keeps the name of the last one that was in it.
    auto it = states.find(mecanim->GetCurrentAnimatorStateInfo(0).fullPathHash);
    if (it != states.end()) current_state = it->second;
  }
  jump_cooldown -= Time::deltaTime();
  // Set again each frame because the target may be moving; a null Player leaves the agent without
  // new orders.
  if ((race == 1 || race == 2) && Player) SetDestination(Player->transform().position());
}

void ControllerVorla::OnTriggerEnter(Collider& other) {
  GameObject& touched = other.gameObject();
  const std::string& tag = touched.tag();
  if (tag == "Fence" && jump_cooldown <= 0) {
    StartCoroutine(JumpOverFence(jump_power));
  } else if (tag == "Eat") {
    if (mecanim) mecanim->SetBool(param_eating, true);
  } else if (tag == "Rest") {
    if (mecanim) mecanim->SetBool(param_resting, true);
  }
  if (tag != "RaceTargert") return;
  Log::Trace(tag);
  for (size_t i = 0; i < targetrace.size(); ++i) {
    // The touched object's place in the list picks the next target: with three checkpoints,
    // touching index 1 sends the animal to index 2, and touching index 2 reports the finish.
    if (targetrace[i] != &touched) continue;
    if (i + 1 == targetrace.size()) {
      if (!raceManager || raceManager->destroyed() ||
          !ComponentRegistry::Call(*raceManager, "CheckRace", {Value::Bool(false)}))
        ErrorOnce(warnedRace_, "reached the finish with no race manager to tell");
      Log::Trace("unicorn win");
    } else {
      Player = targetrace[i + 1];
    }
  }
}

void ControllerVorla::OnTriggerExit(Collider& other) {
  const std::string& tag = other.gameObject().tag();
  if (tag == "Eat") {
    if (mecanim) mecanim->SetBool(param_eating, false);
  } else if (tag == "Rest") {
    if (mecanim) mecanim->SetBool(param_resting, false);
  }
}

Routine ControllerVorla::JumpOverFence(float p) {
  Jump();
  jump_cooldown = 1;
  // base_height goes in by reference; the hop rewrites it frame by frame and Update turns it into
  // agent offset.
  co_await FenceHop::Run(p, base_height, gravity_multiplier);
}

void ControllerVorla::Jump() {
  if (mecanim) mecanim->SetTrigger(param_jump);
}

void ControllerVorla::SetDestination(const Vector3& pos) {
  if (agent) agent->SetDestination(pos);
}

std::string ControllerVorla::GetCurrentState() { return current_state; }

void ControllerVorla::StartRace() {
  race = 2;
  // Cleared first, so a second start cannot keep a manager from an earlier search.
  raceManager = nullptr;
  for (const auto& object : gameObject().scene().objects()) {
    if (object->destroyed()) continue;
    for (const auto& c : object->components())
      if (!c->destroyed() && c->typeName() == "RaceManager") {
        raceManager = c.get();
        break;
      }
    if (raceManager) break;
  }
  if (targetrace.empty() || !targetrace[0]) {
    ErrorOnce(warnedCourse_, "the race started without checkpoints; it stands still");
    // With no destination object, Update stops issuing destinations.
    Player = nullptr;
    return;
  }
  Player = targetrace[0];
}

// A friend of the controller, which lets it register the protected run-time fields.
struct ControllerVorlaDescription {
  static void Describe(TypeBuilder<ControllerVorla>& t) {
    t.field("targetrace", &ControllerVorla::targetrace);
    t.field("race", &ControllerVorla::race);
    t.field("Player", &ControllerVorla::Player);
    t.field("mecanim", &ControllerVorla::mecanim);
    t.field("agent", &ControllerVorla::agent);
    t.field("jump_power", &ControllerVorla::jump_power);
    t.field("gravity_multiplier", &ControllerVorla::gravity_multiplier);
    // Run-time state, listed so scripts can read it.
    t.field("base_height", &ControllerVorla::base_height);
    t.field("jump_cooldown", &ControllerVorla::jump_cooldown);
    t.field("current_state", &ControllerVorla::current_state);
    t.op("StartRace", &ControllerVorla::StartRace);
    t.op("Jump", &ControllerVorla::Jump);
  }
};
PT_COMPONENT(ControllerVorla) { ControllerVorlaDescription::Describe(t); }

}  // namespace pt
