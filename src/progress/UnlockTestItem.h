#pragma once
// A stand-in item for trying the unlock panel by hand on the menu: it asks the coin desk the way
// the shops do (GetItem, then its unlock handler on MenuManager.buySystem) and, once bought,
// shows its `owned` marker in place of its lock. It keeps nothing in the save; a new visit starts
// it locked.
#include "platform/scene.h"

namespace pt {

class UnlockTestItem : public Component {
 public:
  int price = 300;
  GameObject* owned = nullptr;
  GameObject* lockMarker = nullptr;

  void Tap();
  void Unlock();
  void OnDestroy() override;

  int unlockCount() const { return unlocks_; }

 private:
  int unlocks_ = 0;
};

}  // namespace pt
