/*
 * Decides when the rating prompt may appear and sends both store links through the parental gate.
 * ShowRateUs can be called after every bonus, since it checks the stored answer and the connection
 * itself. Only the action behind the gate in RateUsYes stores that answer.
 */
#include "services/RateUs.h"

#include <string>

#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "services/ParentalGate.h"

namespace pt {
namespace {

void OpenSetting(const char* key) {
  const std::string address = Settings::Get(key);
  if (address.empty())
    Log::Trace(std::string("RateUs: no address in the settings for '") + key + "'");
  else
    Device::OpenURL(address, key);
}

}  // namespace

RateUs* RateUs::Instance = nullptr;

void RateUs::Awake() {
  Instance = this;
  if (!rateus) Log::Error("RateUs '" + gameObject().name() + "': 'rateus' is not set");
}

void RateUs::OnDestroy() {
  // Clears the pointer only if it is still this prompt's, so one that woke later stays reachable.
  if (Instance == this) Instance = nullptr;
}

void RateUs::ShowRateUs() {
  // The stored answer is checked first, so a player who has rated causes neither a connection
  // check nor a log line.
  if (Store::HasKey("Rateus")) return;
  if (!Device::IsInternetReachable()) {
    Log::Trace("RateUs: offline, the prompt waits for the next bonus");
    return;
  }
  if (rateus) rateus->SetActive(true);
}

void RateUs::RateUsYes() {
  // Rating is only counted once a grown-up has passed the gate: a child's tap on "Rate" that ends
  // at the gate must not hide the prompt for good.
  ParentalGate::Ask(
      *this,
      [this] {
        Store::SetInt("Rateus", 1);
        if (rateus) rateus->SetActive(false);
        OpenSetting("app_store_page");
      },
      "rate us");
}

void RateUs::MoreGames() {
  // Nothing is stored here, so looking at other games does not count as rating.
  ParentalGate::Ask(*this, [] { OpenSetting("developer_store_page"); }, "more games");
}

void RateUs::Close() {
  if (rateus) rateus->SetActive(false);
}

PT_COMPONENT(RateUs) {
  t.field("rateus", &RateUs::rateus);
  t.op("ShowRateUs", &RateUs::ShowRateUs);
  t.op("RateUsYes", &RateUs::RateUsYes);
  t.op("MoreGames", &RateUs::MoreGames);
  t.op("Close", &RateUs::Close);
  t.statics([] { RateUs::Instance = nullptr; });
}

}  // namespace pt
