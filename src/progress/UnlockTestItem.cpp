/*
 * Sells one item through the coin desk. Start restores ownership from the save, and Tap opens an
 * offer and registers Unlock on the desk's shared event. A paid purchase fires that event, and
 * Unlock swaps the markers and saves the item.
 */
#include "progress/UnlockTestItem.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/MenuManager.h"

namespace pt {

void UnlockTestItem::Start() {
  if (name.empty() || Store::GetInt(name) != 1) return;
  if (owned) owned->SetActive(true);
  if (lockMarker) lockMarker->SetActive(false);
}

void UnlockTestItem::Tap() {
  if (owned && owned->activeSelf()) {
    Log::Trace("UnlockTestItem '" + gameObject().name() + "': already owned");
    return;
  }
  MenuManager* desk = MenuManager::Instance;
  if (!desk) {
    Log::Error("UnlockTestItem '" + gameObject().name() + "': there is no MenuManager to sell it");
    return;
  }
  if (offerPicture && picture) offerPicture->sprite = picture->sprite;
  if (offerPrice) offerPrice->setText(std::to_string(price));
  desk->GetItem(price);
  // Must come after GetItem, which clears buySystem: added earlier, this handler would be dropped
  // and the purchase would find nothing to unlock.
  MenuManager::buySystem.Add(Handler::Bind(this, &UnlockTestItem::Unlock));
}

void UnlockTestItem::Unlock() {
  ++unlocks_;
  Log::Trace("UnlockTestItem '" + gameObject().name() + "': unlocked");
  if (owned) owned->SetActive(true);
  if (lockMarker) lockMarker->SetActive(false);
  if (!name.empty()) {
    Store::SetInt(name, 1);
    // The coins are already taken: the purchase must survive a crash right after it.
    Store::Save();
  }
}

// The event is static and outlives this object, so a handler left in it could be called on a
// destroyed item.
void UnlockTestItem::OnDestroy() { MenuManager::buySystem.RemoveObject(this); }

PT_COMPONENT(UnlockTestItem) {
  t.field("name", &UnlockTestItem::name);
  t.field("price", &UnlockTestItem::price);
  t.field("owned", &UnlockTestItem::owned);
  t.field("lockMarker", &UnlockTestItem::lockMarker);
  t.field("picture", &UnlockTestItem::picture);
  t.field("offerPicture", &UnlockTestItem::offerPicture);
  t.field("offerPrice", &UnlockTestItem::offerPrice);
  t.op("Tap", &UnlockTestItem::Tap);
  t.op("Unlock", &UnlockTestItem::Unlock);
}

}  // namespace pt
