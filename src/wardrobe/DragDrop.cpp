/*
 * Places sticker copies on the board and sells the locked ones. SelectItem looks up the owned key:
 * an owned sticker goes straight to InstantiateItem while there is room, and a locked one is
 * offered through the MenuManager, with InstantiateItem queued on buySystem as the purchase
 * handler. InstantiateItem makes the copy, moves it along the cascade, records ownership and
 * counts it through Add2d. The board count and the cascade position are separate: removing a copy
 * lowers only the count.
 */
#include "wardrobe/DragDrop.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/MenuManager.h"

namespace pt {
namespace {

void Show(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

PT_RECORD(Imageobject, "Imageobject") {
  r.field("name", &Imageobject::name);
  r.field("shipped", &Imageobject::shipped);
  r.field("selected", &Imageobject::selected);
  r.field("PrefabObj", &Imageobject::PrefabObj);
  r.field("loock", &Imageobject::loock);
}

PT_COMPONENT(DragDrop) {
  t.field("menuManager", &DragDrop::menuManager);
  t.field("numberof2d", &DragDrop::numberof2d);
  t.field("maxObject12", &DragDrop::maxObject12);
  t.field("vector", &DragDrop::vector);
  t.field("items", &DragDrop::items);
  t.field("itemSelected", &DragDrop::itemSelected);
  t.field("TrachObject", &DragDrop::TrachObject);
  t.field("step", &DragDrop::step);
  t.op("SelectItem", &DragDrop::SelectItem);
  t.op("InstantiateItem", &DragDrop::InstantiateItem);
  t.op("ShowTrash", &DragDrop::ShowTrash);
  t.op("Add2d", &DragDrop::Add2d);
  t.op("Remove2d", &DragDrop::Remove2d);
  t.op("UnlockAllItems", &DragDrop::UnlockAllItems);
}

float DragDrop::CanvasScale() const {
  const RectTransform* rt = GetComponent<RectTransform>();
  const Canvas* c = rt ? rt->canvas() : nullptr;
  return c ? c->scaleFactor() : 1.0f;
}

Vector3 DragDrop::Anchor() const {
  if (const RectTransform* rt = GetComponent<RectTransform>()) rt->Sync();
  return transformImage ? transformImage->position() : transform().position();
}

void DragDrop::Start() {
  if (!menuManager) menuManager = gameObject().scene().FindObjectOfType<MenuManager>(true);
  transformImage = &transform();
  vector = Anchor();
  // The cascade restarts here, but numberof2d keeps the scene's starting count.
  cascade_ = 0;
  if (items.empty()) return;
  // Defaults are keyed on the first sticker alone.
  if (Store::HasKey(items[0].name)) {
    // Lock markers are only ever hidden by this component, so a locked sticker relies on the scene
    // to have its marker showing.
    for (Imageobject& s : items) {
      s.shipped = Store::GetInt(s.name);
      if (s.shipped == 1) Show(s.loock, false);
    }
  } else {
    for (const Imageobject& s : items) {
      Store::SetInt(s.name, s.shipped);
      Store::SetInt(s.name + "selected", s.selected);
      if (s.shipped == 1) Show(s.loock, false);
    }
    Log::Trace("doesn't have key");
  }
}

// The purchase handlers in buySystem are bound to this component, so they are taken out before it
// goes away.
void DragDrop::OnDestroy() { MenuManager::buySystem.RemoveObject(this); }

void DragDrop::SelectItem(int i) {
  if (i < 0 || i >= static_cast<int>(items.size())) {
    Log::Error("DragDrop: no sticker " + std::to_string(i));
    return;
  }
  itemSelected = i;
  if (Store::GetInt(items[static_cast<size_t>(i)].name) == 1) {
    if (numberof2d < kCapacity) {
      InstantiateItem();
    } else {
      // A full board places nothing; it sends the cascade back to the start, so the next copy
      // lands one step from the anchor.
      vector = Anchor();
      cascade_ = 0;
      Show(maxObject12, true);
    }
    return;
  }
  if (!menuManager) {
    Log::Error("DragDrop: there is no MenuManager to sell sticker '" + items[static_cast<size_t>(i)].name + "'");
    return;
  }
  // Game rule: a bought sticker is placed at once, even on a full board.
  menuManager->GetItem(kPrice);
  // The handler carries no index: it places whichever sticker itemSelected names when it runs.
  MenuManager::buySystem.Add(Handler::Bind(this, &DragDrop::InstantiateItem));
}

void DragDrop::InstantiateItem() {
  if (itemSelected < 0 || itemSelected >= static_cast<int>(items.size())) return;
  Imageobject& s = items[static_cast<size_t>(itemSelected)];
  if (!s.PrefabObj || !s.PrefabObj->root()) {
    Log::Error("DragDrop: sticker '" + s.name + "' has no copy template");
    return;
  }
  GameObject* copy = gameObject().scene().Instantiate(*s.PrefabObj->root(), &transform());
  // Counted before the position is worked out, so the first copy already sits one step off the
  // anchor. With a step of 0.2 and a canvas scale of 2, the third copy is 0.2 * 2 * 3 = 1.2 units
  // away on x and y.
  ++cascade_;
  // Recomputed from the anchor rather than added on, so a window resize between two taps
  // keeps the cascade on the board.
  vector = Anchor() + step * (CanvasScale() * static_cast<float>(cascade_));
  copy->transform().setPosition(vector);
  // Written for owned stickers too, where it changes nothing; for a bought one this is what
  // records the ownership.
  Store::SetInt(s.name, 1);
  Store::SetInt(s.name + "selected", 1);
  s.shipped = 1;
  Show(s.loock, false);
  Add2d();
}

void DragDrop::ShowTrash(bool active) {
  if (TrachObject && !TrachObject->destroyed()) TrachObject->SetActive(active);
}

void DragDrop::Add2d() { ++numberof2d; }

void DragDrop::Remove2d() {
  // Never drops below zero. A purchase on a full board can bring the count to 21, and then two
  // removals are needed before an owned sticker fits again.
  if (numberof2d > 0) --numberof2d;
}

void DragDrop::UnlockAllItems() {
  for (Imageobject& s : items) {
    Store::SetInt(s.name, 1);
    s.shipped = 1;
    Show(s.loock, false);
  }
}

}  // namespace pt
