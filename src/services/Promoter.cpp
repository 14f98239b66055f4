/*
 * Turns a button's text into an address, then leaves the opening to the parental gate.
 */
#include "services/Promoter.h"

#include <string>

#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "services/ParentalGate.h"

namespace pt {

void Promoter::OpenURL(std::string_view url) {
  const bool named = Settings::Has(url);
  // A known setting name gives its stored address; other text is the address itself, with an empty
  // setting name.
  std::string address = named ? Settings::Get(url) : std::string(url);
  std::string setting = named ? std::string(url) : std::string();
  if (address.empty()) {
    Log::Trace("Promoter: no address to open");
    return;
  }
  ParentalGate::Ask(*this, [address, setting] { Device::OpenURL(address, setting); }, "promotion");
}

PT_COMPONENT(Promoter) { t.op("OpenURL", &Promoter::OpenURL); }

}  // namespace pt
