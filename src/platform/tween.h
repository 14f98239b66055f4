#pragma once
// Tweens: move (or scale) an object to a target over a duration along an easing curve, then call
// back once. Used by the coin and star fly-ins.
//
// Tweens advance after the components' Update with the scaled frame time. On the last step the
// object is placed exactly on the target, the tween ends, and then its callback runs (so the
// callback may start another tween on the same object). A tween whose object is destroyed ends
// quietly, without its callback; scene unloads end them all that way.
#include <cstdint>
#include <functional>

#include "platform/math.h"

namespace pt {

class GameObject;

// Robert Penner's easing curves. Names as scene data writes them: "InOutQuad".
enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

using TweenId = uint64_t;  // 0 is never a running tween

class Tween {
 public:
  // The curve at t (clamped to 0..1): 0 at 0 and 1 at 1 for every curve; Back and Elastic leave
  // 0..1 in between.
  static float Evaluate(Ease ease, float t);
  static const char* Name(Ease ease);

  // From where the object is now to `target`. A duration of 0 or less lands on the next step.
  static TweenId Move(GameObject& object, const Vector3& worldTarget, float duration, Ease ease,
                      std::function<void()> onComplete = {});
  static TweenId MoveLocal(GameObject& object, const Vector3& localTarget, float duration, Ease ease,
                           std::function<void()> onComplete = {});
  static TweenId Scale(GameObject& object, const Vector3& localScaleTarget, float duration, Ease ease,
                       std::function<void()> onComplete = {});

  // Stops where it is, without the callback. Unknown or finished ids are ignored.
  static void Cancel(TweenId id);
  static void CancelAll(const GameObject& object);
  static bool IsRunning(TweenId id);
  static int runningCount();

  // Advances every tween by `deltaTime` seconds; the frame system calls this each frame.
  static void Step(float deltaTime);
  static void Clear();  // ends every tween quietly
};

}  // namespace pt
