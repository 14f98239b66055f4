#pragma once
// The dress-up stand: turns the avatar slowly so every side of an outfit shows, and passes the
// skin and hair buttons on to every character standing on it (only the chosen one is shown, but
// all of them wear the same tint and hair colour), with a marker on the chosen skin swatch.
#include <vector>

#include "platform/scene.h"

namespace pt {

class changeMaterial;
class skin;

class WardrobeStand : public Component {
 public:
  GameObject* turntable = nullptr;  // what turns; the stand's own object when unset
  float turnSpeed = 20;            // degrees per second
  std::vector<GameObject*> skinMarkers;  // marker i shows on the swatch of colour i

  void Start() override;
  void Update() override;

  void SelectSkin(int i);
  void PreviewHair(int i);

 private:
  void ShowSkinMarker();

  std::vector<skin*> skins_;
  std::vector<changeMaterial*> hair_;
};

}  // namespace pt
