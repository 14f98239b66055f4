/*
 * Keeps four menu buttons in step with keys in the store. Start reads each key and sets the
 * matching button and lock; Unlock writes the key first and then refreshes the roster held in
 * Instance, if there is one. An unlock made without a roster therefore shows up at the next Start.
 */
#include "wardrobe/Vozad.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pt {

Vozad* Vozad::Instance = nullptr;

PT_COMPONENT(Vozad) {
  t.field("vozadButton", &Vozad::vozadButton);
  t.field("vozadLock", &Vozad::vozadLock);
  t.field("noakoButton", &Vozad::noakoButton);
  t.field("noakoLock", &Vozad::noakoLock);
  t.field("eriButton", &Vozad::eriButton);
  t.field("eriLock", &Vozad::eriLock);
  t.field("hoshiButton", &Vozad::hoshiButton);
  t.field("hoshiLock", &Vozad::hoshiLock);
  t.op("UnilockVozad", &Vozad::UnilockVozad);
  t.op("UnilockNoako", &Vozad::UnilockNoako);
  t.op("Unilockeri", &Vozad::Unilockeri);
  t.op("Unilockhoshi", &Vozad::Unilockhoshi);
  t.statics([] { Vozad::Instance = nullptr; });
}

std::string_view Vozad::KeyOf(Friend f) {
  switch (f) {
    case Friend::Vozad: return "kawiibutton";
    case Friend::Noako: return "noakoButton";
    case Friend::Eri: return "eriButton";
    case Friend::Hoshi: return "hoshiButton";
  }
  // Reached only by a value outside the enum, which then shares the first friend's key.
  return "kawiibutton";
}

bool Vozad::IsUnlocked(Friend f) { return Store::HasKey(KeyOf(f)); }

void Vozad::Awake() { Instance = this; }

void Vozad::OnDestroy() {
  // A newer roster may already have taken Instance in its Awake; the check keeps an older one from
  // clearing it.
  if (Instance == this) Instance = nullptr;
}

void Vozad::Show(Friend f, bool unlocked) {
  Button* button = nullptr;
  GameObject* lock = nullptr;
  switch (f) {
    case Friend::Vozad: button = vozadButton, lock = vozadLock; break;
    case Friend::Noako: button = noakoButton, lock = noakoLock; break;
    case Friend::Eri: button = eriButton, lock = eriLock; break;
    case Friend::Hoshi: button = hoshiButton, lock = hoshiLock; break;
  }
  // Either reference may be unset in the scene; the other is still updated.
  if (button) button->interactable = unlocked;
  if (lock) lock->SetActive(!unlocked);
}

void Vozad::Start() {
  for (Friend f : {Friend::Vozad, Friend::Noako, Friend::Eri, Friend::Hoshi}) Show(f, IsUnlocked(f));
}

void Vozad::Unlock(Friend f) {
  // IsUnlocked tests only that the key exists, so a stored 0 would unlock just as well.
  Store::SetInt(KeyOf(f), 1);
  Log::Trace(std::string("unlocked ") + std::string(KeyOf(f)));
  if (Instance) Instance->Show(f, true);
}

void Vozad::UnilockVozad() { Unlock(Friend::Vozad); }
void Vozad::UnilockNoako() { Unlock(Friend::Noako); }
void Vozad::Unilockeri() { Unlock(Friend::Eri); }
void Vozad::Unilockhoshi() { Unlock(Friend::Hoshi); }

}  // namespace pt
