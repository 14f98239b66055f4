/*
 * Turns a JSON mapping into virtual axis and button writes on CrossInput. Loading checks the whole
 * text into temporary lists and swaps them in only when no entry failed. Device events are then
 * matched by lower-case name against those lists: drags go straight to CrossInput, while keys, pad
 * buttons and sticks pass through per-source bookkeeping. That shared record of who holds what
 * lets several sources drive one target, and its ids are built from list positions, so it has to
 * be emptied before the lists change.
 */
#include "platform/input_bindings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data.h"
#include "platform/input.h"
#include "platform/log.h"

namespace pt {

namespace {

using Json = nlohmann::ordered_json;

// Both tables stay lower case because LoadText and the event handlers lower-case a name before
// comparing it; the Is... functions themselves are case-sensitive.
constexpr const char* kPadAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr const char* kPadButtons[] = {"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                       "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
                                       "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char cast matters: std::tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Parses one section's entries; the first mistake stops with its JSON path.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}
  const std::string& error() const { return error_; }

  // Always returns false, so a check can record its reason and leave in one return statement.
  bool Fail(const std::string& path, const std::string& why) {
    error_ = file_ + ": " + path + ": " + why;
    return false;
  }

  // Refuses misspelt keys rather than ignoring them: "treshold" in the first stick entry is
  // reported at $.gamepadAxes[0].treshold.
  bool Keys(const Json& j, const std::string& path, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok |= it.key() == a;
      if (!ok) return Fail(path + "." + it.key(), "unknown key");
    }
    return true;
  }

  // A missing key succeeds and leaves out alone, so the defaults in Target survive. The finite
  // test runs on the float, so 1e39, fine as a double, is refused because it overflows to
  // infinity.
  bool Number(const Json& j, const char* key, const std::string& path, float& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number() || !std::isfinite(j[key].get<float>())) return Fail(path + "." + key, "must be a number");
    out = j[key].get<float>();
    return true;
  }

  // Refusing empty text lets Target treat an empty axis or button as "not given".
  bool Text(const Json& j, const char* key, const std::string& path, std::string& out, bool required) {
    if (!j.contains(key)) return required ? Fail(path, std::string("missing \"") + key + "\"") : true;
    if (!j[key].is_string() || j[key].get<std::string>().empty()) return Fail(path + "." + key, "must be a non-empty text");
    out = j[key].get<std::string>();
    return true;
  }

  // "axis" with "value" (held sources) or "scale" (analogue ones), or "button": exactly one.
  template <typename T>
  bool Target(const Json& e, const std::string& path, bool analogue, T& t) {
    if (!Text(e, "axis", path, t.axis, false) || !Text(e, "button", path, t.button, false)) return false;
    // Equal emptiness means both were given or neither was; each case is an error.
    if (t.axis.empty() == t.button.empty()) return Fail(path, "needs either \"axis\" or \"button\"");
    if (!t.button.empty() && (e.contains("value") || e.contains("scale")))
      return Fail(path, "a button takes no \"value\" or \"scale\"");
    const char* amount = analogue ? "scale" : "value";
    // The wrong amount word is refused, not ignored: a held key takes "value", a stick or drag
    // takes "scale". Either one lands in the same field, t.value.
    if (e.contains(analogue ? "value" : "scale")) return Fail(path, std::string("use \"") + amount + "\" here");
    return Number(e, amount, path, t.value);
  }

 private:
  std::string file_;
  std::string error_;
};

}  // namespace

bool InputBindings::IsGamepadAxisName(std::string_view name) {
  return std::any_of(std::begin(kPadAxes), std::end(kPadAxes), [&](const char* n) { return name == n; });
}

bool InputBindings::IsGamepadButtonName(std::string_view name) {
  return std::any_of(std::begin(kPadButtons), std::end(kPadButtons), [&](const char* n) { return name == n; });
}

bool InputBindings::Load(const std::string& file) {
  // Only the opened path is resolved; LoadText still gets the name as the caller wrote it for its
  // error lines.
  const std::string path = std::filesystem::path(file).is_absolute() ? file : Resources::ResolvePath(file);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("InputBindings: cannot read " + path + "; keeping the mappings there were");
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return LoadText(ss.str(), file);
}

