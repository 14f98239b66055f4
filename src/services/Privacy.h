#pragma once
// The privacy consent panel: shown at every opening of its scene until the player agrees. The
// agree button follows the check box every frame.
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class Privacy : public Component {
 public:
  // Names the setting that holds the privacy page's address (settings.json), so the address is
  // never in scene data or the log.
  std::string Link = "privacy_page";
  GameObject* privacyPloicy = nullptr;
  Button* iagreeb = nullptr;
  Toggle* mytoggle = nullptr;

  void OpenLink();  // behind the parental gate
  void IAgree();

  void Start() override;
  void Update() override;
};

}  // namespace pt
