/*
 * Turns SDL events into game input, with positions in drawable pixels measured from the
 * bottom-left. Handle sends keys, mouse and touches to InputFeed as raw input, and passes keys,
 * camera drags and gamepad input to the bindings; keys and gamepad buttons can go to both. Between
 * events the class remembers which fingers are down, which pads are open and where a left press
 * began. Init comes before StartGamepads, because Init runs Shutdown first and would stop a
 * gamepad subsystem that was already running.
 */
#include "platform/backend/desktop/DesktopInput.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace pt::desktop {

Vector2 ScreenMapping::PixelsPerPoint() const {
  // The max keeps a window size of zero from dividing by zero. A 1280-point window over 2560
  // pixels gives 2 pixels per point.
  return {float(drawableWidth) / float(std::max(windowWidth, 1)), float(drawableHeight) / float(std::max(windowHeight, 1))};
}

Vector2 ScreenMapping::FromWindow(float x, float y) const {
  const Vector2 s = PixelsPerPoint();
  // Scaling comes before the flip, since the height subtracted from is in pixels. With 1440 pixels
  // over 720 points, y = 10 becomes 1440 - 20 = 1420.
  return {x * s.x, float(drawableHeight) - y * s.y};
}

Vector2 ScreenMapping::FromNormalised(float x, float y) const {
  return {x * float(drawableWidth), (1.0f - y) * float(drawableHeight)};
}

std::string DesktopInput::KeyName(SDL_Keycode key) {
  // SDL numbers the letters, the digits and F1 to F12 in unbroken runs, so an offset gives the
  // name: F5 is 4 past F1, hence "f5".
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, char('a' + (key - SDLK_a)));
  if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, char('0' + (key - SDLK_0)));
  if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_SPACE: return "space";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "return";
    case SDLK_ESCAPE: return "escape";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_DELETE: return "delete";
    case SDLK_INSERT: return "insert";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_PAGEUP: return "page up";
    case SDLK_PAGEDOWN: return "page down";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RCTRL: return "right ctrl";
    case SDLK_LALT: return "left alt";
    case SDLK_RALT: return "right alt";
    case SDLK_MINUS: return "-";
    case SDLK_EQUALS: return "=";
    case SDLK_LEFTBRACKET: return "[";
    case SDLK_RIGHTBRACKET: return "]";
    case SDLK_SEMICOLON: return ";";
    case SDLK_QUOTE: return "'";
    case SDLK_COMMA: return ",";
    case SDLK_PERIOD: return ".";
    case SDLK_SLASH: return "/";
    case SDLK_BACKSLASH: return "\\";
    case SDLK_BACKQUOTE: return "`";
    // The empty name tells Handle to drop the key.
    default: return "";
  }
}

bool DesktopInput::Init() {
  Shutdown();
  // A failed load is only logged and Init still returns true, so the result does not tell the
  // caller whether mappings exist.
  if (!bindings_.LoadDefault()) Log::Error("DesktopInput: no device mappings; only raw keys reach the game");
  return true;
}

void DesktopInput::StartGamepads() {
  // SDL counts subsystem starts, so a single start here matches the single quit in Shutdown.
  if (gamepadSubsystem_) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    gamepadSubsystem_ = true;
  } else {
    // The flag stays false, so OpenPad ignores devices, and a later call tries again.
    Log::Trace(std::string("DesktopInput: no gamepad support (") + SDL_GetError() + ")");
  }
}

void DesktopInput::Shutdown() {
  // Pads are closed while their subsystem is still running. Emptying the list and clearing the
  // flag lets Shutdown run again without effect, as it does from Init and the destructor.
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
  fingers_.clear();
  leftHeld_ = rightHeld_ = leftOnUi_ = false;
  if (gamepadSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  gamepadSubsystem_ = false;
}

void DesktopInput::ReleaseAll() {
  InputFeed::ReleaseAll();
  bindings_.ReleaseAll();
  // A finger still on the glass loses its id here, so its later moves and lift are ignored until
  // it touches down anew. Pads stay open.
  fingers_.clear();
  leftHeld_ = rightHeld_ = leftOnUi_ = false;
}

// Gives a touch the same small id from down to up. If fingers 0 and 1 are down and 0 lifts, the
// next new finger becomes 0 while the other stays 1. Without create, an unknown finger gives -1.
int DesktopInput::FingerId(SDL_TouchID touch, SDL_FingerID finger, bool create) {
  for (const Finger& f : fingers_)
    if (f.touch == touch && f.finger == finger) return f.id;
  if (!create) return -1;
  // The smallest free id, as phones number their fingers.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
  fingers_.push_back({touch, finger, id});
  return id;
}

void DesktopInput::DropFinger(int id) {
  std::erase_if(fingers_, [id](const Finger& f) { return f.id == id; });
}

void DesktopInput::OpenPad(int deviceIndex) {
  if (!gamepadSubsystem_ || !SDL_IsGameController(deviceIndex)) return;
  // A device index can shift as devices come and go, while the instance id lasts for the whole
  // connection, so open pads are compared by instance.
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (SDL_GameController* pad : pads_)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) {
    pads_.push_back(pad);
    const char* name = SDL_GameControllerName(pad);
    Log::Trace(std::string("DesktopInput: gamepad '") + (name ? name : "?") + "' connected");
  }
}