bool InputBindings::LoadText(std::string_view text, const std::string& fileForErrors) {
  Reader r(fileForErrors);
  // The last two arguments turn exceptions off and comments on, so bad JSON comes back as a
  // discarded value, tested below.
  const Json doc = Json::parse(text.begin(), text.end(), nullptr, false, true);
  std::vector<Source> keys, drags, padAxes, padButtons;
  // Checks one list and appends its entries to out. An absent section is fine and leaves out
  // empty, so "{}" loads successfully and removes every mapping.
  auto section = [&](const char* name, std::vector<Source>& out, const char* sourceKey, bool analogue,
                     auto validName, const char* what) {
    if (!doc.contains(name)) return true;
    const Json& list = doc[name];
    const std::string base = std::string("$.") + name;
    if (!list.is_array()) return r.Fail(base, "must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& e = list[i];
      const std::string path = base + "[" + std::to_string(i) + "]";
      if (!e.is_object()) return r.Fail(path, "must be an object");
      // One allowed list serves all sections apart from the source key, so the finer limits on
      // deadZone and threshold follow below.
      if (!r.Keys(e, path, {sourceKey, "axis", "button", "value", "scale", "deadZone", "threshold"})) return false;
      Source s;
      if (!r.Text(e, sourceKey, path, s.name, true)) return false;
      s.name = Lower(s.name);
      if (!validName(s.name)) return r.Fail(path + "." + sourceKey, "\"" + s.name + "\" is not " + what);
      // Must come before the threshold check, which looks at whether a button was filled in.
      if (!r.Target(e, path, analogue, s.target)) return false;
      if (e.contains("deadZone") && std::string(name) != "gamepadAxes")
        return r.Fail(path + ".deadZone", "only gamepad axes have a dead zone");
      if (e.contains("threshold") && (std::string(name) != "gamepadAxes" || s.target.button.empty()))
        return r.Fail(path + ".threshold", "only a gamepad axis driving a button has a threshold");
      if (!r.Number(e, "deadZone", path, s.target.deadZone) || !r.Number(e, "threshold", path, s.target.threshold))
        return false;
      if (s.target.deadZone < 0 || s.target.deadZone >= 1) return r.Fail(path + ".deadZone", "must be within 0..1");
      out.push_back(std::move(s));
    }
    return true;
  };

  // Each step runs only while ok holds, so the first error is the one logged and doc is not
  // searched for sections until it is known to be an object.
  bool ok = !doc.is_discarded() || r.Fail("$", "not valid JSON");
  if (ok && !doc.is_object()) ok = r.Fail("$", "must be an object");
  if (ok) ok = r.Keys(doc, "$", {"keys", "pointerDrag", "gamepadAxes", "gamepadButtons"});
  ok = ok && section("keys", keys, "key", false, [](const std::string& n) { return Input::IsKeyName(n); }, "a key name");
  ok = ok && section("pointerDrag", drags, "drag", true, [](const std::string& n) { return n == "x" || n == "y"; },
                     "\"x\" or \"y\"");
  ok = ok && section("gamepadAxes", padAxes, "gamepadAxis", true, [](const std::string& n) { return IsGamepadAxisName(n); },
                     "a gamepad axis name");
  ok = ok && section("gamepadButtons", padButtons, "gamepadButton", false,
                     [](const std::string& n) { return IsGamepadButtonName(n); }, "a gamepad button name");
  if (!ok) {
    Log::Error("InputBindings: " + r.error() + "; keeping the mappings there were");
    return false;
  }
  // Release under the old lists first. Otherwise a held "key 0" would stay recorded, and the first
  // press of the new entry 0 would look like a repeat and be dropped.
  ReleaseAll();
  keys_ = std::move(keys);
  drags_ = std::move(drags);
  padAxes_ = std::move(padAxes);
  padButtons_ = std::move(padButtons);
  return true;
}

void InputBindings::OnKey(std::string_view key, bool down) {
  const std::string k = Lower(key);
  // No early exit: one key may appear in several entries, and the index gives each its own source
  // id. The prefix keeps key 0 apart from pad button 0.
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].name == k) Hold("key " + std::to_string(i), keys_[i].target, down);
}

