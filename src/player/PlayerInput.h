#pragma once
// The player's controls, read by name from the touch-joystick library. The two look angles are
// process-wide: the camera rig and the character's movement states each advance them by their
// own call, so both see the angles of their own call within a frame.
#include "platform/camera.h"
#include "platform/math.h"

namespace pt {

class PlayerInput {
 public:
  static float lookAngle;  // heading, degrees, within -360..360
  static float tiltAngle;  // tilt, degrees, within the caller's limits

  // "Horizontal" and "Vertical" along the camera's level forward and right (the world axes
  // without a camera), no longer than 1.
  static Vector3 GetMovementInput(const Camera* relativeCamera);
  // Advances the shared angles by "Mouse X" / "Mouse Y" times the sensitivity and returns the
  // look rotation: pitch -tiltAngle, heading lookAngle.
  static Quaternion GetMouseRotationInput(float mouseSensitivity, float minTiltAngle, float maxTiltAngle);
  static bool GetSprintInput();      // "Sprint" held
  static bool GetJumpInput();        // "Jump" pressed this frame
  static bool GetToggleWalkInput();  // "Toggle Walk" pressed this frame

  static void Reset();  // an app restart
};

}  // namespace pt
