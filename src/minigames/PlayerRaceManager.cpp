/*
 * Tracks the player's way through the checkpoints and reports progress and the win to the
 * RaceManager. numberoftarget is both the count passed and the index of the next one due, and only
 * that one has its marker on. The list must be filled before Start, which sets up the markers.
 */
#include "minigames/PlayerRaceManager.h"

#include "minigames/RaceManager.h"
#include "minigames/TargetManager.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace pt {
namespace {

void Marker(GameObject* checkpoint, bool active) {
  if (!checkpoint) return;
  if (TargetManager* m = checkpoint->GetComponent<TargetManager>()) m->SetActive(active);
}

}  // namespace

void PlayerRaceManager::Start() {
  for (GameObject* t : targetrace) Marker(t, false);
  if (!targetrace.empty()) Marker(targetrace[0], true);
  raceManager = gameObject().scene().FindObjectOfType<RaceManager>(true);
  if (!raceManager) Log::Error("PlayerRaceManager: no RaceManager in the scene; the finish will not count");
}

void PlayerRaceManager::OnTriggerEnter(Collider& other) {
  GameObject& touched = other.gameObject();
  if (!touched.CompareTag("RaceTargert")) return;
  int i = -1;
  // The last match wins, so a checkpoint should stand in the list only once.
  for (size_t k = 0; k < targetrace.size(); ++k)
    if (targetrace[k] == &touched) i = static_cast<int>(k);
  if (i < 0 || i != numberoftarget) return;
  const int count = static_cast<int>(targetrace.size());
  ++numberoftarget;
  Marker(targetrace[static_cast<size_t>(i)], false);
  // After the last checkpoint there is no next marker to light. With three checkpoints, touching
  // index 2 makes numberoftarget 3, which skips this line and meets the win test below.
  if (numberoftarget < count) Marker(targetrace[static_cast<size_t>(numberoftarget)], true);
  if (raceManager) raceManager->SliderManager(static_cast<float>(numberoftarget));
  Log::Trace(std::to_string(i));
  if (i == count - 1 && numberoftarget == count) {
    Log::Trace("Player win");
    if (raceManager) raceManager->CheckRace(true);
  }
}

PT_COMPONENT(PlayerRaceManager) {
  t.field("numberoftarget", &PlayerRaceManager::numberoftarget);
  t.field("targetrace", &PlayerRaceManager::targetrace);
  t.field("position", &PlayerRaceManager::position);
}

}  // namespace pt
