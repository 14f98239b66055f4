#pragma once
// A stand-in item for trying the unlock panel by hand on the menu: it asks the coin desk the way
// the shops do (GetItem, then its unlock handler on MenuManager.buySystem) and, once bought,
// shows its `owned` marker in place of its lock. Ownership is kept like every item's: 1 under
// `name` (a wardrobe item's key, so what is bought here is owned in the wardrobe too), written out
// at once; with no name it keeps nothing and a new visit starts it locked.
#include <string>

#include "platform/scene.h"

namespace pt {

class Image;
class Text;

class UnlockTestItem : public Component {
 public:
  std::string name;  // the item's key in the save
  int price = 300;
  GameObject* owned = nullptr;
  GameObject* lockMarker = nullptr;
  // The unlock panel shows what is on offer: this tile's picture goes into `offerPicture` and
  // the price into `offerPrice` before the panel opens (either may be left empty).
  Image* picture = nullptr;
  Image* offerPicture = nullptr;
  Text* offerPrice = nullptr;

  void Start() override;
  void Tap();
  void Unlock();
  void OnDestroy() override;

  int unlockCount() const { return unlocks_; }

 private:
  int unlocks_ = 0;
};

}  // namespace pt
