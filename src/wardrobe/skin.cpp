#include "wardrobe/skin.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/store.h"

namespace pt {

PT_COMPONENT(skin) {
  t.field("name", &skin::name);
  t.field("materialSkin", &skin::materialSkin);
  t.field("colorSkin", &skin::colorSkin);
  t.op("SelectItem", &skin::SelectItem);
  t.op("ShowItemSelected", &skin::ShowItemSelected);
}

void skin::Start() {
  if (!Store::HasKey(name + "skin")) Store::SetInt(name + "skin", 0);
  ShowItemSelected();
}

// Game decision: an index outside the list (a save from a longer list, a hand-edited save, a
// bad button) keeps the colours the scene gave, with an error line, rather than reading past it.
bool skin::Apply(int i) {
  if (i < 0 || i >= static_cast<int>(colorSkin.size())) {
    Log::Error("skin '" + name + "': colour " + std::to_string(i) + " is not one of the " +
               std::to_string(colorSkin.size()) + " colours; the scene's colour stays");
    return false;
  }
  for (MeshRenderer* r : materialSkin)
    if (r) r->SetColor(colorSkin[static_cast<size_t>(i)]);
  return true;
}

void skin::ShowItemSelected() { Apply(Store::GetInt(name + "skin")); }

void skin::SelectItem(int i) {
  if (Apply(i)) Store::SetInt(name + "skin", i);
}

}  // namespace pt
