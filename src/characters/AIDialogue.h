#pragma once
// On each talking street character: offers the talk button when the player comes close (not
// during school) and puts the character's name and introduction on the talk panel.
#include <string>

#include "platform/physics.h"
#include "platform/scene.h"

namespace pt {

class AICharacter;
class SpeakSystem;

class AIDialogue : public Component {
 private:
  AICharacter* aICharacter = nullptr;
  SpeakSystem* speakSystem = nullptr;

 public:
  std::string characterName;
  std::string characterIntroduction;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace pt
