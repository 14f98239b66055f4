#pragma once
// The dance scene's dancer preview: turn the dancer to look at it from each side, and play its
// moves. (Not the match's UiManager: the two classes differ in one letter.)
#include <string>

#include "platform/data.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class Animator;
class Text;

class UIManager : public Component {
 public:
  enum class ViewState { frontView = 0, rightView = 1, LeftView = 2, backView = 3 };

  GameObject* character = nullptr;
  Animator* characterAnimator = nullptr;
  Text* viewStatusText = nullptr;
  float frontYRotationValue = -18;
  float backYRotationValue = 150;
  float rightYRotationValue = 60;
  float leftYRotationValue = -100;

  void Start() override;

  void TriggerIdle();
  void TriggerWalk();
  void TriggerRun();
  void TriggerBow();
  // front -> right -> back -> left -> front
  void LeftArrow();
  // front -> left -> back -> right -> front
  void RightArrow();

  ViewState view() const { return currentState; }

 private:
  void Trigger(const char* name);
  void ShowView(ViewState view);

  Quaternion characterFrontRotation, characterBackRotation, characterRightRotation, characterLeftRotation;
  std::string frontText = "Front View";
  std::string backText = "Back View";
  std::string rightText = "Right View";
  std::string leftText = "Left View";
  ViewState currentState = ViewState::frontView;
};

}  // namespace pt
