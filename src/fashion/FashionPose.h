#pragma once
// The model's poses on the fashion shoot's runway: each photo asks for the next one, so the three
// photos differ. A pose turns the model a little and lifts its arms (by the ArmL/HandL and
// ArmR/HandR pieces of whichever character stands under this object), each arm about its shoulder.
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class FashionPose : public Component {
 public:
  struct Pose {
    float turn = 0;      // degrees about Y, from the object's own facing
    float armLeft = 0;   // degrees each arm is raised outwards
    float armRight = 0;
  };

  void Start() override;
  // The next pose of the list, wrapping round.
  void NextPose();
  int pose() const { return pose_; }

  static const std::vector<Pose>& Poses();

 private:
  struct Part {
    Transform* t = nullptr;
    Vector3 position;
    Quaternion rotation;
  };
  struct Arm {
    std::vector<Part> parts;
    Vector3 shoulder;
    float side = 1;  // -1 left, +1 right
  };
  void Apply(const Pose& p);

  std::vector<Arm> arms_;
  Quaternion baseRotation_;
  int pose_ = 0;
};

}  // namespace pt
