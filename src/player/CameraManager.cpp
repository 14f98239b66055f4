/*
 * Holds a camera object on one of two scene poses and gives it that pose's field of view. The mode
 * is read afresh in every Update, so ChangePosition only has to store a number, and the pose not
 * chosen serves as the start of the blend. Any other mode leaves the camera untouched.
 */
#include "player/CameraManager.h"

#include "platform/camera.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {

namespace {
constexpr float kNormalFieldOfView = 47;
constexpr float kFaceFieldOfView = 15;
}  // namespace

void CameraManager::Start() {
  // Update reads this copy, so assigning cameraPositionNormal after Start changes nothing.
  normalPosition = cameraPositionNormal;
  if (!Camera || !cameraPositionFace || !normalPosition)
    Log::Error("CameraManager on '" + gameObject().Path() + "': needs Camera, cameraPositionFace and cameraPositionNormal");
}

void CameraManager::Update() {
  GameObject* from = nullptr;
  GameObject* to = nullptr;
  float fovFrom = 0, fovTo = 0;
  if (facePosition == 2) {
    from = normalPosition;
    to = cameraPositionFace;
    fovFrom = kNormalFieldOfView;
    fovTo = kFaceFieldOfView;
  } else if (facePosition == 1) {
    from = cameraPositionFace;
    to = normalPosition;
    fovFrom = kFaceFieldOfView;
    fovTo = kNormalFieldOfView;
  } else {
    return;
  }
  if (!Camera || !from || !to) return;
  // Game time since the start, not since the switch: after the first second every switch lands
  // at once and the camera is held on its pose.
  const float f = Mathf::Clamp01(Time::time());
  const Transform& a = from->transform();
  const Transform& b = to->transform();
  Camera->transform().SetPositionAndRotation(Vector3::Lerp(a.position(), b.position(), f),
                                             Quaternion::Lerp(a.rotation(), b.rotation(), f));
  // Going to the face at f = 0.25 gives 47 + (15 - 47) * 0.25 = 39. An object without a camera
  // component is still moved.
  if (pt::Camera* cam = Camera->GetComponent<pt::Camera>()) cam->fieldOfView = fovFrom + (fovTo - fovFrom) * f;
}

PT_COMPONENT(CameraManager) {
  t.field("Camera", &CameraManager::Camera);
  t.field("facePosition", &CameraManager::facePosition);
  t.field("cameraPositionFace", &CameraManager::cameraPositionFace);
  t.field("cameraPositionNormal", &CameraManager::cameraPositionNormal);
  t.op("ChangePosition", &CameraManager::ChangePosition);
}

}  // namespace pt
