/*
 * Plays state machines loaded from JSON: a graph holds parameters and layers, each layer holds
 * states and the transitions between them, and an Animator runs through one graph. FromJson checks
 * the whole text and turns names into indexes and hashes, so playback looks up no state or
 * parameter by text while a frame runs. Once a frame, AnimatorSystem calls Evaluate on the enabled
 * animators, which advances each layer, picks at most one transition for it and calls the
 * behaviours of the states involved. Bind ties an Animator to its controller on first use, and the
 * calls that need the graph go through it. Behaviours must be registered before a graph that names
 * them is loaded.
 */
#include "platform/animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {

// ---- Hash -----------------------------------------------------------------------------------

namespace {

// Builds the byte table of the common reflected CRC-32. Each entry is the result of shifting one
// byte through eight steps: 128 is shifted right seven times to 1, and the eighth step finds the
// low bit set and gives 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
// Computed at compile time, so hashes are right even when static initialisers ask for them before
// main.
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

// CRC-32 over the bytes of the name, so it is case-sensitive and the same in every run. The cast
// keeps the bit pattern, so many hashes are negative: "123456789" gives 0xCBF43926, which is
// -873187034 as an int. A negative value is therefore a normal hash and must not be read as "not
// found".
int Animator::StringToHash(std::string_view name) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : name) c = kCrcTable[(c ^ ch) & 0xFF] ^ (c >> 8);
  return static_cast<int>(c ^ 0xFFFFFFFFu);
}

// Takes either form of the name: the state alone, as in "Run", or layer and state, as in
// "Base.Run".
bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int h = Animator::StringToHash(name);
  return h == shortNameHash || h == fullPathHash;
}

// ---- Behaviour registry ---------------------------------------------------------------------

namespace {
// The map is a local static so that it is built by whichever call comes first, including an Add
// that runs during static initialisation. std::less<> lets Has and Create search by string_view
// without building a std::string.
std::map<std::string, StateMachineBehaviourRegistry::Factory, std::less<>>& Behaviours() {
  static std::map<std::string, StateMachineBehaviourRegistry::Factory, std::less<>> map;
  return map;
}
}  // namespace

// emplace leaves an existing entry alone, so a second factory under the same name is dropped with
// an error line.
void StateMachineBehaviourRegistry::Add(const char* name, Factory factory) {
  auto [it, added] = Behaviours().emplace(name, factory);
  if (!added) Log::Error(std::string("StateMachineBehaviour '") + name + "' is registered twice; the first stays");
}

bool StateMachineBehaviourRegistry::Has(std::string_view name) { return Behaviours().contains(name); }

// Runs the factory once per call, and returns null for a name that was not registered. Bind calls
// it for each use of a behaviour in a state, so animators that share a graph get their behaviours
// from separate calls.
std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view name) {
  auto it = Behaviours().find(name);
  return it == Behaviours().end() ? nullptr : it->second();
}

// ---- Graph loading --------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Collects the first error with its JSON path; every check after it is skipped by the callers.
struct GraphReader {
  // Held by reference, so the text behind it must outlive the reader; in FromJson it is the
  // caller's argument.
  const std::string& file;
  std::string error;

  // Returns false in every case so that checks can end in "return Fail(...)" and be chained with
  // ||. A later error does not replace the first one.
  bool Fail(const std::string& path, const std::string& what) {
    if (error.empty()) error = file + ": " + (path.empty() ? "(top)" : path) + ": " + what;
    return false;
  }
  // Also the check that the value is an object, so callers run it before they look up keys.
  // Refusing unknown keys turns a misspelt optional key into an error instead of a setting that
  // silently keeps its default.
  bool OnlyKeys(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
    if (!j.is_object()) return Fail(path, "must be an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) return Fail(path, "unknown key \"" + it.key() + "\"");
    }
    return true;
  }
  // The key is required here; callers with an optional text test contains() first.
  bool Text(const Json& j, const char* key, const std::string& path, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return Fail(path, std::string("missing \"") + key + "\"");
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
      return Fail(path + "." + key, "must be a non-empty text");
    out = it->get<std::string>();
    return true;
  }
  // When the key is absent and not required, `out` is left untouched, so the default already in
  // the struct stands. Finiteness is tested after narrowing to float, so a valid JSON number too
  // large for a float, such as 1e300, is refused as well.
  bool Number(const Json& j, const char* key, const std::string& path, float& out, bool required) {
    auto it = j.find(key);
    if (it == j.end()) return required ? Fail(path, std::string("missing \"") + key + "\"") : true;
    if (!it->is_number()) return Fail(path + "." + key, "must be a number");
    out = it->get<float>();
    if (!std::isfinite(out)) return Fail(path + "." + key, "must be a finite number");
    return true;
  }
  // Flags are optional: a missing key succeeds and keeps the value already in `out`.
  bool Flag(const Json& j, const char* key, const std::string& path, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) return Fail(path + "." + key, "must be true or false");
    out = it->get<bool>();
    return true;
  }
};

