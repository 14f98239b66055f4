#pragma once
// The character picker: choices shown by groups of objects and picked without a price. It keeps,
// per choice, the owned key (name) and the chosen key (name + "selected"); the hub spawns the
// character whose chosen key is 1.
#include <vector>

#include "platform/scene.h"
#include "wardrobe/CharacterClass.h"

namespace pt {

class CharacterShop : public Component {
 public:
  std::vector<CharacterClass> items;
  int itemSelected = 0;

  void Start() override;

  void SelectItem(int i);
  void selectitem();
  void ShowItemSelected();
  void BuyItem();
  void delet();

 private:
  bool InRange(int i) const;
};

}  // namespace pt
