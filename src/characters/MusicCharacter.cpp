/*
 * Picks one random opponent at start, leaves the others in the list inactive and shows the
 * portrait stored at the same index.
 */
#include "characters/MusicCharacter.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/ui.h"

namespace pt {

void MusicCharacter::Start() {
  for (GameObject* e : enemies)
    if (e) e->SetActive(false);
  if (enemies.empty()) {
    Log::Error("MusicCharacter: no opponents in 'enemies'");
    return;
  }
  // The result is used as an index, so the upper bound must be exclusive: three opponents give 0,
  // 1 or 2.
  chosen_ = Random::Range(0, static_cast<int>(enemies.size()));
  if (GameObject* e = enemies[static_cast<size_t>(chosen_)]) e->SetActive(true);
  if (static_cast<size_t>(chosen_) >= spriteenemies.size()) {
    // A shorter portrait list is the designer's to fix; the opponent still dances.
    Log::Error("MusicCharacter: 'spriteenemies' has no portrait for opponent " + std::to_string(chosen_));
    return;
  }
  if (imageEnimies) imageEnimies->sprite = spriteenemies[static_cast<size_t>(chosen_)];
}

PT_COMPONENT(MusicCharacter) {
  t.field("enemies", &MusicCharacter::enemies);
  t.field("spriteenemies", &MusicCharacter::spriteenemies);
  t.field("imageEnimies", &MusicCharacter::imageEnimies);
}

}  // namespace pt