// The match is exact and case-sensitive; on failure `out` is not written.
bool ParseParameterType(const std::string& s, AnimatorParameterType& out) {
  static const std::pair<const char*, AnimatorParameterType> kTypes[] = {
      {"Float", AnimatorParameterType::Float},
      {"Int", AnimatorParameterType::Int},
      {"Bool", AnimatorParameterType::Bool},
      {"Trigger", AnimatorParameterType::Trigger}};
  for (const auto& [name, t] : kTypes)
    if (s == name) {
      out = t;
      return true;
    }
  return false;
}

bool ParseMode(const std::string& s, AnimatorConditionMode& out) {
  static const std::pair<const char*, AnimatorConditionMode> kModes[] = {
      {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
      {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
      {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
  for (const auto& [name, m] : kModes)
    if (s == name) {
      out = m;
      return true;
    }
  return false;
}

// Guards what ConditionsHold assumes: If and IfNot read the bool slot, and Equals and NotEqual
// read the int slot directly. A Float with Equals would compare a slot that SetFloat never writes,
// so it has to be refused at load.
bool ModeFits(AnimatorConditionMode m, AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Trigger: return m == AnimatorConditionMode::If;
    case AnimatorParameterType::Bool: return m == AnimatorConditionMode::If || m == AnimatorConditionMode::IfNot;
    case AnimatorParameterType::Float: return m == AnimatorConditionMode::Greater || m == AnimatorConditionMode::Less;
    case AnimatorParameterType::Int:
      return m == AnimatorConditionMode::Greater || m == AnimatorConditionMode::Less ||
             m == AnimatorConditionMode::Equals || m == AnimatorConditionMode::NotEqual;
  }
  return false;
}

}  // namespace

// Returns the finished graph, or null with the first problem in `error`; a half-built graph never
// gets out. The order of the passes matters: parameters come first because states and conditions
// turn parameter names into indexes, and all states of a layer come before its default state and
// transitions, which turn state names into indexes.
std::unique_ptr<AnimationGraph> AnimationGraph::FromJson(std::string_view text, const std::string& fileForErrors,
                                                         std::string& error) {
  GraphReader r{fileForErrors, {}};
  // The last argument turns exceptions off, so bad syntax comes back as a discarded value and is
  // reported like the other errors.
  const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded()) {
    error = fileForErrors + ": not valid JSON";
    return nullptr;
  }
  auto graph = std::unique_ptr<AnimationGraph>(new AnimationGraph());
  graph->path_ = fileForErrors;
  // Used as "return r.Fail(...), fail()": the comma records the message first, then fail() copies
  // it out and gives the null result.
  auto fail = [&]() -> std::unique_ptr<AnimationGraph> {
    error = r.error;
    return nullptr;
  };
  if (!r.OnlyKeys(root, "", {"parameters", "layers"})) return fail();

  // Parameters.
  if (auto it = root.find("parameters"); it != root.end()) {
    if (!it->is_array()) return r.Fail("parameters", "must be a list"), fail();
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& pj = (*it)[i];
      const std::string path = "parameters[" + std::to_string(i) + "]";
      AnimatorParameter p;
      std::string type;
      if (!r.OnlyKeys(pj, path, {"name", "type", "default"}) || !r.Text(pj, "name", path, p.name) ||
          !r.Text(pj, "type", path, type))
        return fail();
      if (!ParseParameterType(type, p.type))
        return r.Fail(path + ".type", "\"" + type + "\" is not Float, Int, Bool or Trigger"), fail();
      p.hash = Animator::StringToHash(p.name);
      // Compared by hash, not by text, because scripts address parameters by hash alone; two names
      // with one hash could not be told apart later.
      if (graph->FindParameter(p.hash) >= 0)
        return r.Fail(path + ".name", "\"" + p.name + "\" is used twice (or shares its hash)"), fail();
      if (auto d = pj.find("default"); d != pj.end()) {
        switch (p.type) {
          case AnimatorParameterType::Float:
            if (!d->is_number() || !std::isfinite(d->get<float>()))
              return r.Fail(path + ".default", "must be a finite number"), fail();
            p.defaultFloat = d->get<float>();
            break;
          case AnimatorParameterType::Int:
            // Read as 64 bits before the range test, so 3000000000 is refused instead of wrapping.
            // A default written as 1.0 is refused too, since the parser stores it as a
            // floating-point number.
            if (!d->is_number_integer() || d->get<int64_t>() < INT32_MIN || d->get<int64_t>() > INT32_MAX)
              return r.Fail(path + ".default", "must be a 32-bit whole number"), fail();
            p.defaultInt = d->get<int>();
            break;
          case AnimatorParameterType::Bool:
            if (!d->is_boolean()) return r.Fail(path + ".default", "must be true or false"), fail();
            p.defaultBool = d->get<bool>();
            break;
          case AnimatorParameterType::Trigger:
            return r.Fail(path + ".default", "a trigger starts unset and takes no default"), fail();
        }
      }
      // The position in this list is the parameter's index from here on: conditions,
      // speedParameter and the animator's own values all use it, so the order must not change
      // after this.
      graph->parameters_.push_back(std::move(p));
    }
  }

  // Layers.
  auto layersIt = root.find("layers");
  if (layersIt == root.end()) return r.Fail("", "missing \"layers\""), fail();
  if (!layersIt->is_array() || layersIt->empty()) return r.Fail("layers", "must be a non-empty list"), fail();
  for (size_t li = 0; li < layersIt->size(); ++li) {
    const Json& lj = (*layersIt)[li];
    const std::string lpath = "layers[" + std::to_string(li) + "]";
    AnimatorLayer layer;
    if (!r.OnlyKeys(lj, lpath, {"name", "defaultState", "states", "transitions"})) return fail();
    // The name is optional, but layer names must differ, so two layers that both leave it out
    // share the default name and the second is refused.
    if (lj.contains("name") && !r.Text(lj, "name", lpath, layer.name)) return fail();
    for (const AnimatorLayer& other : graph->layers_)
      if (other.name == layer.name) return r.Fail(lpath + ".name", "\"" + layer.name + "\" is used twice"), fail();

    auto statesIt = lj.find("states");
    if (statesIt == lj.end() || !statesIt->is_array() || statesIt->empty())
      return r.Fail(lpath + ".states", "must be a non-empty list"), fail();
    for (size_t si = 0; si < statesIt->size(); ++si) {
      const Json& sj = (*statesIt)[si];
      const std::string spath = lpath + ".states[" + std::to_string(si) + "]";
      AnimatorState s;
      if (!r.OnlyKeys(sj, spath, {"name", "length", "loop", "speed", "speedParameter", "behaviours"}) ||
          !r.Text(sj, "name", spath, s.name) || !r.Number(sj, "length", spath, s.length, true) ||
          !r.Flag(sj, "loop", spath, s.loop) || !r.Number(sj, "speed", spath, s.speed, false))
        return fail();
      if (s.name == "Any") return r.Fail(spath + ".name", "\"Any\" stands for any state in transitions"), fail();
      // Evaluate divides by the length, so zero must not get through.
      if (!(s.length > 0)) return r.Fail(spath + ".length", "must be above 0 seconds"), fail();
      s.shortNameHash = Animator::StringToHash(s.name);
      // The layer name is part of this hash: state "Run" in layer "Base" hashes "Base.Run". The
      // layer's name must therefore be read before its states.
      s.fullPathHash = Animator::StringToHash(layer.name + "." + s.name);
      // Unique within the layer only; two layers may both have a "Run", told apart by their full
      // path.
      for (const AnimatorState& other : layer.states)
        if (other.shortNameHash == s.shortNameHash)
          return r.Fail(spath + ".name", "\"" + s.name + "\" is used twice in the layer"), fail();
      if (sj.contains("speedParameter")) {
        std::string param;
        if (!r.Text(sj, "speedParameter", spath, param)) return fail();
        // Kept as an index, and the type is checked here, so StateSpeed and InfoOf can read the
        // float slot without testing it again. A negative index means the state has no speed
        // parameter.
        s.speedParameter = graph->FindParameter(Animator::StringToHash(param));
        if (s.speedParameter < 0 || graph->parameters_[s.speedParameter].type != AnimatorParameterType::Float)
          return r.Fail(spath + ".speedParameter", "\"" + param + "\" is not a Float parameter"), fail();
      }
      if (auto b = sj.find("behaviours"); b != sj.end()) {
        if (!b->is_array()) return r.Fail(spath + ".behaviours", "must be a list of names"), fail();
        for (size_t bi = 0; bi < b->size(); ++bi) {
          const Json& bj = (*b)[bi];
          const std::string bpath = spath + ".behaviours[" + std::to_string(bi) + "]";
          if (!bj.is_string()) return r.Fail(bpath, "must be a behaviour name"), fail();
          const std::string name = bj.get<std::string>();
          // Checked at load so that a misspelt name fails with its JSON path; at Bind time an
          // unknown name would just be skipped.
          if (!StateMachineBehaviourRegistry::Has(name))
            return r.Fail(bpath, "no StateMachineBehaviour is registered as \"" + name + "\""), fail();
          s.behaviours.push_back(name);
        }
      }
      layer.states.push_back(std::move(s));
    }
    // One list per state, made even when the layer has no transitions, because Evaluate indexes it
    // by the current state without a bounds check.
    layer.stateTransitions.resize(layer.states.size());

    // Works only once the layer's states are all in place, which lets a transition name a state
    // that stands later in the file.
    auto stateIndex = [&layer](const std::string& name) {
      const int h = Animator::StringToHash(name);
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].shortNameHash == h) return static_cast<int>(i);
      return -1;
    };

    if (lj.contains("defaultState")) {
      std::string name;
      if (!r.Text(lj, "defaultState", lpath, name)) return fail();
      layer.defaultState = stateIndex(name);
      if (layer.defaultState < 0)
        return r.Fail(lpath + ".defaultState", "no state \"" + name + "\" in the layer"), fail();
    }

    if (auto ti = lj.find("transitions"); ti != lj.end()) {
      if (!ti->is_array()) return r.Fail(lpath + ".transitions", "must be a list"), fail();
      for (size_t k = 0; k < ti->size(); ++k) {
        const Json& tj = (*ti)[k];
        const std::string tpath = lpath + ".transitions[" + std::to_string(k) + "]";
        AnimatorTransition t;
        std::string from, to;
        if (!r.OnlyKeys(tj, tpath,
                        {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "offset",
                         "canTransitionToSelf"}) ||
            !r.Text(tj, "from", tpath, from) || !r.Text(tj, "to", tpath, to) ||
            !r.Flag(tj, "hasExitTime", tpath, t.hasExitTime) || !r.Number(tj, "exitTime", tpath, t.exitTime, false) ||
            !r.Number(tj, "duration", tpath, t.duration, false) || !r.Number(tj, "offset", tpath, t.offset, false) ||
            !r.Flag(tj, "canTransitionToSelf", tpath, t.canTransitionToSelf))
          return fail();
        // For "Any", t.from keeps its initial negative value, which is what sorts the transition
        // into anyTransitions further down.
        if (from != "Any") {
          t.from = stateIndex(from);
          if (t.from < 0) return r.Fail(tpath + ".from", "no state \"" + from + "\" in the layer"), fail();
          // Evaluate reads this flag only for transitions from "Any". An ordinary transition whose
          // two ends are the same state restarts that state without needing it.
          if (tj.contains("canTransitionToSelf"))
            return r.Fail(tpath + ".canTransitionToSelf", "only transitions from \"Any\" take it"), fail();
        }
        t.to = stateIndex(to);
        if (t.to < 0) return r.Fail(tpath + ".to", "no state \"" + to + "\" in the layer"), fail();
        if (t.exitTime < 0) return r.Fail(tpath + ".exitTime", "must not be below 0"), fail();
        if (t.duration < 0) return r.Fail(tpath + ".duration", "must not be below 0"), fail();
        // The offset becomes the normalized start time of the entered state: 0.25 with a 2 second
        // state starts it at 0.5 seconds.
        if (t.offset < 0 || t.offset > 1) return r.Fail(tpath + ".offset", "must be from 0 to 1"), fail();
        if (auto ci = tj.find("conditions"); ci != tj.end()) {
          if (!ci->is_array()) return r.Fail(tpath + ".conditions", "must be a list"), fail();
          for (size_t c = 0; c < ci->size(); ++c) {
            const Json& cj = (*ci)[c];
            const std::string cpath = tpath + ".conditions[" + std::to_string(c) + "]";
            AnimatorCondition cond;
            std::string param, mode;
            if (!r.OnlyKeys(cj, cpath, {"parameter", "mode", "threshold"}) || !r.Text(cj, "parameter", cpath, param) ||
                !r.Number(cj, "threshold", cpath, cond.threshold, false))
              return fail();
            cond.parameter = graph->FindParameter(Animator::StringToHash(param));
            if (cond.parameter < 0) return r.Fail(cpath + ".parameter", "no parameter \"" + param + "\""), fail();
            const AnimatorParameterType type = graph->parameters_[cond.parameter].type;
            // Bool and Trigger conditions may leave the mode out and keep the condition's initial
            // one, which the message below names as If. Numbers have no such default, so they must
            // give both mode and threshold.
            if (cj.contains("mode")) {
              if (!r.Text(cj, "mode", cpath, mode)) return fail();
              if (!ParseMode(mode, cond.mode))
                return r.Fail(cpath + ".mode", "\"" + mode + "\" is not If, IfNot, Greater, Less, Equals or NotEqual"),
                       fail();
            } else if (type != AnimatorParameterType::Trigger && type != AnimatorParameterType::Bool) {
              return r.Fail(cpath, "missing \"mode\""), fail();
            }
            if (!ModeFits(cond.mode, type))
              return r.Fail(cpath + ".mode", "\"" + (mode.empty() ? std::string("If") : mode) +
                                                 "\" does not fit the parameter \"" + param + "\""),
                     fail();
            if ((type == AnimatorParameterType::Float || type == AnimatorParameterType::Int) &&
                !cj.contains("threshold"))
              return r.Fail(cpath, "missing \"threshold\""), fail();
            t.conditions.push_back(cond);
          }
        }
        // Without either, the transition would fire every frame and the source state never play.
        if (t.conditions.empty() && !t.hasExitTime)
          return r.Fail(tpath, "needs a condition or an exit time"), fail();
        // Both lists keep the order of the file, and that order is the priority: Evaluate takes
        // the first transition that fits, and looks at those from "Any" before the state's own.
        if (t.from < 0)
          layer.anyTransitions.push_back(std::move(t));
        else
          layer.stateTransitions[t.from].push_back(std::move(t));
      }
    }
    graph->layers_.push_back(std::move(layer));
  }
  return graph;
}

