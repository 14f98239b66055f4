#pragma once
// The dress-up stand: turns the avatar slowly so every side of an outfit shows (a finger dragged
// sideways over it turns it by hand; the slow turn waits while it does), and passes the skin and
// hair buttons on to every character standing on it (only the chosen one is shown, but all of
// them wear the same tint and hair colour), with a marker on the chosen skin swatch.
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
  // Turns by hand: `pixels` of sideways drag (SpinPad); holds the slow turn for a moment.
  void Spin(float pixels);

  static constexpr float kDegreesPerPixel = 0.5f;
  static constexpr float kHoldSeconds = 1.5f;

 private:
  void ShowSkinMarker();

  float held_ = 0;  // seconds left before the slow turn goes on
  std::vector<skin*> skins_;
  std::vector<changeMaterial*> hair_;
};

}  // namespace pt
