/*
 * Keeps mylevel in step with the saved "level" key, which starts at 1 when absent. Initlevel never
 * looks at that number, so changing the level does not change which choices are open.
 */
#include "progress/LevelItems.h"

#include "platform/data.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pt {

void LevelItems::Start() {
  if (!Store::HasKey("level")) Store::SetInt("level", 1);
  mylevel = Store::GetInt("level");
  Initlevel();
}

void LevelItems::Initlevel() {
  for (const LvlItems& item : items) {
    if (item.character) item.character->interactable = true;
    // Update comes through here every frame, so a lock already hidden is skipped.
    if (item.loock && item.loock->activeSelf()) item.loock->SetActive(false);
  }
}

void LevelItems::Setlevel(int level) {
  Store::SetInt("level", level);
  mylevel = Store::GetInt("level");
  Initlevel();
}

PT_COMPONENT(LevelItems) {
  t.field("mylevel", &LevelItems::mylevel);
  t.field("items", &LevelItems::items);
  t.op("Initlevel", &LevelItems::Initlevel);
  t.op("Setlevel", &LevelItems::Setlevel);
}

}  // namespace pt