// Returns the index, or -1. It also runs during loading, where it sees only the parameters read so
// far; this is how FromJson finds duplicates.
int AnimationGraph::FindParameter(int hash) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].hash == hash) return static_cast<int>(i);
  return -1;
}

// Takes the short or the full-path hash, and returns -1 for an unknown state or a layer out of
// range.
int AnimationGraph::FindState(int layer, int hash) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return -1;
  const auto& states = layers_[layer].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].shortNameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
  return -1;
}

// ---- Animator -------------------------------------------------------------------------------

namespace {

// Enabled animators in the order they were enabled. Slots are nulled, not erased, while the
// frame system walks the list, so enabling or disabling from a behaviour is safe.
std::vector<Animator*>& Enabled() {
  static std::vector<Animator*> list;
  return list;
}
// True only while AfterUpdate goes through the list; tells Unlist to null a slot instead of
// erasing it, which would shift later animators under the loop.
bool g_walking = false;
// Set when a slot was nulled during the walk, so the list is swept only on frames that need it.
bool g_holes = false;

void Unlist(Animator* a) {
  auto& list = Enabled();
  auto it = std::find(list.begin(), list.end(), a);
  if (it == list.end()) return;
  if (g_walking) {
    *it = nullptr;
    g_holes = true;
  } else {
    list.erase(it);
  }
}

// Adds itself to the scene's systems on construction and drives the enabled animators. The walk
// goes by index because an animator enabled meanwhile is appended and may reallocate the list. If
// A disables B in [A, B, C], the list becomes [A, null, C], C still gets its turn at the same
// index, and the sweep afterwards leaves [A, C].
class AnimatorSystem : public FrameSystem {
 public:
  AnimatorSystem() { Scene::AddSystem(this); }
  void AfterUpdate() override {
    auto& list = Enabled();
    if (list.empty()) return;
    const float dt = Time::deltaTime();
    g_walking = true;
    const size_t n = list.size();  // those enabled during the walk start next frame
    for (size_t i = 0; i < n; ++i)
      if (Animator* a = list[i]) a->Evaluate(dt);
    g_walking = false;
    if (g_holes) {
      std::erase(list, nullptr);
      g_holes = false;
    }
  }
};
// Never removed: the scene's system list may be gone before this at exit.
AnimatorSystem g_animatorSystem;

enum { kEnter, kUpdate, kExit };

}  // namespace

