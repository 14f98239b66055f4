#include "wardrobe/changeMaterial.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/store.h"

namespace pt {

PT_RECORD(MaterialOBJ, "MaterialOBJ") {
  r.field("name", &MaterialOBJ::name);
  r.field("shipped", &MaterialOBJ::shipped);
  r.field("selected", &MaterialOBJ::selected);
}

PT_COMPONENT(changeMaterial) {
  t.field("hairrender", &changeMaterial::hairrender);
  t.field("hairPieces", &changeMaterial::hairPieces);
  t.field("haircolor", &changeMaterial::haircolor);
  t.field("materialOBJ", &changeMaterial::materialOBJ);
  t.op("selectcolor", &changeMaterial::selectcolor);
  t.op("ShowItemSelected", &changeMaterial::ShowItemSelected);
}

void changeMaterial::Start() {
  if (materialOBJ.empty()) return;
  if (Store::HasKey(materialOBJ[0].name)) {
    for (MaterialOBJ& m : materialOBJ) m.shipped = Store::GetInt(m.name);
  } else {
    for (const MaterialOBJ& m : materialOBJ) Store::SetInt(m.name + "selected", m.selected);
  }
  ShowItemSelected();
}

// Game decision: records and materials that do not pair up are a content mistake; the hair keeps
// the scene's material, with an error line, instead of taking a material that belongs to another
// record or none at all.
bool changeMaterial::ListsMatch() const {
  if (materialOBJ.size() == haircolor.size()) return true;
  Log::Error("changeMaterial on '" + gameObject().name() + "': " + std::to_string(materialOBJ.size()) +
             " colour records for " + std::to_string(haircolor.size()) + " materials; the hair keeps its colour");
  return false;
}

void changeMaterial::ShowItemSelected() {
  if (!ListsMatch()) return;
  // When several are chosen the last one wins, as each is applied in order.
  for (size_t c = 0; c < materialOBJ.size(); ++c) {
    if (Store::GetInt(materialOBJ[c].name + "selected") != 1) continue;
    selectcolor(static_cast<int>(c));
    Log::Trace(materialOBJ[c].name + "selected");
  }
}

void changeMaterial::selectcolor(int color) {
  if (color < 0 || color >= static_cast<int>(haircolor.size()) || !haircolor[static_cast<size_t>(color)]) {
    Log::Error("changeMaterial on '" + gameObject().name() + "': no hair material " + std::to_string(color));
    return;
  }
  Material* m = haircolor[static_cast<size_t>(color)];
  if (hairrender) hairrender->SetSharedMaterial(m);
  for (MeshRenderer* r : hairPieces)
    if (r) r->SetSharedMaterial(m);
}

}  // namespace pt
