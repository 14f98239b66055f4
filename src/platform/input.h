#pragma once
// Input: the platform's own devices (keys, mouse, touches, axes), the touch-joystick library
// (named virtual axes and buttons) and its on-screen controls.
//
// Backends and scripts feed device events through InputFeed at any time; they are queued and
// applied at the next frame's input phase, in order, so "went down this frame" covers exactly one
// frame. Pointer and touch events then reach the UI's EventSystem first, before game code runs.
// Screen points are pixels with the origin at the BOTTOM-LEFT (see ui.h).
//
// Key names (lower case; GetKey and the feed accept any case):
//   "a".."z", "0".."9", "space", "return" ("enter"), "escape", "backspace", "tab", "delete",
//   "insert", "home", "end", "page up", "page down", "up", "down", "left", "right",
//   "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
//   "f1".."f12", "-", "=", "[", "]", ";", "'", ",", ".", "/", "\\", "`",
//   "joystick button 0".."joystick button 19" (gamepad buttons as the backend maps them).
// An unknown name is an error line (once per name) and reads as not pressed.
//
// Platform axes: "Horizontal" (a/d, left/right), "Vertical" (s/w, down/up), each -1..1 without
// smoothing, plus whatever SetPlatformAxis gave them (a gamepad stick); "Mouse X" / "Mouse Y"
// (mouse movement this frame, 0.1 per pixel); "Mouse ScrollWheel" (wheel notches this frame x 0.1).
// Any other name reads what SetPlatformAxis set, else 0.
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

// Unity's numbering, for code that names keys by code ("key code 111" is O).
enum class KeyCode : int {
  None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  UpArrow = 273, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
  JoystickButton0 = 330,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  Vector2 position;       // pixels, bottom-left origin
  Vector2 deltaPosition;  // this frame
  TouchPhase phase = TouchPhase::Began;
  bool overUI = false;    // it began on a UI raycast target (the UI took it)
};

class Input {
 public:
  static bool GetKey(std::string_view name);      // held
  static bool GetKeyDown(std::string_view name);  // went down this frame
  static bool GetKeyUp(std::string_view name);    // went up this frame
  static bool GetKey(KeyCode code);
  static bool GetKeyDown(KeyCode code);
  static bool GetKeyUp(KeyCode code);
  static bool anyKey();
  static bool anyKeyDown();
  // The canonical name of a key ("left shift"), empty when it has none.
  static std::string KeyName(KeyCode code);
  static bool IsKeyName(std::string_view name);

  static Vector3 mousePosition();  // pixels, z = 0
  static Vector2 mouseScrollDelta();
  static bool GetMouseButton(int button);      // 0 left, 1 right, 2 middle
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static int touchCount();                     // includes touches that ended this frame
  static Touch GetTouch(int index);            // out of range: an error line and an empty touch

  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
};

// The device side: backends (SDL events), the automation driver and tests.
class InputFeed {
 public:
  static void KeyDown(std::string_view name);
  static void KeyUp(std::string_view name);
  static void PointerDown(float x, float y, int button = 0);  // the mouse
  static void PointerMove(float x, float y);
  static void PointerUp(float x, float y, int button = 0);
  static void Scroll(float notches);
  static void TouchBegin(int fingerId, float x, float y);
  static void TouchMove(int fingerId, float x, float y);
  static void TouchEnd(int fingerId, float x, float y);
  static void TouchCancel(int fingerId);
  // A device axis by name ("Horizontal" from a gamepad stick); holds until set again.
  static void SetPlatformAxis(std::string_view name, float value);
  // Lets go of every key, button and touch (the window lost focus).
  static void ReleaseAll();
  // Drops every queued event and all state: keys, pointers, touches, axes, virtual controls and
  // the UI's pointers (an app restart). Device mappings are configuration and stay.
  static void Reset();

