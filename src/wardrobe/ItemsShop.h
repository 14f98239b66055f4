#pragma once
// One category of the wardrobe (hats, tops, shoes, hair colours, ...). In a shop menu (`inmenu`)
// it sells and picks items through the scene's MenuManager; anywhere else (the town's avatar, the
// race rider, the photo shoot) it only shows the item the player chose. Per item the store keeps
// the owned key (name) and the chosen key (name + "selected"); at most one item is chosen.
#include <vector>

#include "platform/scene.h"
#include "wardrobe/Items.h"

namespace pt {

class MenuManager;

class ItemsShop : public Component {
 public:
  MenuManager* menuManager = nullptr;  // looked up before the first frame when `inmenu`
  bool inmenu = false;
  std::vector<Items> items;
  int itemSelected = 0;

  void Start() override;
  void OnDestroy() override;

  void SelectItem(int i);
  void BuyItem();
  void selectitem();
  void ShowItemSelected();
  void UnlockAllItems();
  void delet();

 private:
  bool InRange(int i) const;
};

}  // namespace pt
