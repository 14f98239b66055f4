#pragma once
// One item of an item shop: its key, its price, its defaults for a fresh store, the scene object
// that shows it and its lock marker in the shop.
#include <string>

namespace pt {

class GameObject;

struct Items {
  std::string name;  // the key; name + "selected" is the chosen flag
  int price = 0;     // coins, through the unlock panel
  int shipped = 0;   // owned; this value is the default for a fresh store
  int selected = 0;  // chosen; likewise
  GameObject* character = nullptr;  // what the avatar wears for it
  GameObject* loock = nullptr;      // the lock marker on its shop button
};

}  // namespace pt
