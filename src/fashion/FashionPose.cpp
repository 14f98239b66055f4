#include "fashion/FashionPose.h"

#include "platform/data.h"

namespace pt {

namespace {

// Arms are found under every character on the stand, so whichever one the player plays poses.
void Collect(Transform& t, std::vector<Transform*>& arms, std::vector<Transform*>& hands, const char* arm,
             const char* hand) {
  for (Transform* c : t.children()) {
    const std::string& n = c->gameObject().name();
    if (n == arm) arms.push_back(c);
    if (n == hand) hands.push_back(c);
    Collect(*c, arms, hands, arm, hand);
  }
}

}  // namespace

const std::vector<FashionPose::Pose>& FashionPose::Poses() {
  // Standing tall, a cheer with both arms up, a wave to the side, a twirl with arms out.
  static const std::vector<Pose> poses = {{0, 0, 0}, {-14, 150, 150}, {18, 10, 120}, {-30, 80, 80}};
  return poses;
}

void FashionPose::Start() {
  baseRotation_ = transform().localRotation();
  for (float side : {-1.0f, 1.0f}) {
    std::vector<Transform*> arms, hands;
    Collect(transform(), arms, hands, side < 0 ? "ArmL" : "ArmR", side < 0 ? "HandL" : "HandR");
    // One arm per character: its upper piece and the hand that sits under the same parent.
    for (Transform* a : arms) {
      Arm arm;
      arm.side = side;
      arm.parts.push_back({a, a->localPosition(), a->localRotation()});
      for (Transform* h : hands)
        if (h->parent() == a->parent()) arm.parts.push_back({h, h->localPosition(), h->localRotation()});
      // The shoulder: the top of the arm's capsule (2 high, scaled).
      arm.shoulder = a->localPosition() + Vector3(0, a->localScale().y, 0);
      arms_.push_back(std::move(arm));
    }
  }
  Apply(Poses()[0]);
}

void FashionPose::NextPose() {
  pose_ = (pose_ + 1) % static_cast<int>(Poses().size());
  Apply(Poses()[static_cast<size_t>(pose_)]);
}

void FashionPose::Apply(const Pose& p) {
  transform().setLocalRotation(baseRotation_ * Quaternion::Euler(0, p.turn, 0));
  for (Arm& arm : arms_) {
    const float raise = arm.side < 0 ? p.armLeft : p.armRight;
    // Outwards is away from the body: the left arm turns clockwise about +Z seen from the front.
    const Quaternion q = Quaternion::AngleAxis(-arm.side * raise, Vector3(0, 0, 1));
    for (Part& part : arm.parts) {
      part.t->setLocalPosition(arm.shoulder + q * (part.position - arm.shoulder));
      part.t->setLocalRotation(q * part.rotation);
    }
  }
}

PT_COMPONENT(FashionPose) { t.op("NextPose", &FashionPose::NextPose); }

}  // namespace pt
