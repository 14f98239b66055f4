/*
 * Limits angles and steps speeds by plain arithmetic; nothing is stored, so the caller keeps each
 * result.
 */
#include "player/MathfExtensions.h"

#include <algorithm>

#include "platform/time.h"

namespace pt {

float MathfExtensions::ClampAngle(float angle, float min, float max) {
  while (angle < -360) angle += 360;
  while (angle > 360) angle -= 360;
  // Only whole turns were folded away: 370 is compared as 10, but 350 is still compared as 350.
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

float MathfExtensions::ApplyGravity(float speed, float gravity, float maxSpeed) {
  return std::max(speed - gravity * Time::deltaTime(), -maxSpeed);
}

float MathfExtensions::AccelerateSpeed(float speed, float acceleration, float maxSpeed, bool negative) {
  const float step = acceleration * Time::deltaTime();
  return negative ? std::max(speed - step, -maxSpeed) : std::min(speed + step, maxSpeed);
}

float MathfExtensions::DecelerateSpeed(float speed, float deceleration) {
  const float step = deceleration * Time::deltaTime();
  // A speed of exactly 0 takes the second branch, where min(step, 0) keeps it at 0.
  return speed > 0 ? std::max(speed - step, 0.0f) : std::min(speed + step, 0.0f);
}

}  // namespace pt
