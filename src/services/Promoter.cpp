#include "services/Promoter.h"

#include <string>

#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "services/ParentalGate.h"

namespace pt {

void Promoter::OpenURL(std::string_view url) {
  std::string address = Settings::Has(url) ? Settings::Get(url) : std::string(url);
  if (address.empty()) {
    Log::Trace("Promoter: no address to open");
    return;
  }
  ParentalGate::Ask(*this, [address] { Device::OpenURL(address); }, "promotion");
}

PT_COMPONENT(Promoter) { t.op("OpenURL", &Promoter::OpenURL); }

}  // namespace pt
