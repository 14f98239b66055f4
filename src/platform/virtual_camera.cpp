/*
 * Steers an orbit camera from two named input axes. LateUpdate reads them through one replaceable
 * function shared by all cameras, adds them to heading and pitch over the frame time, then calls
 * Place, which limits the pitch and sets position and rotation. Without a followed object neither
 * does anything.
 */
#include "platform/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/data.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/time.h"

namespace pt {

namespace {

// A function-local static is built on first use, so it is ready even if another file's static
// initialiser gets here first.
VirtualCamera::AxisFunction& Slot() {
  static VirtualCamera::AxisFunction slot;
  return slot;
}

// Whatever a game installed belongs to that run of the app.
const bool g_resetRegistered = [] {
  Runtime::OnRestart([] { Slot() = nullptr; });
  return true;
}();

}  // namespace

float VirtualCamera::GetInputAxis(std::string_view axisName) {
  const float v = Slot() ? Slot()(axisName) : DefaultInputAxis(axisName);
  // Heading and pitch accumulate, so a single NaN or infinity would otherwise stay in them for
  // good.
  return std::isfinite(v) ? v : 0.0f;
}

void VirtualCamera::SetInputAxisFunction(AxisFunction function) { Slot() = std::move(function); }

bool VirtualCamera::HasCustomInputAxisFunction() { return static_cast<bool>(Slot()); }

float VirtualCamera::DefaultInputAxis(std::string_view axisName) { return CrossInput::GetAxis(axisName); }

void OrbitCamera::LateUpdate() {
  if (!follow) return;
  const float dt = Time::deltaTime();
  // Wraps at a full turn: 350 plus 12 degrees becomes 2.
  if (!xAxisName.empty()) heading = Mathf::Repeat(heading + VirtualCamera::GetInputAxis(xAxisName) * xSpeed * dt, 360);
  if (!yAxisName.empty()) {
    const float y = VirtualCamera::GetInputAxis(yAxisName) * (invertY ? -1.0f : 1.0f);
    // Pushing up looks up, which lowers the camera's pitch onto the target.
    pitch -= y * ySpeed * dt;
  }
  Place();
}

void OrbitCamera::Place() {
  if (!follow) return;
  if (minPitch > maxPitch) {
    Log::Error("OrbitCamera on '" + gameObject().Path() + "': minPitch above maxPitch; swapping them");
    std::swap(minPitch, maxPitch);
  }
  // Written back to the field, so input held against a limit doesn't pile up and turning back
  // responds at once.
  pitch = Mathf::Clamp(pitch, minPitch, maxPitch);
  const Vector3 focus = follow->transform().position() + targetOffset;
  const Quaternion orbit = Quaternion::Euler(pitch, heading, 0);
  // Steps back from the focus along the view direction; a negative distance counts as 0.
  const Vector3 eye = focus - orbit * Vector3::forward() * std::max(distance, 0.0f);
  transform().SetPositionAndRotation(eye, orbit);
}

PT_COMPONENT(OrbitCamera) {
  t.field("follow", &OrbitCamera::follow);
  t.field("targetOffset", &OrbitCamera::targetOffset);
  t.field("distance", &OrbitCamera::distance);
  t.field("xAxisName", &OrbitCamera::xAxisName);
  t.field("yAxisName", &OrbitCamera::yAxisName);
  t.field("xSpeed", &OrbitCamera::xSpeed);
  t.field("ySpeed", &OrbitCamera::ySpeed);
  t.field("invertY", &OrbitCamera::invertY);
  t.field("minPitch", &OrbitCamera::minPitch);
  t.field("maxPitch", &OrbitCamera::maxPitch);
  t.field("heading", &OrbitCamera::heading);
  t.field("pitch", &OrbitCamera::pitch);
}

}  // namespace pt
