#include "characters/CharacterPoser.h"

#include <cmath>
#include <string_view>

#include "platform/camera.h"
#include "platform/data.h"

namespace pt {

namespace {
constexpr float kTau = 6.2831853f;
constexpr float kSeenRadius = 3;  // metres round the middle of a body
// Quaternion::Euler(deg, 0, 0) and Euler(0, 0, deg) to the last bit, without working out the
// sines and cosines of the two zero angles: a crowd turns thousands of limbs a frame.
constexpr Quaternion kNoTurn(0, 0, 0, 1);
Quaternion AboutX(float deg) {
  const float h = deg * Mathf::Deg2Rad * 0.5f;
  return kNoTurn * Quaternion(std::sin(h), 0, 0, std::cos(h)) * kNoTurn;
}
Quaternion AboutZ(float deg) {
  const float h = deg * Mathf::Deg2Rad * 0.5f;
  return kNoTurn * kNoTurn * Quaternion(0, 0, std::sin(h), std::cos(h));
}
}  // namespace

CharacterPoser::Limb CharacterPoser::Find(std::initializer_list<const char*> names) const {
  Limb limb;
  for (const char* name : names)
    for (Transform* child : transform().children())
      if (child->gameObject().name() == name) {
        limb.parts.push_back({child, child->localPosition(), child->localRotation()});
        break;
      }
  if (!limb.parts.empty()) {
    // The upper part's top: capsules and cylinders of the generated meshes are 2 high.
    const Part& upper = limb.parts.front();
    limb.pivot = upper.position + Vector3(0, upper.t->localScale().y * 0.9f, 0);
  }
  return limb;
}

void CharacterPoser::Start() {
  if (!animator) animator = GetComponent<Animator>();
  armL_ = Find({"ArmL", "HandL"});
  armR_ = Find({"ArmR", "HandR"});
  legL_ = Find({"LegL", "ShoeL"});
  legR_ = Find({"LegR", "ShoeR"});
  legFL_ = Find({"LegFL", "HoofFL"});
  legFR_ = Find({"LegFR", "HoofFR"});
  legBL_ = Find({"LegBL", "HoofBL"});
  legBR_ = Find({"LegBR", "HoofBR"});
  head_ = Find({"Neck", "Head", "Snout", "Horn", "EyeL", "EyeR", "EarL", "EarR", "Mane"});
  if (head_.found()) head_.pivot = head_.parts.front().position - Vector3(0, head_.parts.front().t->localScale().y, 0);
  animal_ = legFL_.found();
  for (Transform* child : transform().children()) all_.push_back({child, child->localPosition(), child->localRotation()});
}

void CharacterPoser::Turn(Limb& limb, const Quaternion& q) {
  for (Part& p : limb.parts) {
    const Vector3 at = limb.pivot + q * (p.position - limb.pivot) + Vector3(0, -lowered_, 0);
    p.t->setLocalPosition(at);
    p.t->setLocalRotation(q * p.rotation);
  }
}

void CharacterPoser::Lower(float y) {
  if (y == lowered_) return;
  lowered_ = y;
  for (Part& p : all_) p.t->setLocalPosition(p.position + Vector3(0, -y, 0));
}

void CharacterPoser::LateUpdate() {
  if (!animator) return;
  // Limbs no camera can see keep their last pose: every pose is worked out afresh from the rest
  // pose, so a character that comes into view is right in that same frame. Most of a crowd round
  // the town is out of view. The ball is generous, as the camera may still move this frame.
  if (!Camera::allCameras().empty() && !Camera::AnySees(transform().position() + Vector3(0, 1, 0), kSeenRadius)) return;
  const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  const std::string_view state = animator->GetCurrentStateName(0);
  const float phase = info.normalizedTime * kTau;
  const float s = std::sin(phase);
  const Quaternion none = Quaternion::identity();

  if (animal_) {
    float fl = 0, fr = 0, bl = 0, br = 0, headDip = 0, low = 0;
    if (state == "Move") {
      fl = br = legSwing * s;  // a trot: diagonal pairs together
      fr = bl = -legSwing * s;
    } else if (state == "Jump") {
      fl = fr = -55;
      bl = br = 50;
    } else if (state == "Eat") {
      headDip = 50 + 8 * std::sin(phase * 2);
    } else if (state == "Rest") {
      fl = fr = -80;
      bl = br = 80;
      low = 0.22f;
      headDip = 10;
    } else if (state == "happy") {
      low = -0.12f * std::fabs(std::sin(phase * 2));
      fl = fr = -25 * std::fabs(s);
    } else {
      headDip = 4 * s;
    }
    Lower(low);
    Turn(legFL_, AboutX(fl));
    Turn(legFR_, AboutX(fr));
    Turn(legBL_, AboutX(bl));
    Turn(legBR_, AboutX(br));
    if (head_.found()) Turn(head_, AboutX(headDip));
    return;
  }

  Quaternion armL = none, armR = none, legL = none, legR = none;
  float low = 0;
  if (state == "Move") {
    legL = AboutX(legSwing * s);
    legR = AboutX(-legSwing * s);
    armL = AboutX(-armSwing * s);
    armR = AboutX(armSwing * s);
  } else if (state == "Jump") {
    armL = AboutZ(-150);
    armR = AboutZ(150);
    legL = AboutX(-35);
    legR = AboutX(20);
  } else if (state == "Eat") {
    armR = AboutX(-105 + 12 * std::sin(phase * 2));  // a snack to the mouth
    armL = AboutX(-20);
  } else if (state == "Rest") {
    armL = AboutX(25) * AboutZ(-6 * s);  // hands behind the back, swaying
    armR = AboutX(25) * AboutZ(6 * s);
    low = 0.02f * (1 + s);
  } else if (state == "Sit") {
    legL = legR = AboutX(-85);
    armL = armR = AboutX(-40);
    low = 0.3f;
  } else if (state == "happy") {
    armL = AboutZ(-(140 + 20 * std::sin(phase * 2)));
    armR = AboutZ(140 + 20 * std::sin(phase * 2));
    low = -0.1f * std::fabs(std::sin(phase * 2));
  } else {
    armL = AboutZ(-3 * s);
    armR = AboutZ(3 * s);
  }
  Lower(low);
  Turn(armL_, armL);
  Turn(armR_, armR);
  Turn(legL_, legL);
  Turn(legR_, legR);
}

PT_COMPONENT(CharacterPoser) {
  t.field("animator", &CharacterPoser::animator);
  t.field("legSwing", &CharacterPoser::legSwing);
  t.field("armSwing", &CharacterPoser::armSwing);
}

}  // namespace pt
