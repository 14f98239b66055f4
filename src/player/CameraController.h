#pragma once
// Third-person camera rig: a rig object carrying the heading, a pivot under it carrying the
// tilt, and this camera under the pivot. Turns with the player's look input every frame and
// follows the target after all frame updates, so it sees where the character got to this frame.
// Whatever solid stands between the pivot and the camera pulls the camera in front of it.
#include <string>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class CameraController : public Component {
 public:
  static constexpr float MIN_CATCH_SPEED_DAMP = 0;
  static constexpr float MAX_CATCH_SPEED_DAMP = 1;
  static constexpr float MIN_ROTATION_SMOOTHING = 0;
  static constexpr float MAX_ROTATION_SMOOTHING = 30;

  GameObject* target = nullptr;  // empty: the rig neither turns nor follows
  float catchSpeedDamp = 0;      // follow smooth time, seconds
  float rotationSmoothing = 15;  // fraction of the remaining turn per second; 0: at once
  // A town avatar is spawned at run time, so scene data cannot name it: when set and no target
  // is given, the first shown object with this tag becomes the target before the first frame.
  std::string targetTag;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  Transform* rig() const { return rig_; }
  Transform* pivot() const { return pivot_; }

 private:
  void FollowTarget();
  // Pulls the camera in front of whatever stands between it and the pivot; eases back out.
  void KeepClearOfObstacles();
  void UpdateRotation(const Quaternion& controlRotation);
  // The target while it lives; one destroyed since is dropped (and looked for again by tag).
  GameObject* LiveTarget();

  Transform* rig_ = nullptr;
  Transform* pivot_ = nullptr;
  Quaternion pivotTargetLocalRotation;
  Quaternion rigTargetLocalRotation;
  Vector3 cameraVelocity;
  GameObject* watched_ = nullptr;
  ObjectRef watchedRef_;
  bool lost_ = false;
  Vector3 restLocal_;      // where the scene put the camera under the pivot
  float distance_ = 0;     // how far out along that line it is now
};

}  // namespace pt
