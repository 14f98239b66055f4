/*
 * Seats the player at a desk whose trigger first records who came, so that a later SetDown has
 * someone to seat. seated_ splits the calls: SetDown works only while it is false, Leave only
 * while it is true, and a call out of turn is just traced. The recorded character is reached
 * through LiveCharacter, so an avatar destroyed in between is not touched.
 */
#include "characters/SitManager.h"

#include "minigames/QuizQuestion.h"
#include "minigames/SchoolManager.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/Character.h"

namespace pt {
namespace {

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

}  // namespace

// Tests the object reference because the raw pointer would keep its old address after the avatar
// is gone.
Character* SitManager::LiveCharacter() const { return characterObject_ ? character : nullptr; }

void SitManager::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  if (!schoolManager || !schoolManager->isSchool || seated_) return;
  Character* entering = other.gameObject().GetComponent<Character>();
  if (!entering) return;
  character = entering;
  characterObject_ = other.gameObject().Ref();
  Show(sitButton, true);
}

void SitManager::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  Show(sitButton, false);
}

void SitManager::SetDown() {
  Character* c = LiveCharacter();
  if (!c || seated_) {
    Log::Trace("SitManager.SetDown: nobody at the desk to sit down");
    return;
  }
  seated_ = true;
  Show(sitButton, false);
  Show(Quiz, true);
  if (quizQuestion) quizQuestion->FirtSit();
  // Both poses are handed over before SitStart, so this desk's targets are in place when it
  // begins.
  c->setPosition1 = trans1;
  c->setPosition2 = trans2;
  for (GameObject* o : objectDesable) Show(o, false);
  c->SitStart();
}

void SitManager::Leave() {
  if (!seated_) {
    Log::Trace("SitManager.Leave: nobody is seated");
    return;
  }
  // The desk is released even when the avatar no longer exists; only SitStop at the end needs a
  // live one.
  seated_ = false;
  for (GameObject* o : objectDesable) Show(o, true);
  if (schoolManager) {
    schoolManager->ResetSchoolTime();
    schoolManager->LeaveSchool();
  }
  Show(Quiz, false);
  Show(sitButton, false);
  if (Character* c = LiveCharacter()) c->SitStop();
}

PT_COMPONENT(SitManager) {
  t.field("quizQuestion", &SitManager::quizQuestion);
  t.field("Quiz", &SitManager::Quiz);
  t.field("sitButton", &SitManager::sitButton);
  t.field("objectDesable", &SitManager::objectDesable);
  t.field("schoolManager", &SitManager::schoolManager);
  t.field("trans1", &SitManager::trans1);
  t.field("trans2", &SitManager::trans2);
  t.op("SetDown", &SitManager::SetDown);
  t.op("Leave", &SitManager::Leave);
}

}  // namespace pt
