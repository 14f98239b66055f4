#include "wardrobe/ItemsShop.h"

#include "platform/data.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/store.h"
#include "progress/MenuManager.h"

namespace pt {
namespace {

void Show(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

PT_RECORD(Items, "Items") {
  r.field("name", &Items::name);
  r.field("price", &Items::price);
  r.field("shipped", &Items::shipped);
  r.field("selected", &Items::selected);
  r.field("character", &Items::character);
  r.field("loock", &Items::loock);
}

PT_COMPONENT(ItemsShop) {
  t.field("menuManager", &ItemsShop::menuManager);
  t.field("inmenu", &ItemsShop::inmenu);
  t.field("items", &ItemsShop::items);
  t.field("itemSelected", &ItemsShop::itemSelected);
  t.op("SelectItem", &ItemsShop::SelectItem);
  t.op("BuyItem", &ItemsShop::BuyItem);
  t.op("selectitem", &ItemsShop::selectitem);
  t.op("ShowItemSelected", &ItemsShop::ShowItemSelected);
  t.op("UnlockAllItems", &ItemsShop::UnlockAllItems);
  t.op("delet", &ItemsShop::delet);
}

bool ItemsShop::InRange(int i) const {
  if (i >= 0 && i < static_cast<int>(items.size())) return true;
  Log::Error("ItemsShop on '" + gameObject().name() + "': no item " + std::to_string(i));
  return false;
}

void ItemsShop::Start() {
  if (inmenu && !menuManager) menuManager = gameObject().scene().FindObjectOfType<MenuManager>(true);
  // Unlike the character shop, each item gets its defaults on its own, so an item added to a
  // shop later starts with its scene values while the others keep what the player did.
  for (Items& item : items) {
    if (Store::HasKey(item.name)) continue;
    Store::SetInt(item.name, item.shipped);
    Store::SetInt(item.name + "selected", item.selected);
    Show(item.character, false);
    if (item.shipped == 1 && inmenu) Show(item.loock, false);
  }
  Log::Trace("doesn't have key");
  for (Items& item : items) {
    item.shipped = Store::GetInt(item.name);
    Show(item.character, false);
    if (item.shipped == 1 && inmenu) Show(item.loock, false);
  }
  Log::Trace("has key");
  ShowItemSelected();
}

void ItemsShop::OnDestroy() { MenuManager::buySystem.RemoveObject(this); }

void ItemsShop::ShowItemSelected() {
  for (const Items& item : items) {
    Show(item.character, false);
    if (Store::GetInt(item.name + "selected") == 1) {
      Show(item.character, true);
      Log::Trace(item.name + "selected");
    }
  }
}

void ItemsShop::SelectItem(int i) {
  if (!InRange(i)) return;
  itemSelected = i;
  for (const Items& item : items) Show(item.character, false);
  if (Store::GetInt(items[i].name) == 1) {
    selectitem();
    return;
  }
  if (!menuManager) {
    // Outside a shop menu there is no desk to sell it; the shop shows the stored choice again.
    Log::Trace("ItemsShop on '" + gameObject().name() + "': '" + items[i].name + "' is locked and there is no MenuManager here");
    ShowItemSelected();
    return;
  }
  menuManager->GetItem(items[i].price);
  MenuManager::buySystem.Add(Handler::Bind(this, &ItemsShop::BuyItem));
}

void ItemsShop::BuyItem() {
  if (!InRange(itemSelected)) return;
  Store::SetInt(items[itemSelected].name, 1);
  items[itemSelected].shipped = 1;
  Show(items[itemSelected].loock, false);
  SelectItem(itemSelected);
}

void ItemsShop::selectitem() {
  if (!InRange(itemSelected)) return;
  for (const Items& item : items) Store::SetInt(item.name + "selected", 0);
  const Items& chosen = items[itemSelected];
  Store::SetInt(chosen.name + "selected", 1);
  Log::Trace(chosen.name + "selected");
  Show(chosen.character, true);
  if (inmenu) Show(chosen.loock, false);
  // Game rule: the one explicit write-out of the game, so a purchase survives a crash right after.
  Store::Save();
}

void ItemsShop::UnlockAllItems() {
  for (Items& item : items) {
    Store::SetInt(item.name, 1);
    item.shipped = 1;
    Show(item.loock, false);
  }
}

void ItemsShop::delet() {
  Log::Trace("ItemsShop: every saved key erased");
  Store::DeleteAll();
}

}  // namespace pt
