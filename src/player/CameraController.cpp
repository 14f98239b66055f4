#include "player/CameraController.h"

#include <algorithm>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "player/PlayerInput.h"

namespace pt {

namespace {
// The same call as the character's states make, so both advance the shared look angles.
constexpr float kMouseSensitivity = 3;
constexpr float kMinTilt = -75;
constexpr float kMaxTilt = 45;
// The camera stays this far in front of anything between it and the avatar, so the near plane
// never cuts into a wall; it never comes closer to the pivot than kClosest.
constexpr float kObstacleMargin = 0.35f;
constexpr float kClosest = 0.6f;
// Once clear again it eases back out: this fraction of the remaining way per second.
constexpr float kEaseOut = 3;
}  // namespace

void CameraController::Awake() {
  pivot_ = transform().parent();
  rig_ = pivot_ ? pivot_->parent() : nullptr;
  if (!rig_) Log::Error("CameraController on '" + gameObject().Path() + "': needs a pivot parent and a rig grandparent");
  transform().setLocalRotation(Quaternion::identity());
  restLocal_ = transform().localPosition();
  distance_ = restLocal_.magnitude();
}

void CameraController::Start() {
  if (!target && !targetTag.empty()) target = gameObject().scene().FindWithTag(targetTag);
  // A scene opens looking the way the avatar faces (a spawn point turns it towards its place),
  // with the rig already on it rather than swinging round from where the scene put it.
  if (!LiveTarget() || !rig_) return;
  PlayerInput::lookAngle = target->transform().eulerAngles().y;
  rig_->setLocalRotation(Quaternion::Euler(0, PlayerInput::lookAngle, 0));
  rig_->setPosition(target->transform().position());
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

void CameraController::LateUpdate() {
  FollowTarget();
  KeepClearOfObstacles();
}

void CameraController::KeepClearOfObstacles() {
  if (!LiveTarget() || !pivot_ || restLocal_.sqrMagnitude() == 0) return;
  const float rest = restLocal_.magnitude();
  const Vector3 from = pivot_->position();
  const Vector3 dir = pivot_->TransformDirection(restLocal_ / rest);
  // The nearest solid between the pivot and the camera's resting place; characters (the avatar,
  // the pet, the street characters) walk through the view and are no reason to jump in.
  float clear = rest;
  Vector3 origin = from;
  float travelled = 0;
  for (int i = 0; i < 4; ++i) {
    RaycastHit hit;
    if (!Physics::Raycast(origin, dir, hit, rest + kObstacleMargin - travelled, false)) break;
    if (dynamic_cast<CharacterController*>(hit.collider) == nullptr) {
      clear = std::max(travelled + hit.distance - kObstacleMargin, std::min(kClosest, rest));
      break;
    }
    travelled += hit.distance + 0.01f;
    origin = from + dir * travelled;
  }
  // In at once, so a wall never stands in front of the avatar; out smoothly.
  if (clear < distance_) {
    distance_ = clear;
  } else {
    distance_ += (clear - distance_) * std::min(kEaseOut * Time::deltaTime(), 1.0f);
    if (rest - distance_ < 1e-3f) distance_ = rest;
  }
  transform().setLocalPosition(restLocal_ * (distance_ / rest));
}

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
