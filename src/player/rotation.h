#pragma once
// A turntable for a displayed model: touch-drag turns it continuously, two buttons nudge it.
#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class rotation : public Component {
 public:
  GameObject* playerObject = nullptr;
  float m_RotationCoeff = 200;  // degrees per unit of "Mouse X" per second

  void Start() override;
  void Update() override;
  void right();
  void left();

  static void Describe(TypeBuilder<rotation>& t);

 private:
  void Turn(float degrees);

  float rotat = 0;  // extra button turn rate, degrees per second
};

}  // namespace pt