  // The input phase of a frame; the input system calls it at the start of every frame. Exposed
  // for tools that drive frames without a Scene.
  static void RunInputPhase();
};

// The touch-joystick library: named virtual axes and buttons, made on first use. Game code reads
// only these; on-screen controls, scripts and device mappings write them.
//
// Buttons: GetButtonDown is true during exactly one frame after a press. A press fed between
// frames (a script, a backend) or during a frame's input phase (an on-screen button) belongs to
// that frame; one made later in a frame (by game code) belongs to the next. Down and up in the
// same gap still count as pressed for that frame, and GetButtonUp sees the release.
class CrossInput {
 public:
  static float GetAxis(std::string_view name);  // 0 for unknown names
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
  static bool GetButton(std::string_view name);      // held
  static bool GetButtonDown(std::string_view name);  // pressed this frame
  static bool GetButtonUp(std::string_view name);    // released this frame
  static bool AxisExists(std::string_view name);
  static bool ButtonExists(std::string_view name);

  static void SetAxis(std::string_view name, float value);  // holds until changed
  static void SetAxisZero(std::string_view name);
  static void SetAxisPositive(std::string_view name) { SetAxis(name, 1); }
  static void SetAxisNegative(std::string_view name) { SetAxis(name, -1); }
  // Adds to the axis for one frame only (look-pad deltas); sums within a frame.
  static void AddFrameAxis(std::string_view name, float delta);
  static void SetButtonDown(std::string_view name);
  static void SetButtonUp(std::string_view name);

  // The keyboard, through the library (game code reads the seat keys this way).
  static bool GetKey(std::string_view name) { return Input::GetKey(name); }
  static bool GetKey(KeyCode code) { return Input::GetKey(code); }
  static bool GetKeyDown(std::string_view name) { return Input::GetKeyDown(name); }

  // Desktop device mappings, applied at every input phase: a key drives a virtual button; a
  // platform axis (times scale) is added to a virtual axis.
  static void MapKey(std::string_view key, std::string_view button);
  static void MapAxis(std::string_view platformAxis, std::string_view axis, float scale = 1);
  static void ClearMappings();

  static void Reset();  // every axis and button back to rest, mappings kept
};

// ---- On-screen controls ---------------------------------------------------------------------
// They need a raycast-target graphic (usually an Image) on their object to be touched.

// A thumb stick: pressing and dragging inside the area moves the axes within -1..1 (the offset
// from the area's centre over movementRange, clamped to the unit circle); releasing returns them
// to 0.
class TouchStick : public Component, public IPointerDownHandler, public IPointerUpHandler,
                   public IInitializePotentialDragHandler {
 public:
  enum class AxisOption { Both, OnlyHorizontal, OnlyVertical };
  float movementRange = 100;  // canvas units from the centre to full deflection
  AxisOption axesToUse = AxisOption::Both;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  RectTransform* knob = nullptr;  // follows the finger within the range, optional

  Vector2 value() const { return value_; }

  bool HandlesDrag() const override { return true; }
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override;

 private:
  void MoveTo(Vector2 screen);
  void Release();
  int pointer_ = 0;
  bool active_ = false;
  bool knobHome_ = false;
  Vector2 knobStart_;
  Vector2 value_;
};

// A look pad: dragging adds the movement (canvas units x sensitivity) to the axes for the frame.
class TouchPad : public Component, public IPointerDownHandler, public IPointerUpHandler,
                 public IInitializePotentialDragHandler {
 public:
  float sensitivity = 0.1f;
  std::string horizontalAxisName = "Mouse X";
  std::string verticalAxisName = "Mouse Y";

  bool HandlesDrag() const override { return true; }
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override { active_ = false; }

 private:
  int pointer_ = 0;
  bool active_ = false;
};

// An on-screen button: held while a finger is on it.
class TouchButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  std::string buttonName = "Jump";

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override;

 private:
  int fingers_ = 0;
};

}  // namespace pt
