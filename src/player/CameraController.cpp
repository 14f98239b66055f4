#include "player/CameraController.h"

#include <algorithm>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"
#include "player/PlayerInput.h"

namespace pt {

namespace {
// The same call as the character's states make, so both advance the shared look angles.
constexpr float kMouseSensitivity = 3;
constexpr float kMinTilt = -75;
constexpr float kMaxTilt = 45;
}  // namespace

void CameraController::Awake() {
  pivot_ = transform().parent();
  rig_ = pivot_ ? pivot_->parent() : nullptr;
  if (!rig_) Log::Error("CameraController on '" + gameObject().Path() + "': needs a pivot parent and a rig grandparent");
  transform().setLocalRotation(Quaternion::identity());
}

void CameraController::Start() {
  if (!target && !targetTag.empty()) target = gameObject().scene().FindWithTag(targetTag);
}

GameObject* CameraController::LiveTarget() {
  if (target != watched_) {
    watched_ = target;
    watchedRef_ = ObjectRef(target);
  }
  if (target && !watchedRef_) {
    target = watched_ = nullptr;
    lost_ = true;
  }
  if (!target && lost_ && !targetTag.empty()) {
    target = gameObject().scene().FindWithTag(targetTag);
    if (target) lost_ = false;
  }
  return target;
}

void CameraController::Update() {
  UpdateRotation(PlayerInput::GetMouseRotationInput(kMouseSensitivity, kMinTilt, kMaxTilt));
}

void CameraController::LateUpdate() { FollowTarget(); }

void CameraController::UpdateRotation(const Quaternion& controlRotation) {
  if (!LiveTarget() || !rig_) return;
  const Vector3 e = controlRotation.eulerAngles();
  rigTargetLocalRotation = Quaternion::Euler(0, e.y, 0);
  pivotTargetLocalRotation = Quaternion::Euler(e.x, 0, 0);
  const float smoothing = std::clamp(rotationSmoothing, MIN_ROTATION_SMOOTHING, MAX_ROTATION_SMOOTHING);
  if (smoothing > 0) {
    const float f = std::min(smoothing * Time::deltaTime(), 1.0f);
    pivot_->setLocalRotation(Quaternion::Slerp(pivot_->localRotation(), pivotTargetLocalRotation, f));
    rig_->setLocalRotation(Quaternion::Slerp(rig_->localRotation(), rigTargetLocalRotation, f));
  } else {
    pivot_->setLocalRotation(pivotTargetLocalRotation);
    rig_->setLocalRotation(rigTargetLocalRotation);
  }
}

void CameraController::FollowTarget() {
  if (!LiveTarget() || !rig_) return;
  const float smoothTime = std::clamp(catchSpeedDamp, MIN_CATCH_SPEED_DAMP, MAX_CATCH_SPEED_DAMP);
  // The spring's shortest smooth time still trails by a hair; no smoothing means on the target.
  if (smoothTime <= 0) {
    rig_->setPosition(target->transform().position());
    cameraVelocity = Vector3::zero();
    return;
  }
  rig_->setPosition(Vector3::SmoothDamp(rig_->position(), target->transform().position(), cameraVelocity, smoothTime,
                                        Time::deltaTime()));
}

PT_COMPONENT(CameraController) {
  t.field("target", &CameraController::target);
  t.field("catchSpeedDamp", &CameraController::catchSpeedDamp);
  t.field("rotationSmoothing", &CameraController::rotationSmoothing);
  t.field("targetTag", &CameraController::targetTag);
}

}  // namespace pt
