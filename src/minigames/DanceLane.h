#pragma once
// What the player's and the opponent's dance lanes share: spawning arrows into the lane at random
// intervals while the match plays, and knowing which arrows are inside the lane's hit zone (its
// 2D trigger volume, for objects tagged "Arrow").
//
// Game decision: a lane keeps every arrow inside its zone, not only the last one in. A press hits
// the oldest arrow not yet hit; an arrow already hit scores nothing again; an arrow leaving never
// disarms a lane that still holds another; an arrow removed at the end of its life leaves no
// reference behind.
#include <vector>

#include "platform/data.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class Animator;
class MovingArrowController;
class SliderProgressionController;

class DanceLane : public Component {
 public:
  const Template* arrow = nullptr;
  SliderProgressionController* sliderProgressionController = nullptr;
  float waitTime = 0;
  float timeOffset = 0;
  bool canBeClicked = false;
  Vector2 startPos;  // in the spawn parent's local space

  void enablePopUp();
  void disablePopUp();

  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerStay2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  // The arrow a press would hit now (the oldest one inside not yet hit), or null.
  MovingArrowController* target();
  size_t arrowsInside();

 protected:
  // Lane start, shared by both kinds: the spawn parent, the animation and the first wait.
  void StartLane();
  void SpawnArrow();
  // Scores the target arrow for whichever side this lane plays: the score, the arrow's pop, the
  // lane's pop and the pull on the bar.
  void Hit(MovingArrowController& arrow, float pull);
  // Whether the match is still open; a press after the result does nothing.
  bool MatchOpen() const;
  virtual void OnArrowStay() {}
  // An arrow went through the zone without being hit.
  virtual void OnArrowMissed() {}

  Transform* parent = nullptr;
  Animator* anim = nullptr;
  MovingArrowController* currentMovingObject = nullptr;

 private:
  void Track(GameObject& arrowObject);
  void Prune();
  void Refresh();
  struct Inside {
    ObjectRef object;
    MovingArrowController* arrow = nullptr;
  };
  std::vector<Inside> inside_;
};

}  // namespace pt
