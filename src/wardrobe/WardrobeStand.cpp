#include "wardrobe/WardrobeStand.h"

#include "platform/data.h"
#include "platform/math.h"
#include "platform/store.h"
#include "platform/time.h"
#include "wardrobe/changeMaterial.h"
#include "wardrobe/skin.h"

namespace pt {

PT_COMPONENT(WardrobeStand) {
  t.field("turntable", &WardrobeStand::turntable);
  t.field("turnSpeed", &WardrobeStand::turnSpeed);
  t.field("skinMarkers", &WardrobeStand::skinMarkers);
  t.op("SelectSkin", &WardrobeStand::SelectSkin);
  t.op("PreviewHair", &WardrobeStand::PreviewHair);
}

void WardrobeStand::Start() {
  // Hidden characters count too: the one chosen next must already wear the new colours.
  skins_ = gameObject().scene().FindObjectsOfType<skin>(true);
  hair_ = gameObject().scene().FindObjectsOfType<changeMaterial>(true);
  ShowSkinMarker();
}

void WardrobeStand::Update() {
  Transform& t = turntable ? turntable->transform() : transform();
  t.Rotate(Vector3(0, turnSpeed * Time::deltaTime(), 0));
}

void WardrobeStand::SelectSkin(int i) {
  for (skin* s : skins_) s->SelectItem(i);
  ShowSkinMarker();
}

void WardrobeStand::PreviewHair(int i) {
  for (changeMaterial* h : hair_) h->selectcolor(i);
}

void WardrobeStand::ShowSkinMarker() {
  if (skins_.empty()) return;
  const int chosen = Store::GetInt(skins_.front()->name + "skin");
  for (size_t k = 0; k < skinMarkers.size(); ++k)
    if (skinMarkers[k]) skinMarkers[k]->SetActive(static_cast<int>(k) == chosen);
}

}  // namespace pt
