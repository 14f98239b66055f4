#pragma once
// One travelling arrow of the dance battle. Its travel comes from its 2D body's settings in the
// template alone; it removes itself 7 seconds after it was made, hit or not, so the number of
// live arrows stays bounded by the lanes' spawn rates.
#include <vector>

#include "platform/data.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class Animator;
class Image;
class Rigidbody2D;

class MovingArrowController : public Component {
 public:
  static constexpr float kLifetime = 7.0f;
  static constexpr float kPopSeconds = 0.6f;

  std::vector<Color> color;  // one is drawn per arrow and tints its image

  void Awake() override;
  void Start() override;

  // A lane scored this arrow: it pops, stops where it is put and goes 0.6 seconds later.
  void taskEnded();
  bool hit() const { return hit_; }
  Color drawnColor() const { return mat; }

 private:
  Animator* anim = nullptr;
  Rigidbody2D* rb = nullptr;
  Color mat = Color::white();
  Image* rendrer = nullptr;
  bool hit_ = false;
};

}  // namespace pt