Animator::Animator() = default;

// Covers an animator destroyed while still listed; otherwise the list would keep a dangling
// pointer for the next walk.
Animator::~Animator() {
  if (listed_) Unlist(this);
}

// listed_ keeps a repeated call from adding the animator twice, which would advance it twice a
// frame. After a disable, the layers start over from their default states, while parameter values
// and behaviour objects stay as they were.
void Animator::OnEnable() {
  if (!listed_) {
    Enabled().push_back(this);
    listed_ = true;
  }
  if (resetOnEnable_) {
    resetOnEnable_ = false;
    for (LayerRun& run : layers_) run = LayerRun{};
  }
}

// The reset is only noted here and done by the next OnEnable, so the last state can still be read
// while disabled. No OnStateExit is called.
void Animator::OnDisable() {
  if (listed_) {
    Unlist(this);
    listed_ = false;
  }
  resetOnEnable_ = true;
}

// Makes the per-animator data match `controller` and returns whether there is a graph to use. It
// is const because getters call it too. When the controller has changed, all parameters go back to
// the new graph's defaults, so values set for the old graph are lost. params_, layers_ and
// behaviours_ use the same indexes as the graph's lists, and must be rebuilt together.
bool Animator::Bind() const {
  if (bound_ == controller) return bound_ != nullptr;
  // A behaviour swapping the graph mid-evaluation must not free itself; it takes effect next frame.
  if (evaluating_) return bound_ != nullptr;
  bound_ = controller;
  params_.clear();
  layers_.clear();
  behaviours_.clear();
  if (!bound_) return false;
  for (const AnimatorParameter& p : bound_->parameters()) {
    ParamValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    v.b = p.defaultBool;
    params_.push_back(v);
  }
  const auto& layers = bound_->layers();
  layers_.resize(layers.size());
  behaviours_.resize(layers.size());
  for (size_t l = 0; l < layers.size(); ++l) {
    behaviours_[l].resize(layers[l].states.size());
    for (size_t s = 0; s < layers[l].states.size(); ++s)
      for (const std::string& name : layers[l].states[s].behaviours)
        if (auto b = StateMachineBehaviourRegistry::Create(name)) behaviours_[l][s].push_back(std::move(b));
  }
  return true;
}

