#pragma once
// The school desk. During school the player who walks up to it is offered the sit button;
// sitting down opens the math quiz and glides the player into the seat, and getting up (the
// quiz's leave button) ends school for everybody and restarts its countdown.
//
// Game rule: the sit button shows only while it is school time and the player stands at the
// desk, never while seated, and is gone once the player has left the desk.
#include <vector>

#include "platform/scene.h"

namespace pt {

class Character;
class Collider;
class QuizQuestion;
class SchoolManager;

class SitManager : public Component {
 public:
  QuizQuestion* quizQuestion = nullptr;
  GameObject* Quiz = nullptr;
  GameObject* sitButton = nullptr;
  std::vector<GameObject*> objectDesable;
  SchoolManager* schoolManager = nullptr;
  GameObject* trans1 = nullptr;  // seat pose
  GameObject* trans2 = nullptr;  // stand-up pose

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void SetDown();
  void Leave();

  bool seated() const { return seated_; }

 private:
  Character* character = nullptr;  // the player motor that last came to the desk
  ObjectRef characterObject_;       // tells a destroyed avatar from a live one
  bool seated_ = false;
  Character* LiveCharacter() const;
};

}  // namespace pt
