#include "player/PlayerInput.h"

#include "platform/input.h"
#include "platform/runtime.h"
#include "player/MathfExtensions.h"

namespace pt {

float PlayerInput::lookAngle = 0;
float PlayerInput::tiltAngle = 0;

namespace {
// The look angles outlive scenes; only an app restart starts them afresh.
const bool g_resetRegistered = [] {
  Runtime::OnRestart(&PlayerInput::Reset);
  return true;
}();
}  // namespace

Vector3 PlayerInput::GetMovementInput(const Camera* relativeCamera) {
  const float h = CrossInput::GetAxis("Horizontal");
  const float v = CrossInput::GetAxis("Vertical");
  Vector3 forward = Vector3::forward();
  Vector3 right = Vector3::right();
  if (relativeCamera) {
    const Transform& t = relativeCamera->transform();
    const Vector3 f = t.forward();
    const Vector3 r = t.right();
    // A camera looking straight down has no level forward: "Vertical" then moves nothing.
    forward = Vector3(f.x, 0, f.z).normalized();
    right = Vector3(r.x, 0, r.z).normalized();
  }
  Vector3 m = forward * v + right * h;
  // A full diagonal is as fast as a full straight push.
  if (m.magnitude() > 1) m = m.normalized();
  return m;
}

Quaternion PlayerInput::GetMouseRotationInput(float mouseSensitivity, float minTiltAngle, float maxTiltAngle) {
  const float x = CrossInput::GetAxis("Mouse X");
  const float y = CrossInput::GetAxis("Mouse Y");
  lookAngle = Mathf::Fmod(x * mouseSensitivity + lookAngle, 360.0f);
  tiltAngle = Mathf::Fmod(y * mouseSensitivity + tiltAngle, 360.0f);
  tiltAngle = MathfExtensions::ClampAngle(tiltAngle, minTiltAngle, maxTiltAngle);
  return Quaternion::Euler(-tiltAngle, lookAngle, 0);
}

bool PlayerInput::GetSprintInput() { return CrossInput::GetButton("Sprint"); }
bool PlayerInput::GetJumpInput() { return CrossInput::GetButtonDown("Jump"); }
bool PlayerInput::GetToggleWalkInput() { return CrossInput::GetButtonDown("Toggle Walk"); }

void PlayerInput::Reset() {
  lookAngle = 0;
  tiltAngle = 0;
}

}  // namespace pt