// The shared gate of the parameter setters and getters: it binds, finds the index by hash and
// checks the type. Failures cost a trace line and give -1, on which setters do nothing and getters
// return zero or false. A Trigger is also accepted where a Bool is asked for, so SetBool and
// GetBool work on triggers, but SetTrigger does not work on a Bool.
int Animator::ParamIndex(int id, AnimatorParameterType want, const char* op) const {
  if (!Bind()) {
    Log::Trace(std::string("Animator.") + op + " on '" + gameObject().name() + "': no controller");
    return -1;
  }
  const int i = bound_->FindParameter(id);
  if (i < 0) {
    Log::Trace(std::string("Animator.") + op + " on '" + gameObject().name() + "': no parameter with hash " +
               std::to_string(id) + " in " + bound_->path());
    return -1;
  }
  const AnimatorParameterType have = bound_->parameters()[i].type;
  const bool fits = have == want || (want == AnimatorParameterType::Bool && have == AnimatorParameterType::Trigger);
  if (!fits) {
    Log::Trace(std::string("Animator.") + op + " on '" + gameObject().name() + "': parameter '" +
               bound_->parameters()[i].name + "' is of another type");
    return -1;
  }
  return i;
}

void Animator::SetFloat(int id, float value) {
  const int i = ParamIndex(id, AnimatorParameterType::Float, "SetFloat");
  if (i >= 0) params_[i].f = value;
}

