/*
 * Turns raw device events into per-frame input state, and layers named virtual axes and buttons on
 * top. InputFeed calls only queue events; once a frame RunInputPhase ages the old state, applies
 * the queue in order, passes pointer events to EventSystem, then runs the key and axis mappings.
 * Input reads the resulting device state, CrossInput reads the virtual one. The on-screen stick,
 * pad and button receive pointer events and write to CrossInput. Both states are single app-wide
 * objects with no locking, so feeding and reading belong on one thread.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace pt {
namespace {

// ---- Key names --------------------------------------------------------------------------------

const std::unordered_set<std::string>& KeyNames() {
  // Built on the first call and then shared. All names are lower case, so look-ups must go through
  // Canonical first.
  static const std::unordered_set<std::string> names = [] {
    std::unordered_set<std::string> n;
    for (char c = 'a'; c <= 'z'; ++c) n.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) n.insert(std::string(1, c));
    for (const char* k : {"space", "return", "escape", "backspace", "tab", "delete", "insert", "home", "end",
                          "page up", "page down", "up", "down", "left", "right", "left shift", "right shift",
                          "left ctrl", "right ctrl", "left alt", "right alt", "-", "=", "[", "]", ";", "'", ",",
                          ".", "/", "\\", "`"})
      n.insert(k);
    for (int i = 1; i <= 12; ++i) n.insert("f" + std::to_string(i));
    for (int i = 0; i < 20; ++i) n.insert("joystick button " + std::to_string(i));
    return n;
  }();
  return names;
}

std::string Canonical(std::string_view name) {
  std::string s(name);
  // The cast matters: std::tolower is undefined for negative values, which a plain char above 127
  // may be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "Enter" is lowered to "enter" and then becomes "return", so either spelling reaches the same
  // entry.
  if (s == "enter") return "return";
  if (s == "esc") return "escape";
  return s;
}

// ---- Device state -----------------------------------------------------------------------------

struct KeyState {
  // `held` lasts from press to release, while `down` and `up` last one frame. A press and release
  // applied in the same frame leave both edges set and `held` false.
  bool held = false, down = false, up = false;
};

struct TouchRec {
  Touch touch;
  // Began doubles as "no end waiting" here.
  TouchPhase endNext = TouchPhase::Began;  // Ended/Canceled: began and ended in one frame
};

// One record serves all kinds: `name` is a key or platform axis, `x` also carries an axis value,
// `y` also carries scroll notches, and `id` is a mouse button or a finger.
struct Queued {
  enum class Kind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Scroll, TouchBegin, TouchMove, TouchEnd,
                    TouchCancel, Axis, ReleaseAll };
  Kind kind;
  std::string name;
  float x = 0, y = 0;
  int id = 0;
};

struct DeviceState {
  std::vector<Queued> queue;
  std::unordered_map<std::string, KeyState> keys;
  Vector2 mouse, mouseDelta, scroll;
  KeyState mouseButtons[3];
  std::vector<TouchRec> touches;
  std::unordered_map<std::string, float> platformAxes;
  // Canonical names already reported as unknown, so a query repeated each frame logs one error,
  // not one per frame.
  std::unordered_set<std::string> warned;
};

DeviceState& D() {
  static DeviceState d;
  return d;
}

// True while the frame's input phase runs: presses then belong to this frame.
bool g_inputPhase = false;

const KeyState* FindKey(std::string_view name) {
  const std::string key = Canonical(name);
  auto it = D().keys.find(key);
  // A key gets an entry with its first event; until then a valid name yields null, which callers
  // read as not pressed.
  if (it != D().keys.end()) return &it->second;
  if (!KeyNames().count(key) && D().warned.insert(key).second)
    Log::Error("Input: unknown key name '" + std::string(name) + "' (see input.h for the names)");
  return nullptr;
}

bool MouseIndexOk(int button) {
  // Must pass before mouseButtons is indexed, since that array has exactly three entries.
  if (button >= 0 && button < 3) return true;
  Log::Error("Input: mouse button " + std::to_string(button) + " is not 0, 1 or 2");
  return false;
}

TouchRec* LiveTouch(int id) {
  // Skips touches that have ended or have an end waiting, so a finger id used again finds its new
  // touch and not the finished one. The pointer is good only until `touches` next grows or
  // shrinks.
  for (TouchRec& r : D().touches)
    if (r.touch.fingerId == id && r.touch.phase != TouchPhase::Ended && r.touch.phase != TouchPhase::Canceled &&
        r.endNext == TouchPhase::Began)
      return &r;
  return nullptr;
}

// Buttons 0, 1 and 2 become -1, -2 and -3, which cannot clash with finger ids because TouchBegin
// refuses negative ones.
int MousePointerId(int button) { return -1 - button; }

// ---- Virtual controls ---------------------------------------------------------------------------

struct VAxis {
  float value = 0;         // SetAxis
  float frame = 0;         // AddFrameAxis, this frame
  float pendingFrame = 0;  // AddFrameAxis after this frame's input phase
  float device = 0;        // mappings, this frame
};

struct VButton {
  // `held` changes at once, but an edge set outside the input phase waits in a pending flag until
  // the next RollOver.
  bool held = false, down = false, up = false, pendingDown = false, pendingUp = false;
};

struct VirtualState {
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, VAxis, std::less<>> axes;
  std::map<std::string, VButton, std::less<>> buttons;
  // A list, not a map: one key may drive several buttons, and several keys one button.
  std::vector<std::pair<std::string, std::string>> keyMaps;  // key -> button
  struct AxisMap {
    std::string platform, axis;
    float scale;
  };
  std::vector<AxisMap> axisMaps;
};

VirtualState& V() {
  static VirtualState v;
  return v;
}

VAxis& AxisNamed(std::string_view name) {
  // Creates the axis on first use, which is what makes AxisExists true. The reference survives
  // later insertions, as std::map does not move its entries.
  auto it = V().axes.find(name);
  if (it == V().axes.end()) it = V().axes.emplace(std::string(name), VAxis{}).first;
  return it->second;
}

VButton& ButtonNamed(std::string_view name) {
  auto it = V().buttons.find(name);
  if (it == V().buttons.end()) it = V().buttons.emplace(std::string(name), VButton{}).first;
  return it->second;
}

void Enqueue(Queued q) { D().queue.push_back(std::move(q)); }

// ---- The input phase ----------------------------------------------------------------------------

void RollOver() {
  DeviceState& d = D();
  for (auto& [name, k] : d.keys) k.down = k.up = false;
  for (KeyState& b : d.mouseButtons) b.down = b.up = false;
  d.mouseDelta = d.scroll = {};
  // Finished touches go before waiting ends are promoted below. A tap that begins and ends in
  // frame 5 thus reads Began in frame 5, Ended in frame 6 and is gone in frame 7; in the other
  // order Ended would never be seen.
  std::erase_if(d.touches, [](const TouchRec& r) {
    return r.touch.phase == TouchPhase::Ended || r.touch.phase == TouchPhase::Canceled;
  });
  for (TouchRec& r : d.touches) {
    r.touch.deltaPosition = {};
    if (r.endNext != TouchPhase::Began) {
      r.touch.phase = r.endNext;
      r.endNext = TouchPhase::Began;
    } else {
      // Provisional: a move applied later in this phase turns it into Moved.
      r.touch.phase = TouchPhase::Stationary;
    }
  }
  for (auto& [name, b] : V().buttons) {
    // Edges set since the last phase become visible now, for one frame.
    b.down = b.pendingDown;
    b.up = b.pendingUp;
    b.pendingDown = b.pendingUp = false;
  }
  for (auto& [name, a] : V().axes) {
    // Deltas gathered between phases count for this frame; `value` is left alone because it lasts
    // until set again.
    a.frame = a.pendingFrame;
    a.pendingFrame = 0;
    a.device = 0;
  }
}

void MoveMouse(Vector2 p) {
  // Deltas add up over a frame: moves from x 10 to 14 and then to 20 give 4 + 6 = 10. The delta
  // must be taken before the old position is overwritten.
  D().mouseDelta = D().mouseDelta + (p - D().mouse);
  D().mouse = p;
}

void EndTouch(int id, Vector2 p, TouchPhase how) {
  TouchRec* r = LiveTouch(id);
  if (!r) return;
  r->touch.deltaPosition = r->touch.deltaPosition + (p - r->touch.position);
  r->touch.position = p;
  if (r->touch.phase == TouchPhase::Began)
    r->endNext = how;  // let Began be seen for a whole frame first
  else
    r->touch.phase = how;
}

void Apply(const Queued& q) {
  DeviceState& d = D();
  const Vector2 p{q.x, q.y};
  switch (q.kind) {
    case Queued::Kind::KeyDown:
    case Queued::Kind::KeyUp: {
      const std::string key = Canonical(q.name);
      // Unknown names stop here, so `keys` holds known names only. The `warned` set is shared with
      // FindKey, so one name is reported once whichever side meets it first.
      if (!KeyNames().count(key)) {
        if (d.warned.insert(key).second) Log::Error("Input: unknown key name '" + q.name + "' (see input.h for the names)");
        return;
      }
      KeyState& k = d.keys[key];
      if (q.kind == Queued::Kind::KeyDown && !k.held) k.held = k.down = true;  // repeats are not presses
      // A release without a press gives no `up` edge. `down` is left set, so a quick tap still
      // counts as a press this frame.
      if (q.kind == Queued::Kind::KeyUp && k.held) {
        k.held = false;
        k.up = true;
      }
      return;
    }
    case Queued::Kind::PointerDown: {
      // The position is updated even when the press itself is ignored as a repeat.
      MoveMouse(p);
      // The index was checked before the event was queued.
      KeyState& b = d.mouseButtons[q.id];
      if (b.held) return;
      // State is set before EventSystem is told, so code reached from that call already reads the
      // button as pressed.
      b.held = b.down = true;
      EventSystem::PointerDown(p, MousePointerId(q.id), static_cast<PointerButton>(q.id));
      return;
    }
    case Queued::Kind::PointerMove:
      // Each held button is a pointer of its own, so a drag with two buttons down is reported
      // twice.
      MoveMouse(p);
      for (int i = 0; i < 3; ++i)
        if (d.mouseButtons[i].held) EventSystem::PointerMove(p, MousePointerId(i));
      return;
    case Queued::Kind::PointerUp: {
      MoveMouse(p);
      KeyState& b = d.mouseButtons[q.id];
      if (!b.held) return;
      b.held = false;
      b.up = true;
      EventSystem::PointerUp(p, MousePointerId(q.id));
      return;
    }
    case Queued::Kind::Scroll:
      d.scroll.y += q.y;
      return;
    case Queued::Kind::TouchBegin: {
      if (LiveTouch(q.id)) {
        Log::Trace("touch " + std::to_string(q.id) + " began again without ending; the old one is cancelled");
        // EventSystem must drop the old pointer before the same id goes down again, or one id
        // would stand for two presses.
        EndTouch(q.id, p, TouchPhase::Canceled);
        EventSystem::PointerCancel(q.id);
        // The replaced touch is removed outright, so its Canceled phase never shows in GetTouch.
        std::erase_if(d.touches, [&q](const TouchRec& r) { return r.touch.fingerId == q.id; });
      }
      TouchRec r;
      r.touch.fingerId = q.id;
      r.touch.position = p;
      r.touch.phase = TouchPhase::Began;
      // Decided once, where the finger lands; later moves do not change it.
      r.touch.overUI = EventSystem::IsPointerOverUI(p);
      d.touches.push_back(r);
      EventSystem::PointerDown(p, q.id, PointerButton::Left);
      return;
    }
    case Queued::Kind::TouchMove: {
      TouchRec* r = LiveTouch(q.id);
      if (!r) return;
      r->touch.deltaPosition = r->touch.deltaPosition + (p - r->touch.position);
      r->touch.position = p;
      // A touch that moves in its first frame keeps Began, so the start is not hidden.
      if (r->touch.phase != TouchPhase::Began) r->touch.phase = TouchPhase::Moved;
      EventSystem::PointerMove(p, q.id);
      return;
    }
    case Queued::Kind::TouchEnd:
      if (!LiveTouch(q.id)) return;
      // EventSystem hears of the release in this frame, even when the touch itself shows Ended
      // only in the next.
      EndTouch(q.id, p, TouchPhase::Ended);
      EventSystem::PointerUp(p, q.id);
      return;
    case Queued::Kind::TouchCancel: {
      TouchRec* r = LiveTouch(q.id);
      if (!r) return;
      // A cancel carries no position of its own (it is queued as 0, 0), so the last known one is
      // used and the delta does not jump.
      EndTouch(q.id, r->touch.position, TouchPhase::Canceled);
      EventSystem::PointerCancel(q.id);
      return;
    }
    case Queued::Kind::Axis:
      // Stays in force until the next value arrives or ReleaseAll zeroes it.
      d.platformAxes[q.name] = q.x;
      return;
    case Queued::Kind::ReleaseAll: {
      for (auto& [name, k] : d.keys)
        if (k.held) {
          k.held = false;
          k.up = true;
        }
      for (int i = 0; i < 3; ++i)
        if (d.mouseButtons[i].held) {
          d.mouseButtons[i].held = false;
          d.mouseButtons[i].up = true;
          // Cancelled, not released: the user did not let go over anything.
          EventSystem::PointerCancel(MousePointerId(i));
        }
      // Ids are copied first and each touch looked up again, so no iterator into `touches` is held
      // while EventSystem runs. An id listed twice is harmless, as its second look-up finds
      // nothing live.
      std::vector<int> ids;
      for (const TouchRec& r : d.touches) ids.push_back(r.touch.fingerId);
      for (int id : ids)
        if (TouchRec* r = LiveTouch(id)) {
          EndTouch(id, r->touch.position, TouchPhase::Canceled);
          EventSystem::PointerCancel(id);
        }
      for (auto& [name, a] : d.platformAxes) a = 0;
      return;
    }
  }
}

void ApplyMappings() {
  for (const auto& [key, button] : V().keyMaps) {
    // Down comes before up, so a key pressed and released within one frame gives the button both
    // edges and leaves it not held.
    if (Input::GetKeyDown(key)) CrossInput::SetButtonDown(button);
    if (Input::GetKeyUp(key)) CrossInput::SetButtonUp(button);
  }
  // RollOver zeroed `device`, so it is rebuilt every frame. Several mappings onto one axis add up:
  // readings of 1 and 0.5 at scale 2 give 3.
  for (const auto& m : V().axisMaps) AxisNamed(m.axis).device += Input::GetAxis(m.platform) * m.scale;
}

class InputSystem : public FrameSystem {
 public:
  void BeginFrame() override { InputFeed::RunInputPhase(); }
};

InputSystem g_inputSystem;
// Devices, virtual controls and UI pointers are app-wide: an app restart starts them afresh.
const bool g_inputSystemAdded = [] {
  // g_inputSystem is declared first, and statics within one file are built in order, so the
  // pointer registered here refers to a finished object.
  Scene::AddSystem(&g_inputSystem);
  Runtime::OnRestart(&InputFeed::Reset);
  return true;
}();

float KeyAxis(const char* negA, const char* negB, const char* posA, const char* posB) {
  auto held = [](const char* k) {
    auto it = D().keys.find(k);
    return it != D().keys.end() && it->second.held;
  };
  // Each side counts once: "a" and "left" together give -1, not -2, and opposite keys cancel to 0.
  return (held(posA) || held(posB) ? 1.0f : 0.0f) - (held(negA) || held(negB) ? 1.0f : 0.0f);
}

float PlatformAxis(std::string_view name) {
  // An axis that was never fed reads 0 and logs nothing.
  auto it = D().platformAxes.find(std::string(name));
  return it == D().platformAxes.end() ? 0.0f : it->second;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Input

bool Input::GetKey(std::string_view name) {
  const KeyState* k = FindKey(name);
  return k && k->held;
}

bool Input::GetKeyDown(std::string_view name) {
  const KeyState* k = FindKey(name);
  return k && k->down;
}

bool Input::GetKeyUp(std::string_view name) {
  const KeyState* k = FindKey(name);
  return k && k->up;
}

std::string Input::KeyName(KeyCode code) {
  // Letter and digit codes equal their character values. The ranges below count from their first
  // code: F5 is 4 past F1, so it becomes "f5".
  const int c = static_cast<int>(code);
  if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c));
  if (c >= '0' && c <= '9') return std::string(1, static_cast<char>(c));
  if (c >= static_cast<int>(KeyCode::F1) && c <= static_cast<int>(KeyCode::F12))
    return "f" + std::to_string(c - static_cast<int>(KeyCode::F1) + 1);
  if (c >= static_cast<int>(KeyCode::JoystickButton0) && c < static_cast<int>(KeyCode::JoystickButton0) + 20)
    return "joystick button " + std::to_string(c - static_cast<int>(KeyCode::JoystickButton0));
  switch (code) {
    case KeyCode::Backspace: return "backspace";
    case KeyCode::Tab: return "tab";
    case KeyCode::Return: return "return";
    case KeyCode::Escape: return "escape";
    case KeyCode::Space: return "space";
    case KeyCode::Delete: return "delete";
    case KeyCode::UpArrow: return "up";
    case KeyCode::DownArrow: return "down";
    case KeyCode::RightArrow: return "right";
    case KeyCode::LeftArrow: return "left";
    case KeyCode::Insert: return "insert";
    case KeyCode::Home: return "home";
    case KeyCode::End: return "end";
    case KeyCode::PageUp: return "page up";
    case KeyCode::PageDown: return "page down";
    case KeyCode::RightShift: return "right shift";
    case KeyCode::LeftShift: return "left shift";
    case KeyCode::RightControl: return "right ctrl";
    case KeyCode::LeftControl: return "left ctrl";
    case KeyCode::RightAlt: return "right alt";
    case KeyCode::LeftAlt: return "left alt";
    default: return "";
  }
}

bool Input::GetKey(KeyCode code) {
  // A code without a name gives "", which is answered with false here; passed on, it would be
  // logged as an unknown key.
  const std::string n = KeyName(code);
  return !n.empty() && GetKey(n);
}

bool Input::GetKeyDown(KeyCode code) {
  const std::string n = KeyName(code);
  return !n.empty() && GetKeyDown(n);
}

bool Input::GetKeyUp(KeyCode code) {
  const std::string n = KeyName(code);
  return !n.empty() && GetKeyUp(n);
}

bool Input::IsKeyName(std::string_view name) { return KeyNames().count(Canonical(name)) > 0; }

bool Input::anyKey() {
  // Covers keyboard, joystick buttons and mouse buttons, but not touches.
  for (const auto& [name, k] : D().keys)
    if (k.held) return true;
  for (const KeyState& b : D().mouseButtons)
    if (b.held) return true;
  return false;
}

bool Input::anyKeyDown() {
  for (const auto& [name, k] : D().keys)
    if (k.down) return true;
  for (const KeyState& b : D().mouseButtons)
    if (b.down) return true;
  return false;
}

Vector3 Input::mousePosition() { return {D().mouse.x, D().mouse.y, 0}; }
Vector2 Input::mouseScrollDelta() { return D().scroll; }

bool Input::GetMouseButton(int button) { return MouseIndexOk(button) && D().mouseButtons[button].held; }
bool Input::GetMouseButtonDown(int button) { return MouseIndexOk(button) && D().mouseButtons[button].down; }
bool Input::GetMouseButtonUp(int button) { return MouseIndexOk(button) && D().mouseButtons[button].up; }

// Includes touches in their final Ended or Canceled frame, so loops over GetTouch see the end.
int Input::touchCount() { return static_cast<int>(D().touches.size()); }

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) {
    Log::Error("Input::GetTouch(" + std::to_string(index) + "): there are " + std::to_string(touchCount()) +
               " touches");
    return {};
  }
  return D().touches[static_cast<size_t>(index)].touch;
}

float Input::GetAxis(std::string_view name) {
  // Clamped because both sources may push the same way: "d" held (1) plus a stick at 0.5 makes
  // 1.5, read as 1.
  if (name == "Horizontal") return Mathf::Clamp(KeyAxis("a", "left", "d", "right") + PlatformAxis(name), -1.0f, 1.0f);
  if (name == "Vertical") return Mathf::Clamp(KeyAxis("s", "down", "w", "up") + PlatformAxis(name), -1.0f, 1.0f);
  // A move of 20 pixels reads as 2. The mouse axes are not clamped, so fast moves keep their size.
  if (name == "Mouse X") return D().mouseDelta.x * 0.1f + PlatformAxis(name);
  if (name == "Mouse Y") return D().mouseDelta.y * 0.1f + PlatformAxis(name);
  if (name == "Mouse ScrollWheel") return D().scroll.y * 0.1f + PlatformAxis(name);
  return PlatformAxis(name);
}

// ---------------------------------------------------------------------------------------------
// InputFeed

void InputFeed::KeyDown(std::string_view name) { Enqueue({Queued::Kind::KeyDown, std::string(name)}); }
void InputFeed::KeyUp(std::string_view name) { Enqueue({Queued::Kind::KeyUp, std::string(name)}); }

void InputFeed::PointerDown(float x, float y, int button) {
  // Refused before queuing, because Apply indexes the button array without checking again.
  if (MouseIndexOk(button)) Enqueue({Queued::Kind::PointerDown, {}, x, y, button});
}

void InputFeed::PointerMove(float x, float y) { Enqueue({Queued::Kind::PointerMove, {}, x, y}); }

void InputFeed::PointerUp(float x, float y, int button) {
  if (MouseIndexOk(button)) Enqueue({Queued::Kind::PointerUp, {}, x, y, button});
}

void InputFeed::Scroll(float notches) { Enqueue({Queued::Kind::Scroll, {}, 0, notches}); }

void InputFeed::TouchBegin(int fingerId, float x, float y) {
  // Only the start needs this check: later events for an id with no live touch are ignored by
  // Apply.
  if (fingerId < 0) {
    Log::Error("InputFeed::TouchBegin: finger id " + std::to_string(fingerId) + " is negative (those are the mouse's)");
    return;
  }
  Enqueue({Queued::Kind::TouchBegin, {}, x, y, fingerId});
}

void InputFeed::TouchMove(int fingerId, float x, float y) { Enqueue({Queued::Kind::TouchMove, {}, x, y, fingerId}); }
void InputFeed::TouchEnd(int fingerId, float x, float y) { Enqueue({Queued::Kind::TouchEnd, {}, x, y, fingerId}); }
void InputFeed::TouchCancel(int fingerId) { Enqueue({Queued::Kind::TouchCancel, {}, 0, 0, fingerId}); }

void InputFeed::SetPlatformAxis(std::string_view name, float value) {
  // Infinity is refused along with NaN; the axis keeps its previous value.
  if (!std::isfinite(value)) {
    Log::Error("InputFeed::SetPlatformAxis: '" + std::string(name) + "' given a value that is not a number");
    return;
  }
  Enqueue({Queued::Kind::Axis, std::string(name), value});
}

// Queued like the rest, so events fed before it are applied first and those fed after it start
// from a released state.
void InputFeed::ReleaseAll() { Enqueue({Queued::Kind::ReleaseAll, {}}); }

// Forgets everything at once, without `up` edges or Ended touches. Key and axis mappings survive,
// since CrossInput::Reset leaves them alone.
void InputFeed::Reset() {
  DeviceState& d = D();
  d.queue.clear();
  d.keys.clear();
  d.mouse = d.mouseDelta = d.scroll = {};
  for (KeyState& b : d.mouseButtons) b = {};
  d.touches.clear();
  d.platformAxes.clear();
  d.warned.clear();
  CrossInput::Reset();
  EventSystem::Reset();
  g_inputPhase = false;
}

void InputFeed::RunInputPhase() {
  g_inputPhase = true;
  // Must come before the queue is applied; afterwards it would wipe the presses of the very frame
  // they belong to.
  RollOver();
  // Events fed by the callbacks below wait for the next frame.
  std::vector<Queued> batch;
  // The swap empties the shared queue, so the loop below does not walk a vector that a callback
  // may grow.
  batch.swap(D().queue);
  for (const Queued& q : batch) Apply(q);
  // Needs this frame's key edges in place and the phase flag still set, so mapped buttons get
  // their edges now and not a frame later.
  ApplyMappings();
  g_inputPhase = false;
}

// ---------------------------------------------------------------------------------------------
// CrossInput

float CrossInput::GetAxis(std::string_view name) {
  auto it = V().axes.find(name);
  if (it == V().axes.end()) return 0;
  // The three sources simply add up, without a clamp: a value of 0.5, a frame delta of 0.2 and a
  // mapped 1 read as 1.7.
  return it->second.value + it->second.frame + it->second.device;
}

bool CrossInput::GetButton(std::string_view name) {
  auto it = V().buttons.find(name);
  return it != V().buttons.end() && it->second.held;
}

bool CrossInput::GetButtonDown(std::string_view name) {
  auto it = V().buttons.find(name);
  return it != V().buttons.end() && it->second.down;
}

bool CrossInput::GetButtonUp(std::string_view name) {
  auto it = V().buttons.find(name);
  return it != V().buttons.end() && it->second.up;
}

// True once a setter or a mapping has touched the name; reading it does not create it.
bool CrossInput::AxisExists(std::string_view name) { return V().axes.find(name) != V().axes.end(); }
bool CrossInput::ButtonExists(std::string_view name) { return V().buttons.find(name) != V().buttons.end(); }

void CrossInput::SetAxis(std::string_view name, float value) {
  if (!std::isfinite(value)) {
    Log::Error("CrossInput::SetAxis: '" + std::string(name) + "' given a value that is not a number; set to 0");
    value = 0;
  }
  AxisNamed(name).value = value;
}

// Clears the lasting value only; frame deltas and mapped input still count.
void CrossInput::SetAxisZero(std::string_view name) { AxisNamed(name).value = 0; }

void CrossInput::AddFrameAxis(std::string_view name, float delta) {
  if (!std::isfinite(delta)) return;
  // During the input phase the delta counts at once. Outside it, the delta waits for the next
  // frame, so every reader in that frame sees it and not only those that run later in this one.
  VAxis& a = AxisNamed(name);
  (g_inputPhase ? a.frame : a.pendingFrame) += delta;
}

void CrossInput::SetButtonDown(std::string_view name) {
  VButton& b = ButtonNamed(name);
  // Takes effect at once, while the `down` edge may wait for the next phase, so `held` can be true
  // a frame before `down`.
  b.held = true;
  (g_inputPhase ? b.down : b.pendingDown) = true;
}

void CrossInput::SetButtonUp(std::string_view name) {
  VButton& b = ButtonNamed(name);
  b.held = false;
  (g_inputPhase ? b.up : b.pendingUp) = true;
}

void CrossInput::MapKey(std::string_view key, std::string_view button) {
  if (!Input::IsKeyName(key)) {
    Log::Error("CrossInput::MapKey: unknown key name '" + std::string(key) + "'");
    return;
  }
  // Stored in canonical form, so "Enter" and "return" make the same mapping.
  V().keyMaps.emplace_back(Canonical(key), std::string(button));
}

void CrossInput::MapAxis(std::string_view platformAxis, std::string_view axis, float scale) {
  // The platform axis name is not checked; until a value is fed for an unfamiliar name, the
  // mapping adds 0.
  V().axisMaps.push_back({std::string(platformAxis), std::string(axis), scale});
}

void CrossInput::ClearMappings() {
  V().keyMaps.clear();
  V().axisMaps.clear();
}

void CrossInput::Reset() {
  // Axes and buttons cease to exist until next used; a mapped one comes back when its mapping next
  // writes to it.
  V().axes.clear();
  V().buttons.clear();
}

// ---------------------------------------------------------------------------------------------
// On-screen controls

namespace {

// Screen pixels per canvas unit at this object.
float PixelsPerUnit(const Component& c) {
  const float s = std::fabs(c.transform().lossyScale().x);
  // Mirrored objects have a negative scale, hence the absolute value. A scale near zero falls back
  // to 1, which keeps TouchPad's division finite.
  return s > 1e-6f ? s : 1.0f;
}

}  // namespace

void TouchStick::OnPointerDown(PointerEventData& e) {
  if (active_) return;  // one finger steers
  active_ = true;
  pointer_ = e.pointerId;
  // The rest position is taken once, at the first press, before MoveTo shifts the knob. Reading it
  // again later could take a displaced knob for the centre.
  if (knob && !knobHome_) {
    knobStart_ = knob->anchoredPosition;
    knobHome_ = true;
  }
  MoveTo(e.position);
}

void TouchStick::OnDrag(PointerEventData& e) {
  if (active_ && e.pointerId == pointer_) MoveTo(e.position);
}

void TouchStick::OnPointerUp(PointerEventData& e) {
  if (active_ && e.pointerId == pointer_) Release();
}

void TouchStick::OnDisable() {
  // SetAxis values last until changed, so a stick disabled while held would otherwise keep
  // steering.
  if (active_) Release();
}

void TouchStick::MoveTo(Vector2 screen) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const float range = movementRange * PixelsPerUnit(*this);
  // Written this way round so that NaN is rejected along with zero and negative ranges.
  if (!(range > 0)) return;
  // With movementRange 50 and a scale of 2 the range is 100 pixels: a finger at offset (60, 80)
  // gives (0.6, 0.8), and the knob moves by (30, 40) canvas units.
  Vector2 v = (screen - rt->screenRect().center()) / range;
  // Limited to the unit circle before an axis is dropped, so with OnlyHorizontal an offset of (2,
  // 2) gives x of about 0.71, not 1.
  if (v.sqrMagnitude() > 1) v = v.normalized();
  if (axesToUse == AxisOption::OnlyVertical) v.x = 0;
  if (axesToUse == AxisOption::OnlyHorizontal) v.y = 0;
  value_ = v;
  // An axis this stick does not use is left untouched, so another control can drive it.
  if (axesToUse != AxisOption::OnlyVertical) CrossInput::SetAxis(horizontalAxisName, v.x);
  if (axesToUse != AxisOption::OnlyHorizontal) CrossInput::SetAxis(verticalAxisName, v.y);
  if (knob) knob->anchoredPosition = knobStart_ + v * movementRange;
}

void TouchStick::Release() {
  active_ = false;
  value_ = {};
  if (axesToUse != AxisOption::OnlyVertical) CrossInput::SetAxisZero(horizontalAxisName);
  if (axesToUse != AxisOption::OnlyHorizontal) CrossInput::SetAxisZero(verticalAxisName);
  // Without a recorded rest position the knob stays where it is.
  if (knob && knobHome_) knob->anchoredPosition = knobStart_;
}

void TouchPad::OnPointerDown(PointerEventData& e) {
  if (active_) return;
  active_ = true;
  pointer_ = e.pointerId;
}

void TouchPad::OnDrag(PointerEventData& e) {
  if (!active_ || e.pointerId != pointer_) return;
  // Pixels become canvas units, so a swipe feels the same at any canvas scale: 30 pixels at scale
  // 2 and sensitivity 0.5 add 7.5.
  const Vector2 d = e.delta / PixelsPerUnit(*this) * sensitivity;
  // Frame deltas fade by themselves, so a resting finger gives 0 and lifting it needs no reset.
  CrossInput::AddFrameAxis(horizontalAxisName, d.x);
  CrossInput::AddFrameAxis(verticalAxisName, d.y);
}

void TouchPad::OnPointerUp(PointerEventData& e) {
  if (e.pointerId == pointer_) active_ = false;
}

void TouchButton::OnPointerDown(PointerEventData&) {
  // Counts fingers so that a second one causes no second press; the button stays held until the
  // last finger lifts.
  if (fingers_++ == 0) CrossInput::SetButtonDown(buttonName);
}

void TouchButton::OnPointerUp(PointerEventData&) {
  // The check for more than zero covers a finger that lifts after OnDisable has already cleared
  // the count.
  if (fingers_ > 0 && --fingers_ == 0) CrossInput::SetButtonUp(buttonName);
}

void TouchButton::OnDisable() {
  // With no finger down there is nothing to release, and a stray `up` edge would be read as a real
  // one.
  if (fingers_ == 0) return;
  fingers_ = 0;
  CrossInput::SetButtonUp(buttonName);
}

PT_ENUM(TouchStick::AxisOption, "TouchStick.AxisOption",
        {{"Both", TouchStick::AxisOption::Both},
         {"OnlyHorizontal", TouchStick::AxisOption::OnlyHorizontal},
         {"OnlyVertical", TouchStick::AxisOption::OnlyVertical}});

// Only the settings are listed; the state of a press, such as `active_` and `knobStart_`, is left
// out.
PT_COMPONENT(TouchStick) {
  t.field("movementRange", &TouchStick::movementRange);
  t.field("axesToUse", &TouchStick::axesToUse);
  t.field("horizontalAxisName", &TouchStick::horizontalAxisName);
  t.field("verticalAxisName", &TouchStick::verticalAxisName);
  t.field("knob", &TouchStick::knob);
}

PT_COMPONENT(TouchPad) {
  t.field("sensitivity", &TouchPad::sensitivity);
  t.field("horizontalAxisName", &TouchPad::horizontalAxisName);
  t.field("verticalAxisName", &TouchPad::verticalAxisName);
}

PT_COMPONENT(TouchButton) {
  t.field("buttonName", &TouchButton::buttonName);
}

}  // namespace pt
