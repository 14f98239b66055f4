#pragma once
// The visual hop over a fence shared by the street characters and the pet: a lift of the agent's
// base offset that rises with a dragged take-off speed and falls with gravity, applied twice.
#include <algorithm>

#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/time.h"

namespace pt {

class FenceHop {
 public:
  // A hop never lasts longer than this: with gravity 0 or pointing up it would never come down.
  static constexpr float kMaxSeconds = 2.0f;
  static constexpr float kStartHeight = 0.1f;

  // One frame of the hop. `power` and `height` are the hop's own state; false once it has landed
  // (height back at 0).
  static bool Step(float& power, float& height, float gravityY, float gravityMultiplier, float dt) {
    const float k = std::clamp(power * 0.2f * dt, 0.0f, 1.0f);
    power = power + (0 - power) * k;
    power = power + gravityY * gravityMultiplier * dt;
    height = height + power * dt;
    height = height + gravityY * gravityMultiplier * dt;
    if (height <= 0) {
      height = 0;
      return false;
    }
    return true;
  }

  // The whole hop as a routine of its owner: lifts `height` from the start height and lands it,
  // within kMaxSeconds. The references are the owner's fields, which outlive its routines.
  static Routine Run(float power, float& height, const float& gravityMultiplier) {
    height = kStartHeight;
    float elapsed = 0;
    while (height > 0) {
      // The first step runs inside the fence's contact report, where deltaTime is the physics step.
      const float dt = Time::frameDeltaTime();
      Step(power, height, Physics::gravity.y, gravityMultiplier, dt);
      elapsed += dt;
      if (elapsed >= kMaxSeconds) height = 0;
      co_await NextFrame();
    }
    height = 0;
  }
};

}  // namespace pt
