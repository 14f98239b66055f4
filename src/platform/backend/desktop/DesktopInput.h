#pragma once
// SDL's device events into the game's input: keys, the mouse and touches through InputFeed (so
// clicks and touches reach the UI first), and the desktop device mappings (content/input/
// desktop.json: keys, mouse drags and gamepads onto the virtual axes and buttons) through
// InputBindings. Screen points go out in drawable pixels from the bottom-left.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_bindings.h"
#include "platform/math.h"

namespace pt::desktop {

// How window points map to the drawable's pixels (they differ on high-DPI displays).
struct ScreenMapping {
  int windowWidth = 1, windowHeight = 1;      // screen points
  int drawableWidth = 1, drawableHeight = 1;  // pixels
  Vector2 PixelsPerPoint() const;
  // A mouse position in window points (top-left origin) as a screen point (pixels, bottom-left).
  Vector2 FromWindow(float x, float y) const;
  // A touch position normalised to 0..1 over the window (top-left origin) as a screen point.
  Vector2 FromNormalised(float x, float y) const;
};

class DesktopInput {
 public:
  DesktopInput() = default;
  ~DesktopInput() { Shutdown(); }
  DesktopInput(const DesktopInput&) = delete;
  DesktopInput& operator=(const DesktopInput&) = delete;

  // Loads the device mappings (an error line and keys-only input when the file is bad).
  bool Init();
  // Starts SDL's gamepad subsystem, some milliseconds of looking for devices: the pads already
  // plugged in arrive as added-device events at the next poll and are opened there.
  void StartGamepads();
  void Shutdown();

  void Handle(const SDL_Event& event, const ScreenMapping& screen);
  // The window lost focus: every key, button, touch and stick lets go.
  void ReleaseAll();

  InputBindings& bindings() { return bindings_; }
  int fingerCount() const { return static_cast<int>(fingers_.size()); }
  int gamepadCount() const { return static_cast<int>(pads_.size()); }

  // The input.h name of an SDL key ("left shift"); empty for keys the game has no name for.
  static std::string KeyName(SDL_Keycode key);

 private:
  struct Finger {
    SDL_TouchID touch;
    SDL_FingerID finger;
    int id;
  };
  int FingerId(SDL_TouchID touch, SDL_FingerID finger, bool create);
  void DropFinger(int id);
  void OpenPad(int deviceIndex);
  void ClosePad(SDL_JoystickID instance);

  InputBindings bindings_;
  bool gamepadSubsystem_ = false;
  std::vector<Finger> fingers_;
  std::vector<SDL_GameController*> pads_;
  bool leftHeld_ = false, rightHeld_ = false;
  bool leftOnUi_ = false;  // a press that began on the UI drags the UI, not the camera
};

}  // namespace pt::desktop
