/*
 * Shows the consent panel until the "privacy" key exists and opens the privacy page through the
 * parental gate. Start looks only at whether the key is there, not at its value.
 */
#include "services/Privacy.h"

#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "services/ParentalGate.h"

namespace pt {

void Privacy::Start() {
  if (!privacyPloicy) {
    Log::Error("Privacy '" + gameObject().name() + "': 'privacyPloicy' is not set");
    return;
  }
  if (!Store::HasKey("privacy")) privacyPloicy->SetActive(true);
}

void Privacy::Update() {
  if (iagreeb && mytoggle) iagreeb->interactable = mytoggle->isOn();
}

void Privacy::OpenLink() {
  ParentalGate::Ask(
      *this,
      [this] {
        // Looked up when the gate is passed, not when the button is tapped. Using the component
        // here relies on the gate checking that its owner still exists.
        const std::string address = Settings::Get(Link);
        if (address.empty()) {
          Log::Trace("Privacy: no address in the settings for '" + Link + "'");
          return;
        }
        Device::OpenURL(address, Link);
      },
      "privacy policy");
}

void Privacy::IAgree() { Store::SetInt("privacy", 1); }

PT_COMPONENT(Privacy) {
  t.field("Link", &Privacy::Link);
  t.field("privacyPloicy", &Privacy::privacyPloicy);
  t.field("iagreeb", &Privacy::iagreeb);
  t.field("mytoggle", &Privacy::mytoggle);
  t.op("OpenLink", &Privacy::OpenLink);
  t.op("IAgree", &Privacy::IAgree);
}

}  // namespace pt