void Animator::SetBool(int id, bool value) {
  const int i = ParamIndex(id, AnimatorParameterType::Bool, "SetBool");
  if (i >= 0) params_[i].b = value;
}

void Animator::SetInteger(int id, int value) {
  const int i = ParamIndex(id, AnimatorParameterType::Int, "SetInteger");
  if (i >= 0) params_[i].i = value;
}

// The trigger stays set until a transition that tests it fires, or until ResetTrigger or SetBool
// clears it; it does not lapse at the end of the frame.
void Animator::SetTrigger(int id) {
  const int i = ParamIndex(id, AnimatorParameterType::Trigger, "SetTrigger");
  if (i >= 0) params_[i].b = true;
}

void Animator::ResetTrigger(int id) {
  const int i = ParamIndex(id, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i >= 0) params_[i].b = false;
}

float Animator::GetFloat(int id) const {
  const int i = ParamIndex(id, AnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? params_[i].f : 0.0f;
}

bool Animator::GetBool(int id) const {
  const int i = ParamIndex(id, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && params_[i].b;
}

int Animator::GetInteger(int id) const {
  const int i = ParamIndex(id, AnimatorParameterType::Int, "GetInteger");
  return i >= 0 ? params_[i].i : 0;
}

bool Animator::HasParameter(int id) const { return Bind() && bound_->FindParameter(id) >= 0; }

int Animator::layerCount() const { return Bind() ? static_cast<int>(layers_.size()) : 0; }

// Needs a bound graph and a layer in range; callers check both. Looping states count their loops
// in normalizedTime, so 2.25 means a quarter into the third pass.
AnimatorStateInfo Animator::InfoOf(int layer) const {
  AnimatorStateInfo info;
  const LayerRun& run = layers_[layer];
  if (run.state < 0) return info;
  const AnimatorState& s = bound_->layers()[layer].states[run.state];
  info.fullPathHash = s.fullPathHash;
  info.shortNameHash = s.shortNameHash;
  info.normalizedTime = run.time;
  info.length = s.length;
  info.loop = s.loop;
  info.speed = s.speed;
  info.speedMultiplier = s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.0f;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (!Bind() || layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  const LayerRun& run = layers_[layer];
  if (run.state < 0) {
    // Not evaluated yet: report the default state it is about to enter.
    AnimatorStateInfo info;
    const AnimatorState& s = bound_->layers()[layer].states[bound_->layers()[layer].defaultState];
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.shortNameHash;
    info.length = s.length;
    info.loop = s.loop;
    info.speed = s.speed;
    return info;
  }
  return InfoOf(layer);
}

// The view points into the graph's own text, so it is valid only as long as the graph is. Before
// the first evaluation it names the default state, in line with GetCurrentAnimatorStateInfo.
std::string_view Animator::GetCurrentStateName(int layer) const {
  if (!Bind() || layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  const AnimatorLayer& l = bound_->layers()[layer];
  const int s = layers_[layer].state >= 0 ? layers_[layer].state : l.defaultState;
  return l.states[s].name;
}

float Animator::StateSpeed(const AnimatorState& s) const {
  return s.speed * (s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.0f);
}

// The info is taken once before the loop, so all behaviours of the state see the same values even
// if one of them changes a parameter the speed depends on. The loop stops as soon as a behaviour
// destroys the animator.
void Animator::CallBehaviours(int layer, int state, int which) {
  auto& list = behaviours_[layer][state];
  if (list.empty()) return;
  const AnimatorStateInfo info = InfoOf(layer);
  for (size_t i = 0; i < list.size() && !destroyed(); ++i) {
    StateMachineBehaviour& b = *list[i];
    if (which == kEnter)
      b.OnStateEnter(*this, info, layer);
    else if (which == kUpdate)
      b.OnStateUpdate(*this, info, layer);
    else
      b.OnStateExit(*this, info, layer);
  }
}

// The new state and time are stored before the behaviours run, so what they query from
// OnStateEnter is already the state being entered.
void Animator::Enter(int layer, int state, float normalizedTime) {
  LayerRun& run = layers_[layer];
  run.state = state;
  run.time = normalizedTime;
  CallBehaviours(layer, state, kEnter);
}

// The layer still holds the old state here, so OnStateExit gets the info of the state being left.
// Does nothing for a layer that has not entered any state yet.
void Animator::Exit(int layer) {
  if (layers_[layer].state >= 0) CallBehaviours(layer, layers_[layer].state, kExit);
}

// Switches at once, without waiting for the next Evaluate and without using up triggers. Playing
// the current state leaves and enters it again, so it restarts. An unknown layer or state costs a
// trace line and changes nothing.
bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!Bind() || layer < 0 || layer >= static_cast<int>(layers_.size())) {
    Log::Trace("Animator.Play on '" + gameObject().name() + "': no such layer " + std::to_string(layer));
    return false;
  }
  const int s = bound_->FindState(layer, StringToHash(state));
  if (s < 0) {
    Log::Trace("Animator.Play on '" + gameObject().name() + "': no state '" + std::string(state) + "'");
    return false;
  }
  const AnimatorState& st = bound_->layers()[layer].states[s];
  // The same limits as in Evaluate: a start of 1.25 stays 1.25 for a looping state, a quarter into
  // its second pass, but becomes 1 for one that does not loop.
  const float t = st.loop ? std::max(normalizedTime, 0.0f) : Mathf::Clamp01(normalizedTime);
  Exit(layer);
  Enter(layer, s, t);
  return true;
}

// All conditions must hold. An empty list counts as holding, and then the exit time alone decides;
// FromJson refuses transitions that have neither.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = params_[c.parameter];
    const bool isInt = bound_->parameters()[c.parameter].type == AnimatorParameterType::Int;
    const float x = isInt ? static_cast<float>(v.i) : v.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = v.b; break;
      case AnimatorConditionMode::IfNot: ok = !v.b; break;
      case AnimatorConditionMode::Greater: ok = x > c.threshold; break;
      case AnimatorConditionMode::Less: ok = x < c.threshold; break;
      // The threshold is stored as a float, so it is rounded to the nearest whole number first:
      // 2.6 compares as 3.
      case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(std::lround(c.threshold)); break;
      case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(std::lround(c.threshold)); break;
    }
    if (!ok) return false;
  }
  return true;
}

