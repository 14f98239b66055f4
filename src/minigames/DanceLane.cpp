/*
 * Keeps the list of arrows in a lane's hit zone and picks the one a press scores. Trigger events
 * add to inside_ through Track and erase on exit, Prune drops arrows that were destroyed, and
 * Refresh derives currentMovingObject and canBeClicked from the rest. A subclass calls StartLane
 * first, SpawnArrow on its own timer, and target followed by Hit to score.
 */
#include "minigames/DanceLane.h"

#include <algorithm>

#include "minigames/MovingArrowController.h"
#include "minigames/SliderProgressionController.h"
#include "minigames/UiManager.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/random.h"

namespace pt {

void DanceLane::StartLane() {
  Transform* up = transform().parent();
  // Arrows are made under the grandparent, so startPos is in its space; without one SpawnArrow
  // does nothing.
  parent = up ? up->parent() : nullptr;
  if (!parent) Log::Error("DanceLane: '" + gameObject().Path() + "' has no grandparent to spawn arrows under");
  if (!arrow || !arrow->root()) Log::Error("DanceLane: '" + gameObject().Path() + "' has no arrow template");
  if (!sliderProgressionController)
    Log::Error("DanceLane: '" + gameObject().Path() + "' has no sliderProgressionController");
  anim = GetComponent<Animator>();
  canBeClicked = false;
  waitTime = Random::Range(1.0f, 6.0f);
}

void DanceLane::SpawnArrow() {
  if (!arrow || !arrow->root() || !parent) return;
  GameObject* made = gameObject().scene().Instantiate(*arrow->root(), parent);
  made->transform().setRotation(transform().rotation());
  made->transform().setLocalPosition({startPos.x, startPos.y, 0});
}

void DanceLane::enablePopUp() {
  if (anim) anim->SetBool("popup", true);
}

void DanceLane::disablePopUp() {
  if (anim) anim->SetBool("popup", false);
}

bool DanceLane::MatchOpen() const {
  // A lane without a progress bar has no result to close it, so it stays open.
  return !sliderProgressionController || !sliderProgressionController->matchDecided();
}

void DanceLane::Prune() {
  // The raw arrow pointer is valid only while its object lives, so an entry goes once its
  // reference is null.
  std::erase_if(inside_, [](const Inside& i) { return !i.object; });
}

void DanceLane::Refresh() {
  currentMovingObject = nullptr;
  // Entries stand in order of arrival, so the first one not hit is the oldest: with A hit and B
  // and C not, B is chosen.
  for (const Inside& i : inside_)
    if (i.object && !i.arrow->hit()) {
      currentMovingObject = i.arrow;
      break;
    }
  canBeClicked = currentMovingObject != nullptr;
}

MovingArrowController* DanceLane::target() {
  Prune();
  Refresh();
  return currentMovingObject;
}

size_t DanceLane::arrowsInside() {
  Prune();
  return inside_.size();
}

void DanceLane::Track(GameObject& o) {
  auto* moving = o.GetComponent<MovingArrowController>();
  if (!moving) return;
  // Stay events report the same arrow again and again; without this check it would be listed many
  // times.
  const bool known = std::any_of(inside_.begin(), inside_.end(), [&o](const Inside& i) { return i.object.get() == &o; });
  if (!known) inside_.push_back({o.Ref(), moving});
  Prune();
  Refresh();
}

void DanceLane::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject().CompareTag("Arrow")) Track(other.gameObject());
}

void DanceLane::OnTriggerStay2D(Collider2D& other) {
  if (!other.gameObject().CompareTag("Arrow")) return;
  Track(other.gameObject());
  if (!canBeClicked) return;  // only arrows already hit are left: nothing to press for
  Log::Trace("Can Be Clicked");
  OnArrowStay();
}

void DanceLane::OnTriggerExit2D(Collider2D& other) {
  if (!other.gameObject().CompareTag("Arrow")) return;
  const GameObject* o = &other.gameObject();
  // The hit flag is read before the entry is erased; an arrow already hit leaves without counting
  // as a miss.
  bool missed = false;
  for (const Inside& i : inside_)
    if (i.object.get() == o && !i.arrow->hit()) missed = true;
  std::erase_if(inside_, [o](const Inside& i) { return !i.object || i.object.get() == o; });
  if (missed) OnArrowMissed();
  Refresh();
  if (!canBeClicked) Log::Trace("Can't Be Clicked");
}

void DanceLane::Hit(MovingArrowController& target, float pull) {
  if (UiManager::instance) UiManager::instance->updateCurrentScore();
  // Marks the arrow as hit, which lets the Refresh at the end move on to the next one.
  target.taskEnded();
  target.transform().setPosition(transform().position());
  enablePopUp();
  if (sliderProgressionController) sliderProgressionController->updateSlider(pull);
  Refresh();
}

}  // namespace pt
