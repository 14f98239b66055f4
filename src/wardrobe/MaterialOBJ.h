#pragma once
// One hair colour: its item key and its defaults, parallel to a `changeMaterial` material list.
#include <string>

namespace pt {

struct MaterialOBJ {
  std::string name;  // the colour item's key; name + "selected" is its chosen flag
  int shipped = 0;   // owned, refreshed from the store; nothing here acts on it
  int selected = 0;  // default of the chosen flag for a fresh store
};

}  // namespace pt