// `before` and `now` are the layer's normalized times around this frame's step. Without an exit
// time there is nothing to wait for.
bool Animator::ExitTimeReached(const AnimatorTransition& t, const AnimatorState& from, float before,
                               float now) const {
  if (!t.hasExitTime) return true;
  if (from.loop && t.exitTime < 1) {
    // Checked once per loop, on the frame that passes the exit point of that loop.
    const float k = std::floor(now - t.exitTime);
    // k is the last loop whose exit point has been reached. With exitTime 0.75, a step from 1.7 to
    // 1.8 gives k = 1 and 1.75 > 1.7, so it passes; the next step from 1.8 to 1.9 gives 1.75
    // again, which is not above 1.8. If the conditions fail on the passing frame, the transition
    // waits for the next loop.
    return k >= 0 && k + t.exitTime > before;
  }
  // A clip that does not loop holds at 1, so a later exit time is taken as its end.
  return now >= (from.loop ? t.exitTime : std::min(t.exitTime, 1.0f));
}

// Advances every layer by one frame. Layers run in order and share the parameters, so what a
// behaviour or transition changes in one layer is seen by the layers after it in the same frame.
void Animator::Evaluate(float deltaTime) {
  if (!Bind() || destroyed()) return;
  evaluating_ = true;
  const auto& layers = bound_->layers();
  for (int l = 0; l < static_cast<int>(layers.size()) && !destroyed(); ++l) {
    const AnimatorLayer& layer = layers[l];
    // The first evaluation only enters the default state at time 0; time starts to move on the
    // next frame.
    if (layers_[l].state < 0) {
      Enter(l, layer.defaultState, 0);
      continue;
    }
    const int current = layers_[l].state;
    const AnimatorState& s = layer.states[current];
    const float before = layers_[l].time;
    // Times are fractions of the state's length: 0.1 seconds at speed 1 and state speed 2 over a
    // length of 0.5 advance it by 0.4. A negative speed runs it backwards, and the next line stops
    // it at 0.
    float now = before + deltaTime * speed * StateSpeed(s) / s.length;
    now = s.loop ? std::max(now, 0.0f) : Mathf::Clamp01(now);
    layers_[l].time = now;

    const AnimatorTransition* fire = nullptr;
    for (const AnimatorTransition& t : layer.anyTransitions)
      if ((t.to != current || t.canTransitionToSelf) && ConditionsHold(t) && ExitTimeReached(t, s, before, now)) {
        fire = &t;
        break;
      }
    if (!fire)
      for (const AnimatorTransition& t : layer.stateTransitions[current])
        if (ConditionsHold(t) && ExitTimeReached(t, s, before, now)) {
          fire = &t;
          break;
        }
    if (!fire) {
      // OnStateUpdate comes only on frames without a transition, and after the new time is stored.
      CallBehaviours(l, current, kUpdate);
      continue;
    }
    // The triggers a transition tests are used up by it, set ones elsewhere stay.
    for (const AnimatorCondition& c : fire->conditions)
      if (bound_->parameters()[c.parameter].type == AnimatorParameterType::Trigger)
        params_[c.parameter].b = false;
    Exit(l);
    // OnStateExit may have destroyed the animator, in which case the target state is not entered.
    if (!destroyed()) Enter(l, fire->to, fire->offset);
  }
  // From here on Bind may rebuild again, so a controller swapped by a behaviour is picked up by
  // the next call that binds.
  evaluating_ = false;
}

// ---- Registration ---------------------------------------------------------------------------

namespace {
// The data layer reads "controller" fields through this; it cannot name the graph type itself.
const bool g_graphReaderInstalled = [] {
  Resources::SetAnimationGraphReader(
      [](std::string_view text, const std::string& file, std::string& error) -> std::shared_ptr<const AnimationGraph> {
        return AnimationGraph::FromJson(text, file, error);
      });
  return true;
}();
}  // namespace

// Makes both fields settable from data under these names; "controller" goes through the graph
// reader installed above.
PT_COMPONENT(Animator) {
  t.field("controller", &Animator::controller);
  t.field("speed", &Animator::speed);
}

}  // namespace pt
