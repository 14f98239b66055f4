#pragma once
// Play without reading: the first time a child meets a mini-game, a hand glides to and fro over
// what to press (the lane buttons, the stick, the answers) for a few seconds, then goes. Whether it
// was shown is kept in the save under `storeKey`, so it shows once per player.
#include <string>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class FirstVisitHint : public Component {
 public:
  RectTransform* hand = nullptr;  // hidden unless the hint plays; takes no touch
  std::string storeKey;           // e.g. "hintDance"
  Vector2 from, to;               // the hand's anchoredPosition at both ends of its glide
  float period = 1.4f;            // seconds for one there-and-back
  float duration = 5;             // seconds the hint plays
  GameObject* showWith = nullptr;  // when set, the hint waits until this is first shown

  bool playing() const { return playing_; }

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Begin();
  bool waiting_ = false;
  bool playing_ = false;
  float elapsed_ = 0;
};

}  // namespace pt
