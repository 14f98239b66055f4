#pragma once
// The town's second line of defence after its edge walls: anything that moves on its own (a
// character's capsule, a falling body) and gets far below the ground is put back at the spawn
// point in use, instead of falling for ever with the camera following it into the sky.
#include <cstdint>
#include <vector>

#include "platform/data.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace pt {

class FallReset : public Component {
 public:
  float floorY = -10;                 // world height below which a mover counts as fallen out
  GameObject* resetPoint = nullptr;   // where fallen movers go; empty: the hub's spawn point in use

  void LateUpdate() override;

  static void Describe(TypeBuilder<FallReset>& t);

 private:
  Vector3 Target() const;
  static constexpr int kEvery = 30;  // frames between looks
  int frame_ = 0;
  // What the last look found, shown or hidden, and the state of the scene it was taken in.
  const Scene* cachedScene_ = nullptr;
  uint64_t cachedVersion_ = 0;
  std::vector<CharacterController*> controllers_;
  std::vector<Rigidbody*> bodies_;
};

}  // namespace pt
