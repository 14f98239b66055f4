#pragma once
// Animation state machines from data: parameters, states with a clip length, transitions on
// conditions and exit time, and behaviours told when a state is entered, played and left.
//
// The graph is data (content/Animations/*.json, format in docs/animation.md); the Animator is
// the component that plays it on one object. Our characters are built from primitives, so a
// "clip" here is only a length in seconds: the state machine is what the game relies on (which
// state plays, its normalised time, triggers consumed), not skinned poses.
//
// Every enabled Animator is evaluated once a frame right after the components' Update (a frame
// system's AfterUpdate), with the scaled frame time, so parameters set in Update are seen the
// same frame and slow motion slows the animation too.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace pt {

class Animator;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
  std::string name;
  int hash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;  // bools and triggers
};

struct AnimatorCondition {
  int parameter = -1;  // index into the graph's parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index; -1: any state
  int to = -1;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;         // normalised time of the source state
  float duration = 0;         // kept for the renderer's cross-fade; the state switch is instant
  float offset = 0;           // normalised time the destination starts at
  bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
  std::string name;
  int shortNameHash = 0;
  int fullPathHash = 0;   // "<layer name>.<state name>"
  float length = 1;       // seconds, > 0
  bool loop = true;
  float speed = 1;
  int speedParameter = -1;  // a float parameter multiplying the speed, or -1
  std::vector<std::string> behaviours;  // registered StateMachineBehaviour type names
};

struct AnimatorLayer {
  std::string name = "Base Layer";
  int defaultState = 0;
  std::vector<AnimatorState> states;
  // Any-state transitions first, then per state in file order: the first that fires wins.
  std::vector<AnimatorTransition> anyTransitions;
  std::vector<std::vector<AnimatorTransition>> stateTransitions;  // by source state index
};

// An animation graph as loaded; shared by every Animator that plays it and never changed.
class AnimationGraph {
 public:
  // Parses and validates a graph. nullptr with `error` ("file: path: reason") when it is wrong.
  static std::unique_ptr<AnimationGraph> FromJson(std::string_view text, const std::string& fileForErrors,
                                                  std::string& error);

  const std::string& path() const { return path_; }
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorLayer>& layers() const { return layers_; }
  int FindParameter(int hash) const;  // index or -1
  int FindState(int layer, int hash) const;  // short name or full path hash; index or -1

 private:
  std::string path_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorLayer> layers_;
};

// What a layer is playing, as a value: it stays valid after the state changes.
struct AnimatorStateInfo {
  int fullPathHash = 0;
  int shortNameHash = 0;
  // Loops played: 1.25 is a quarter into the second loop. A clip that does not loop holds at 1.
  float normalizedTime = 0;
  float length = 0;  // seconds
  bool loop = false;
  float speed = 1;
  float speedMultiplier = 1;
  // The short name or the full path ("Base Layer.Idle").
  bool IsName(std::string_view name) const;
};

// Game code attached to states by name in the graph data. Not a component: the Animator makes one
// per state that lists it, so a behaviour may keep fields for its own animator.
//
// For one visit of a state: OnStateEnter on the frame it is entered, OnStateUpdate on each frame
// after that while it stays, OnStateExit on the frame it is left (no update on those two frames).
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layerIndex*/) {}
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layerIndex*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layerIndex*/) {}
};

class StateMachineBehaviourRegistry {
 public:
  using Factory = std::unique_ptr<StateMachineBehaviour> (*)();
  static void Add(const char* name, Factory factory);
  static bool Has(std::string_view name);
  static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name);  // nullptr when unknown
};

namespace detail {
template <typename T>
struct StateBehaviourRegistration {
  explicit StateBehaviourRegistration(const char* name) {
    StateMachineBehaviourRegistry::Add(name, [] { return std::unique_ptr<StateMachineBehaviour>(new T()); });
  }
};
}  // namespace detail

// Makes a behaviour nameable from graph data: PT_STATE_BEHAVIOUR(IdleStateBehaviour); at file scope.
#define PT_STATE_BEHAVIOUR(Type)                                                                     \
  static const ::pt::detail::StateBehaviourRegistration<Type> PT_STATE_BEHAVIOUR_CONCAT(ptBehaviour_, \
                                                                                       __LINE__)(#Type)
#define PT_STATE_BEHAVIOUR_CONCAT_(a, b) a##b
#define PT_STATE_BEHAVIOUR_CONCAT(a, b) PT_STATE_BEHAVIOUR_CONCAT_(a, b)

// Plays an AnimationGraph on its object. Parameters are addressed by StringToHash(name) or by
// name; an unknown parameter or one of another type is a trace line and changes nothing.
// Disabling the component pauses it; enabling it again restarts every layer in its default state
// (parameters keep their values), which is what an "attention" animation switched by game code
// wants.
class Animator : public Component {
 public:
  const AnimationGraph* controller = nullptr;  // "controller": "Animations/player.json"
  float speed = 1;

  Animator();
  ~Animator() override;

  // CRC-32 of the UTF-8 name, as a signed 32-bit value.
  static int StringToHash(std::string_view name);

  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetBool(int id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetInteger(int id, int value);
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  // A trigger stays set until a transition that tests it fires, or it is reset.
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  bool GetBool(int id) const;  // bools and triggers
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  int GetInteger(int id) const;
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  bool HasParameter(int id) const;

  int layerCount() const;
  // The state playing on `layer`; all zero when there is no graph or no such layer.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // The playing state's short name; empty when there is none.
  std::string_view GetCurrentStateName(int layer) const;
  // Switches are instant, so a layer is never between two states.
  bool IsInTransition(int /*layer*/) const { return false; }
  // Jumps to a state (short name or full path) now, with exit and enter calls; false when unknown.
  bool Play(std::string_view state, int layer = 0, float normalizedTime = 0);

  // Moves every layer on by `deltaTime` seconds (before the animator's own speed): time, then
  // at most one transition per layer, then the behaviours. The frame system calls this.
  void Evaluate(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct LayerRun {
    int state = -1;  // -1: not entered yet
    float time = 0;  // normalised
    bool entered = false;
  };
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  bool Bind() const;  // (re)builds run state when `controller` changed; false without a graph
  int ParamIndex(int id, AnimatorParameterType want, const char* op) const;
  AnimatorStateInfo InfoOf(int layer) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitTimeReached(const AnimatorTransition& t, const AnimatorState& from, float before, float now) const;
  void Enter(int layer, int state, float normalizedTime);
  void Exit(int layer);
  void CallBehaviours(int layer, int state, int which);
  float StateSpeed(const AnimatorState& s) const;

  mutable const AnimationGraph* bound_ = nullptr;
  mutable std::vector<ParamValue> params_;
  mutable std::vector<LayerRun> layers_;
  // behaviours_[layer][state]: this animator's instances for that state.
  mutable std::vector<std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>>> behaviours_;
  bool evaluating_ = false;
  bool listed_ = false;
  bool resetOnEnable_ = false;  // set by a disable: the next enable restarts the layers
};

}  // namespace pt
