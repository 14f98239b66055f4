#pragma once
// One choice of the character shop: its key, its defaults for a fresh store, and the scene objects
// that together show it.
#include <string>
#include <vector>

namespace pt {

class GameObject;

struct CharacterClass {
  std::string name;  // the key; for a character the hub spawns, its template's object name
  int price = 0;     // shown only; no logic reads it
  int shipped = 0;   // owned; this value is the default for a fresh store
  int selected = 0;  // chosen; likewise
  std::vector<GameObject*> character;
};

}  // namespace pt
