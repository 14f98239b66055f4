#pragma once
// Scalar helpers of the player motor. The speed helpers take the frame time themselves, so a
// caller steps a speed once per frame and slow motion slows it too.

namespace pt {

class MathfExtensions {
 public:
  // Folds the angle into -360..360 first, so a tilt that wrapped still meets its limits.
  static float ClampAngle(float angle, float min, float max);
  // speed - gravity * dt, never below -maxSpeed.
  static float ApplyGravity(float speed, float gravity, float maxSpeed);
  // Towards +maxSpeed, or towards -maxSpeed when negative.
  static float AccelerateSpeed(float speed, float acceleration, float maxSpeed, bool negative);
  // Towards 0 without crossing it.
  static float DecelerateSpeed(float speed, float deceleration);
};

}  // namespace pt