void DesktopInput::ClosePad(SDL_JoystickID instance) {
  for (size_t i = 0; i < pads_.size(); ++i) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[i])) != instance) continue;
    SDL_GameControllerClose(pads_[i]);
    // Erasing shifts the later entries, which is harmless because the loop returns straight after.
    pads_.erase(pads_.begin() + long(i));
    bindings_.ReleaseAll();  // a stick held over at unplugging must not keep walking
    return;
  }
}

void DesktopInput::Handle(const SDL_Event& e, const ScreenMapping& screen) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so holding a key counts as one press.
      if (e.key.repeat) return;
      const std::string name = KeyName(e.key.keysym.sym);
      if (name.empty()) return;
      const bool down = e.type == SDL_KEYDOWN;
      if (down) {
        InputFeed::KeyDown(name);
      } else {
        InputFeed::KeyUp(name);
      }
      bindings_.OnKey(name, down);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;  // the touch itself comes as a finger
      // SDL's button numbers become 0 for left, 1 for right and 2 for middle; other buttons stay
      // at -1 and are ignored.
      int button = -1;
      if (e.button.button == SDL_BUTTON_LEFT) button = 0;
      if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
      if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
      if (button < 0) return;
      const Vector2 p = screen.FromWindow(float(e.button.x), float(e.button.y));
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (button == 0) {
        leftHeld_ = down;
        // Decided only at the press, so a drag that starts over the world keeps turning the camera
        // when it crosses the UI.
        if (down) leftOnUi_ = EventSystem::IsPointerOverUI(p);
      }
      if (button == 1) rightHeld_ = down;
      if (down) {
        InputFeed::PointerDown(p.x, p.y, button);
      } else {
        InputFeed::PointerUp(p.x, p.y, button);
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      const Vector2 p = screen.FromWindow(float(e.motion.x), float(e.motion.y));
      InputFeed::PointerMove(p.x, p.y);
      // Dragging over the world (or with the right button anywhere) turns the camera.
      if (rightHeld_ || (leftHeld_ && !leftOnUi_)) {
        const Vector2 perPoint = screen.PixelsPerPoint();
        // Movement needs scaling and a sign change but no height offset, being a difference. At 2
        // pixels per point, a move of 3 right and 5 down becomes (6, -10).
        bindings_.OnPointerDrag(float(e.motion.xrel) * perPoint.x, -float(e.motion.yrel) * perPoint.y);
      }
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      // A flipped wheel reports the opposite sign, so it is negated back. Purely sideways
      // scrolling has y = 0 and sends nothing.
      const float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(e.wheel.y) : float(e.wheel.y);
      if (notches != 0) InputFeed::Scroll(notches);
      return;
    }
    case SDL_FINGERDOWN: {
      const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, true);
      const Vector2 p = screen.FromNormalised(e.tfinger.x, e.tfinger.y);
      InputFeed::TouchBegin(id, p.x, p.y);
      return;
    }
    case SDL_FINGERMOTION: {
      const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, false);
      if (id < 0) return;
      const Vector2 p = screen.FromNormalised(e.tfinger.x, e.tfinger.y);
      InputFeed::TouchMove(id, p.x, p.y);
      return;
    }
    case SDL_FINGERUP: {
      const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, false);
      if (id < 0) return;
      const Vector2 p = screen.FromNormalised(e.tfinger.x, e.tfinger.y);
      InputFeed::TouchEnd(id, p.x, p.y);
      // The id is freed only after TouchEnd has used it, since the next finger down may take it
      // over.
      DropFinger(id);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Here the event carries a device index, but on removal it carries an instance id, so the
      // two handlers take different kinds of number.
      OpenPad(e.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(e.cdevice.which);
      return;
    case SDL_CONTROLLERAXISMOTION: {
      const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis));
      if (!name) return;
      // The axis runs from -32768 to 32767, so the lowest value divides to just under -1 and needs
      // the clamp. Which pad moved is not passed on, so pads share the same axis names.
      const float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      bindings_.OnGamepadAxis(name, v);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button)))
        bindings_.OnGamepadButton(name, down);
      // Apart from the named binding, a button below 20 also acts as a raw key: button 3 becomes
      // "joystick button 3".
      if (e.cbutton.button < 20) {
        const std::string key = "joystick button " + std::to_string(e.cbutton.button);
        if (down) {
          InputFeed::KeyDown(key);
        } else {
          InputFeed::KeyUp(key);
        }
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace pt::desktop