void InputBindings::OnPointerDrag(float dx, float dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  // Drags are movement this frame, not a position: they add to the axis for one frame only.
  for (const Source& s : drags_)
    if (!s.target.axis.empty()) CrossInput::AddFrameAxis(s.target.axis, (s.name == "x" ? dx : dy) * s.target.value);
}

void InputBindings::OnGamepadAxis(std::string_view name, float value) {
  // A NaN would spread through the axis sum, so such readings are dropped and the last good one
  // stands.
  if (!std::isfinite(value)) return;
  const std::string n = Lower(name);
  for (size_t i = 0; i < padAxes_.size(); ++i) {
    const Source& s = padAxes_[i];
    if (s.name != n) continue;
    const std::string id = "pad axis " + std::to_string(i);
    const Target& t = s.target;
    if (!t.button.empty()) {
      // Strictly above: with threshold 0.5, a reading of 0.5 releases and 0.51 holds.
      Hold(id, t, value > t.threshold);
    } else {
      // Outside the dead zone the reading is not rescaled: with deadZone 0.15 and scale 1, 0.1
      // gives 0 and 0.2 gives 0.2.
      SetContribution(id, t.axis, std::fabs(value) < t.deadZone ? 0.0f : value * t.value);
    }
  }
}

void InputBindings::OnGamepadButton(std::string_view name, bool down) {
  const std::string n = Lower(name);
  for (size_t i = 0; i < padButtons_.size(); ++i)
    if (padButtons_[i].name == n) Hold("pad button " + std::to_string(i), padButtons_[i].target, down);
}

// Turns a down or up state into changes, for axis and button targets alike. An up from a source
// that isn't held is ignored too.
void InputBindings::Hold(const std::string& sourceId, const Target& t, bool down) {
  // Key repeat and a stick hovering over its threshold send the same state again: no change.
  if (down == (heldSources_.count(sourceId) > 0)) return;
  if (down) {
    heldSources_.insert(sourceId);
  } else {
    heldSources_.erase(sourceId);
  }
  if (!t.axis.empty()) {
    SetContribution(sourceId, t.axis, down ? t.value : 0.0f);
    return;
  }
  // Two sources on one button (space and the pad's A): it is up only when both let go.
  std::set<std::string>& holders = buttonHolders_[t.button];
  // Only the first holder and the last release reach CrossInput. Space down presses Jump, A down
  // adds a holder silently, space up leaves A holding, and A up releases Jump.
  const bool wasHeld = !holders.empty();
  if (down) {
    holders.insert(sourceId);
  } else {
    holders.erase(sourceId);
  }
  if (!wasHeld && !holders.empty()) CrossInput::SetButtonDown(t.button);
  if (wasHeld && holders.empty()) CrossInput::SetButtonUp(t.button);
}

// Replaces this source's share of the axis, then adds all shares up again, so no rounding error
// builds up over many stick events.
void InputBindings::SetContribution(const std::string& sourceId, const std::string& axis, float value) {
  auto& parts = axisParts_[axis];
  if (value == 0) {
    parts.erase(sourceId);
  } else {
    parts[sourceId] = value;
  }
  float sum = 0;
  for (const auto& [id, v] : parts) sum += v;
  // Shares are kept unclamped and only the total is limited. With "w" and "dpup" both giving 1,
  // the sum 2 becomes 1; letting go of "w" leaves 1, so nothing is written.
  sum = std::clamp(sum, -1.0f, 1.0f);
  auto w = written_.find(axis);
  const float before = w == written_.end() ? 0.0f : w->second;
  // An axis with no entry in written_ is written even when the sum is 0; after that only a change
  // gets through.
  if (w != written_.end() && before == sum) return;
  written_[axis] = sum;
  CrossInput::SetAxis(axis, sum);
}

// Works from the records, not the lists. Afterwards a key still physically down counts as
// released: its next down event is a fresh press, and its up event does nothing.
void InputBindings::ReleaseAll() {
  for (const auto& [button, holders] : buttonHolders_)
    if (!holders.empty()) CrossInput::SetButtonUp(button);
  // Axes last written as 0 are skipped, so a value another writer has put there stays.
  for (const auto& [axis, value] : written_)
    if (value != 0) CrossInput::SetAxis(axis, 0);
  buttonHolders_.clear();
  axisParts_.clear();
  written_.clear();
  heldSources_.clear();
}

}  // namespace pt
