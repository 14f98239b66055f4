/*
 * Checks reachability every frame and switches the panel only when its own state disagrees, so
 * SetActive runs on changes alone.
 */
#include "services/NoInternet.h"

#include "platform/data.h"
#include "platform/device.h"

namespace pt {

void NoInternet::Update() {
  if (!internetPanel) return;
  const bool offline = !Device::IsInternetReachable();
  if (internetPanel->activeSelf() != offline) internetPanel->SetActive(offline);
}

PT_COMPONENT(NoInternet) { t.field("internetPanel", &NoInternet::internetPanel); }

}  // namespace pt
