#pragma once
// Poses the primitive bodies of the town characters from the animation state that plays: legs
// and arms swing with the walk, a hop tucks the legs, eating lifts a hand (or lowers a pet's
// head), resting and sitting fold the legs, a happy character waves. Runs after the animators.
//
// Limbs are found by name among the object's children: ArmL/HandL, ArmR/HandR, LegL/ShoeL,
// LegR/ShoeR on people; LegFL/HoofFL, LegFR/HoofFR, LegBL/HoofBL, LegBR/HoofBR and the
// Neck/Head group on four-legged animals. Each limb turns about the top of its upper part.
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

namespace pt {

class CharacterPoser : public Component {
 public:
  Animator* animator = nullptr;  // the one on this object when empty
  float legSwing = 32;           // degrees each way at full stride
  float armSwing = 26;

  void Start() override;
  void LateUpdate() override;

 private:
  struct Part {
    Transform* t = nullptr;
    Vector3 position;
    Quaternion rotation;
  };
  struct Limb {
    std::vector<Part> parts;
    Vector3 pivot;
    bool found() const { return !parts.empty(); }
  };

  Limb Find(std::initializer_list<const char*> names) const;
  void Turn(Limb& limb, const Quaternion& q);
  void Lower(float y);

  Limb armL_, armR_, legL_, legR_;
  Limb legFL_, legFR_, legBL_, legBR_, head_;
  std::vector<Part> all_;
  float lowered_ = 0;
  bool animal_ = false;
};

}  // namespace pt
