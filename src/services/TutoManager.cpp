/*
 * Shows the first-run hint and clears it away when the fashion show is started. Start, ShowArrow
 * and StartFashion all test and then store "firsttuto", so whichever runs first uses up the hint
 * panel's single showing.
 */
#include "services/TutoManager.h"

#include "platform/data.h"
#include "platform/store.h"

namespace pt {
namespace {

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

void TutoManager::Start() {
  if (!Store::HasKey("firsttuto")) {
    ShowArrow();
    Store::SetInt("firsttuto", 1);
  }
}

void TutoManager::ShowArrow() {
  // The key must be tested before it is stored below. The arrow has no such test and shows on
  // every call.
  if (!Store::HasKey("firsttuto")) SetShown(TutoFashion, true);
  Store::SetInt("firsttuto", 1);
  SetShown(arrow, true);
}

void TutoManager::StartFashion() {
  for (GameObject* o : desableObject) SetShown(o, false);
  SetShown(buttonGo, true);
  SetShown(arrow, false);
  SetShown(goFashionButton, false);
  if (!Store::HasKey("firsttuto")) SetShown(TutoFashion, true);
  Store::SetInt("firsttuto", 1);
}

PT_COMPONENT(TutoManager) {
  t.field("desableObject", &TutoManager::desableObject);
  t.field("goFashionButton", &TutoManager::goFashionButton);
  t.field("buttonGo", &TutoManager::buttonGo);
  t.field("arrow", &TutoManager::arrow);
  t.field("TutoFashion", &TutoManager::TutoFashion);
  t.op("ShowArrow", &TutoManager::ShowArrow);
  t.op("StartFashion", &TutoManager::StartFashion);
}

}  // namespace pt
