#pragma once
// Desktop device mappings as data: which keys, mouse drags, gamepad sticks and gamepad buttons
// drive which of the touch-joystick library's virtual axes and buttons. The desktop backend
// hands its device events here; game code keeps reading only CrossInput.
//
//   InputBindings bindings;
//   bindings.Load("input/desktop.json");        // content/input/desktop.json
//   bindings.OnKey("w", true);                  // SDL key down/up, by input.h key name
//   bindings.OnPointerDrag(dx, dy);             // pixels moved while dragging, y up
//   bindings.OnGamepadAxis("leftx", 0.7f);      // SDL GameController axis name, -1..1
//   bindings.OnGamepadButton("a", true);        // SDL GameController button name
//
// Events may come at any time between frames; CrossInput queues presses for the next frame.
// Raw keys (the seat keys O and P, Input::GetKey) stay the backend's to feed through InputFeed.
//
// File format (comments allowed):
//   {"keys": [{"key": "w", "axis": "Vertical", "value": 1}, {"key": "space", "button": "Jump"}],
//    "pointerDrag": [{"drag": "x", "axis": "Mouse X", "scale": 0.1}],
//    "gamepadAxes": [{"gamepadAxis": "leftx", "axis": "Horizontal", "scale": 1, "deadZone": 0.15},
//                    {"gamepadAxis": "righttrigger", "button": "Sprint", "threshold": 0.5}],
//    "gamepadButtons": [{"gamepadButton": "a", "button": "Jump"},
//                       {"gamepadButton": "dpup", "axis": "Vertical", "value": 1}]}
// A virtual axis is the sum of what its held keys, buttons and sticks give, within -1..1; it is
// written only when that sum changes, so a touch stick or a script may drive the same axis.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pt {

class InputBindings {
 public:
  // Reads a mapping file (relative to the content folder, or absolute). On any mistake: an
  // error line naming the file, the entry and the reason, false, and the old mappings stay.
  bool Load(const std::string& file);
  bool LoadText(std::string_view json, const std::string& fileForErrors);
  // content/input/desktop.json
  bool LoadDefault() { return Load("input/desktop.json"); }

  void OnKey(std::string_view key, bool down);
  void OnPointerDrag(float dx, float dy);
  void OnGamepadAxis(std::string_view name, float value);
  void OnGamepadButton(std::string_view name, bool down);
  // Lets go of everything held (the window lost focus, the gamepad was unplugged).
  void ReleaseAll();

  size_t bindingCount() const { return keys_.size() + drags_.size() + padAxes_.size() + padButtons_.size(); }

  // The SDL GameController names a file may use.
  static bool IsGamepadAxisName(std::string_view name);
  static bool IsGamepadButtonName(std::string_view name);

 private:
  // What one source drives: an axis by a value (or a scale of its own value), or a button.
  struct Target {
    std::string axis;
    float value = 1;  // keys and buttons: the axis value while held; sticks and drags: the scale
    std::string button;
    float deadZone = 0;   // sticks: below this the stick reads 0
    float threshold = 0.5f;  // sticks driving a button: held above this
  };
  struct Source {
    std::string name;  // key, drag ("x"/"y"), gamepad axis or gamepad button
    Target target;
  };

  void Hold(const std::string& sourceId, const Target& t, bool down);
  void SetContribution(const std::string& sourceId, const std::string& axis, float value);

  std::vector<Source> keys_, drags_, padAxes_, padButtons_;
  // Run-time: each source's part of each axis, and the sources holding each button.
  std::map<std::string, std::map<std::string, float>, std::less<>> axisParts_;
  std::map<std::string, float, std::less<>> written_;
  std::map<std::string, std::set<std::string>, std::less<>> buttonHolders_;
  std::set<std::string> heldSources_;
};

}  // namespace pt
