#pragma once
// Switches a camera between the normal view and a face close-up, each with its field of view.
#include "platform/scene.h"

namespace pt {

class CameraManager : public Component {
 public:
  GameObject* Camera = nullptr;  // the object carrying the camera that is placed
  int facePosition = 1;          // 1 normal view, 2 face close-up, anything else: left alone
  GameObject* cameraPositionFace = nullptr;
  GameObject* cameraPositionNormal = nullptr;

  void ChangePosition(int pos) { facePosition = pos; }

  void Start() override;
  void Update() override;

 private:
  GameObject* normalPosition = nullptr;
};

}  // namespace pt
