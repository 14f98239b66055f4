#pragma once
// One sticker of the sticker room's palette: its key, its defaults, the template of the copy
// placed on the board and its lock marker.
#include <string>

namespace pt {

class GameObject;
class Template;

struct Imageobject {
  std::string name;  // the key; name + "selected" is written when a copy is placed
  int shipped = 0;   // owned; default for a fresh store
  int selected = 0;  // default for a fresh store; nothing in the room reads it
  const Template* PrefabObj = nullptr;
  GameObject* loock = nullptr;
};

}  // namespace pt
