/*
 * Swells and fades one object for as long as an animation state lasts. Entry records the object's
 * scale and colour, each update redraws from those recorded values and the state's normalized
 * time, and exit puts them back, so changes do not add up from frame to frame. The callbacks each
 * find the object again through Target and share only what entry stored.
 */
#include "minigames/PopFlashBehaviour.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

GameObject* PopFlashBehaviour::Target(Animator& animator, const AnimatorStateInfo& info) const {
  for (const char* name : {"Pop", "Miss"})
    if (info.IsName(name))
      if (Transform* c = animator.transform().Find(name)) return &c->gameObject();
  return &animator.gameObject();
}

void PopFlashBehaviour::Apply(GameObject& target, float t) const {
  // Without the clamp, a time past 1 would go on enlarging the object and push alpha below zero.
  // At t = 0.5 the scale is 1.3 times the base and half the opacity is left.
  t = std::clamp(t, 0.0f, 1.0f);
  target.transform().setLocalScale(baseScale_ * (1 + kGrowth * t));
  // A group fades the picture with everything on it (an arrow's glyph); a lone picture fades itself.
  if (CanvasGroup* group = target.GetComponent<CanvasGroup>()) {
    group->alpha = 1 - t;
  } else if (Image* image = target.GetComponent<Image>()) {
    Color c = baseColor_;
    c.a = baseColor_.a * (1 - t);
    image->color = c;
  }
}

void PopFlashBehaviour::OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int) {
  if (animator.HasParameter(Animator::StringToHash("popup"))) animator.SetBool("popup", false);
  GameObject* target = Target(animator, info);
  // Kept for exit, which hides a child again but leaves the animated object itself active.
  child_ = target != &animator.gameObject();
  baseScale_ = target->transform().localScale();
  if (Image* image = target->GetComponent<Image>()) baseColor_ = image->color;
  if (child_) target->SetActive(true);
  if (AudioSource* sound = target->GetComponent<AudioSource>()) sound->Play();
  Apply(*target, 0);
}

void PopFlashBehaviour::OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int) {
  Apply(*Target(animator, info), info.normalizedTime);
}

void PopFlashBehaviour::OnStateExit(Animator& animator, const AnimatorStateInfo& info, int) {
  GameObject* target = Target(animator, info);
  target->transform().setLocalScale(baseScale_);
  if (CanvasGroup* group = target->GetComponent<CanvasGroup>()) {
    group->alpha = 1;
  } else if (Image* image = target->GetComponent<Image>()) {
    image->color = baseColor_;
  }
  if (child_) target->SetActive(false);
}

PT_STATE_BEHAVIOUR(PopFlashBehaviour);

}  // namespace pt
