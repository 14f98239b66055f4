#pragma once
// The virtual-camera library: an orbit camera that circles a followed object, steered by two
// named input axes. Every axis it reads goes through one replaceable global function, so a game
// can answer the camera's axes from touch input instead of the platform's.
//
//   VirtualCamera::SetInputAxisFunction([](std::string_view axis) { return MyAxis(axis); });
//   VirtualCamera::SetInputAxisFunction(nullptr);  // back to CrossInput::GetAxis
#include <functional>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class VirtualCamera {
 public:
  using AxisFunction = std::function<float(std::string_view axisName)>;

  // What every orbit camera reads its axes through.
  static float GetInputAxis(std::string_view axisName);
  // Replaces the function; the last one installed wins. Empty restores the default.
  static void SetInputAxisFunction(AxisFunction function);
  static bool HasCustomInputAxisFunction();
  // The default: the touch-joystick library's axis of that name.
  static float DefaultInputAxis(std::string_view axisName);
};

// Circles `follow` at `distance`, looking at it from `heading` and `pitch`, both turned by their
// axes (degrees per second per unit of axis). Placed after all frame updates, so it sees where
// the followed object got to this frame.
class OrbitCamera : public Component {
 public:
  GameObject* follow = nullptr;  // empty: the camera stays where it is
  Vector3 targetOffset{0, 1.2f, 0};  // looked-at point above the followed object's origin
  float distance = 5;
  std::string xAxisName = "Mouse X";
  std::string yAxisName = "Mouse Y";
  float xSpeed = 120;  // degrees of heading per second at full axis
  float ySpeed = 60;   // degrees of pitch per second at full axis
  bool invertY = false;
  float minPitch = -20;  // degrees; positive looks down onto the target
  float maxPitch = 60;
  float heading = 0;  // current orbit angles, degrees; scene data sets where it starts
  float pitch = 15;

  void LateUpdate() override;

  // Puts the camera on its orbit now, without reading input.
  void Place();
};

}  // namespace pt
