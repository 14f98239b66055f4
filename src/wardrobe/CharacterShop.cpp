/*
 * Keeps the owned and chosen characters in the store and mirrors the choice in the scene. Start
 * reads the owned flags back or writes the defaults, then ShowItemSelected turns on the groups
 * whose chosen key is 1. A tap runs through SelectItem, which swaps the visible group, and
 * selectitem, which settles the chosen flags; BuyItem joins the same path. After the defaults are
 * written, the choice is read from the store, not from the items' own selected fields.
 */
#include "wardrobe/CharacterShop.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"

namespace pt {
namespace {

void ShowAll(const CharacterClass& item, bool show) {
  for (GameObject* o : item.character)
    if (o) o->SetActive(show);
}

}  // namespace

PT_RECORD(CharacterClass, "CharacterClass") {
  r.field("name", &CharacterClass::name);
  r.field("price", &CharacterClass::price);
  r.field("shipped", &CharacterClass::shipped);
  r.field("selected", &CharacterClass::selected);
  r.field("character", &CharacterClass::character);
}

PT_COMPONENT(CharacterShop) {
  t.field("items", &CharacterShop::items);
  t.field("itemSelected", &CharacterShop::itemSelected);
  t.op("SelectItem", &CharacterShop::SelectItem);
  t.op("selectitem", &CharacterShop::selectitem);
  t.op("ShowItemSelected", &CharacterShop::ShowItemSelected);
  t.op("BuyItem", &CharacterShop::BuyItem);
  t.op("delet", &CharacterShop::delet);
}

bool CharacterShop::InRange(int i) const {
  if (i >= 0 && i < static_cast<int>(items.size())) return true;
  Log::Error("CharacterShop on '" + gameObject().name() + "': no choice " + std::to_string(i));
  return false;
}

void CharacterShop::Start() {
  if (items.empty()) return;
  // The defaults are written all at once, keyed on the first choice alone.
  if (Store::HasKey(items[0].name)) {
    for (CharacterClass& item : items) {
      item.shipped = Store::GetInt(item.name);
      ShowAll(item, false);
    }
  } else {
    for (const CharacterClass& item : items) {
      Store::SetInt(item.name, item.shipped);
      Store::SetInt(item.name + "selected", item.selected);
      ShowAll(item, false);
    }
  }
  ShowItemSelected();
}

void CharacterShop::ShowItemSelected() {
  for (const CharacterClass& item : items) {
    ShowAll(item, false);
    if (Store::GetInt(item.name + "selected") == 1) {
      ShowAll(item, true);
      Log::Trace(item.name + "selected");
    }
  }
}

void CharacterShop::SelectItem(int i) {
  if (!InRange(i)) return;
  // selectitem takes no argument and works on this index, so it must be set before the call below.
  itemSelected = i;
  for (const CharacterClass& item : items) ShowAll(item, false);
  ShowAll(items[i], true);
  Store::SetInt(items[i].name, 1);
  Store::SetInt(items[i].name + "selected", 1);
  selectitem();
}

void CharacterShop::selectitem() {
  if (!InRange(itemSelected)) return;
  // Clearing every flag before setting one leaves a single chosen character: with three distinct
  // keys and index 2, the flags end as 0, 0, 1.
  for (const CharacterClass& item : items) Store::SetInt(item.name + "selected", 0);
  Store::SetInt(items[itemSelected].name + "selected", 1);
  Log::Trace(items[itemSelected].name + "selected");
}

void CharacterShop::BuyItem() {
  if (!InRange(itemSelected)) return;
  Store::SetInt(items[itemSelected].name, 1);
  SelectItem(itemSelected);
}

// Empties the whole store, not just this shop's keys; the items in memory and the objects on show
// stay as they are.
void CharacterShop::delet() { Store::DeleteAll(); }

}  // namespace pt
