#pragma once
// The dance battle's tug-of-war bar. Every player hit pulls the balance 0.05 towards full, every
// opponent hit 0.05 towards empty; full wins, empty loses. The player's avatar rides along the
// bar, 5 canvas units per hit.
//
// The balance is kept in double precision, so a hit and a counter-hit cancel exactly and ten net
// hits from half full always decide the match, whatever the order of the hits.
//
// Game decision: the first result of a match is final. Once the bar has reported a win or a
// loss, later hits (arrows still in flight, a last opponent hit) move neither the bar nor the
// avatar, and nothing is reported again.
#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class Image;

class SliderProgressionController : public Component {
 public:
  // A filled image: its fill amount is the balance; the starting fill is scene data.
  Image* slider = nullptr;
  Image* avatarSlider = nullptr;

  void updateSlider(float value);
  void updateAvatar(float value);

  float fill() const;
  bool matchDecided() const { return decided_; }

  void Awake() override;

 private:
  bool decided_ = false;
  double balance_ = 0.5;
};

}  // namespace pt
