#pragma once
// Makes a dancer on the dance stage move to the music: a bounce on every beat while the track
// plays, quicker steps for "Walk" and "Run", a bow for "Bow". Our dancers are built from
// primitives, so the moves are this object's own sway rather than animation clips.
#include "platform/data.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class Animator;
class AudioSource;

class DancerMoves : public Component {
 public:
  Animator* animator = nullptr;   // the dancer's state machine; none: always the idle bounce
  AudioSource* music = nullptr;   // bounces only while it plays; none: always
  float beatsPerMinute = 120;
  float bounceHeight = 0.12f;     // world units
  float phase = 0;                // in beats, so two dancers need not move as one

  void Start() override;
  void Update() override;

 private:
  Vector3 basePosition_;
  Quaternion baseRotation_;
};

}  // namespace pt
