/*
 * Moves a dancer in code: each frame turns the music's time into beats, and the beats into a hop,
 * a sway and a lean chosen by the animator's state. Start must run first, since every hop is
 * measured from the position it stores.
 */
#include "minigames/DancerMoves.h"

#include <cmath>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/time.h"

namespace pt {

namespace {
constexpr float kPi = 3.14159265f;
}

void DancerMoves::Start() {
  basePosition_ = transform().localPosition();
  baseRotation_ = transform().localRotation();
}

void DancerMoves::Update() {
  // The turn buttons set the rotation; the sway is added to whatever heading they chose.
  const Quaternion heading = transform().localRotation();
  const bool playing = !music || music->isPlaying();
  // At 120 beats per minute, 0.25 seconds is half a beat, the top of a hop. Without playing music
  // the game clock keeps the beat.
  const float beats = (playing && music ? music->time() : Time::time()) * beatsPerMinute / 60 + phase;
  float speed = 1, height = bounceHeight, lean = 0, sway = 6;
  if (animator) {
    const AnimatorStateInfo s = animator->GetCurrentAnimatorStateInfo(0);
    if (s.IsName("Walk")) speed = 2, sway = 10;
    else if (s.IsName("Run")) speed = 4, height *= 1.5f, sway = 14;
    else if (s.IsName("Bow")) speed = 0, lean = 35 * std::sin(std::fmin(s.normalizedTime, 1.0f) * kPi);
  }
  if (!playing) height *= 0.25f, sway *= 0.3f;
  const float t = beats * speed;
  const float hop = height * std::fabs(std::sin(t * kPi));
  transform().setLocalPosition(basePosition_ + Vector3(0, hop, 0));
  const Vector3 e = heading.eulerAngles();
  // Only the heading's yaw is kept, so last frame's lean and sway do not pile up.
  transform().setLocalRotation(Quaternion::Euler({lean, e.y, sway * std::sin(t * kPi * 0.5f)}));
}

PT_COMPONENT(DancerMoves) {
  t.field("animator", &DancerMoves::animator);
  t.field("music", &DancerMoves::music);
  t.field("beatsPerMinute", &DancerMoves::beatsPerMinute);
  t.field("bounceHeight", &DancerMoves::bounceHeight);
  t.field("phase", &DancerMoves::phase);
}

}  // namespace pt
