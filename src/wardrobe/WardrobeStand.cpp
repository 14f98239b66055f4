#include "wardrobe/WardrobeStand.h"

#include <cmath>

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
  t.op("Spin", &WardrobeStand::Spin);
}

void WardrobeStand::Start() {
  // Hidden characters count too: the one chosen next must already wear the new colours.
  skins_ = gameObject().scene().FindObjectsOfType<skin>(true);
  hair_ = gameObject().scene().FindObjectsOfType<changeMaterial>(true);
  ShowSkinMarker();
}

void WardrobeStand::Update() {
  if (held_ > 0) {
    held_ -= Time::deltaTime();
    return;
  }
  Transform& t = turntable ? turntable->transform() : transform();
  t.Rotate(Vector3(0, turnSpeed * Time::deltaTime(), 0));
}

void WardrobeStand::Spin(float pixels) {
  if (!std::isfinite(pixels)) return;
  Transform& t = turntable ? turntable->transform() : transform();
  // The camera looks at the stand's front, so a drag to the right turns it to the right.
  t.Rotate(Vector3(0, -pixels * kDegreesPerPixel, 0));
  held_ = kHoldSeconds;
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
