/*
 * Turns a character between four fixed views and fires its animation triggers. Start prepares one
 * rotation per view; the arrows pick the next view from currentState, and ShowView stores it and
 * updates the character and the label together. The character, animator and label may each be
 * unset, and then only that part is skipped.
 */
#include "minigames/UIManager.h"

#include "platform/animation.h"
#include "platform/ui.h"

namespace pt {

// The angles are read once, so changing a Y value later has no effect on the views. Only the state
// is set to front: the character and label keep their scene look until the first arrow.
void UIManager::Start() {
  characterFrontRotation = Quaternion::Euler({0, frontYRotationValue, 0});
  characterBackRotation = Quaternion::Euler({0, backYRotationValue, 0});
  characterRightRotation = Quaternion::Euler({0, rightYRotationValue, 0});
  characterLeftRotation = Quaternion::Euler({0, leftYRotationValue, 0});
  currentState = ViewState::frontView;
}

void UIManager::Trigger(const char* name) {
  if (characterAnimator) characterAnimator->SetTrigger(name);
}

void UIManager::TriggerIdle() { Trigger("idleTrigger"); }
void UIManager::TriggerWalk() { Trigger("walkTrigger"); }
void UIManager::TriggerRun() { Trigger("runTrigger"); }
void UIManager::TriggerBow() { Trigger("bowTrigger"); }

void UIManager::ShowView(ViewState view) {
  currentState = view;
  // The front pair is the starting value, which is why the frontView case has nothing to do.
  const Quaternion* rotation = &characterFrontRotation;
  const std::string* text = &frontText;
  switch (view) {
    case ViewState::frontView: break;
    case ViewState::rightView: rotation = &characterRightRotation, text = &rightText; break;
    case ViewState::LeftView: rotation = &characterLeftRotation, text = &leftText; break;
    case ViewState::backView: rotation = &characterBackRotation, text = &backText; break;
  }
  if (character) character->transform().setRotation(*rotation);
  if (viewStatusText) viewStatusText->setText(*text);
}

// Each step here is undone by RightArrow: front goes to right, and from right RightArrow returns
// to front. A change to one order needs the same change in the other.
void UIManager::LeftArrow() {
  switch (currentState) {
    case ViewState::frontView: ShowView(ViewState::rightView); break;
    case ViewState::rightView: ShowView(ViewState::backView); break;
    case ViewState::backView: ShowView(ViewState::LeftView); break;
    case ViewState::LeftView: ShowView(ViewState::frontView); break;
  }
}

void UIManager::RightArrow() {
  switch (currentState) {
    case ViewState::frontView: ShowView(ViewState::LeftView); break;
    case ViewState::LeftView: ShowView(ViewState::backView); break;
    case ViewState::backView: ShowView(ViewState::rightView); break;
    case ViewState::rightView: ShowView(ViewState::frontView); break;
  }
}

// These names are the text form of the views, and LeftView is spelled with a capital L unlike the
// other three.
PT_ENUM(UIManager::ViewState, "ViewState",
        {{"frontView", UIManager::ViewState::frontView},
         {"rightView", UIManager::ViewState::rightView},
         {"LeftView", UIManager::ViewState::LeftView},
         {"backView", UIManager::ViewState::backView}});

PT_COMPONENT(UIManager) {
  t.field("character", &UIManager::character);
  t.field("characterAnimator", &UIManager::characterAnimator);
  t.field("viewStatusText", &UIManager::viewStatusText);
  t.field("frontYRotationValue", &UIManager::frontYRotationValue);
  t.field("backYRotationValue", &UIManager::backYRotationValue);
  t.field("rightYRotationValue", &UIManager::rightYRotationValue);
  t.field("leftYRotationValue", &UIManager::leftYRotationValue);
  t.op("TriggerIdle", &UIManager::TriggerIdle);
  t.op("TriggerWalk", &UIManager::TriggerWalk);
  t.op("TriggerRun", &UIManager::TriggerRun);
  t.op("TriggerBow", &UIManager::TriggerBow);
  t.op("LeftArrow", &UIManager::LeftArrow);
  t.op("RightArrow", &UIManager::RightArrow);
}

}  // namespace pt
