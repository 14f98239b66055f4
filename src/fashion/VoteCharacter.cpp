/*
 * Dresses a contestant by switching on one piece per clothing list, all at the same style index,
 * and looks up the crowd's votes for that style. Check does its work once and records which lists
 * are long enough to use; ShowStyle and GetTheNamber call it themselves, so they do not depend on
 * Awake having run first.
 */
#include "fashion/VoteCharacter.h"

#include <string>

#include "platform/data.h"
#include "platform/log.h"

namespace pt {

namespace {

// This only switches pieces on, so the old outfit must be hidden first.
void ShowEntry(const std::vector<GameObject*>& pieces, bool usable, int ii) {
  if (!usable || ii < 0 || ii >= static_cast<int>(pieces.size())) return;
  if (GameObject* o = pieces[static_cast<size_t>(ii)]) o->SetActive(true);
}

void HideAll(const std::vector<GameObject*>& pieces) {
  for (GameObject* o : pieces)
    if (o) o->SetActive(false);
}

}  // namespace

void VoteCharacter::Awake() { Check(); }

void VoteCharacter::Check() {
  if (checked_) return;
  checked_ = true;
  const std::string who = gameObject().name();
  const auto check = [&](const std::vector<GameObject*>& pieces, const char* list, bool mayBeEmpty) {
    if (mayBeEmpty && pieces.empty()) return true;
    // A list that is too short is dropped whole, so its pieces do not show for some styles and go
    // missing for others.
    if (static_cast<int>(pieces.size()) >= kStyles) return true;
    Log::Error("VoteCharacter '" + who + "': " + list + " holds " + std::to_string(pieces.size()) +
               " pieces where " + std::to_string(kStyles) + " styles need one each; it is left off");
    return false;
  };
  headOk_ = check(Head, "Head", false);
  hairsOk_ = check(Hairs, "Hairs", false);
  glassOk_ = check(Glass, "Glass", false);
  eyesOk_ = check(eyes, "eyes", false);
  dressOk_ = check(dress, "dress", false);
  // Having no skirts is allowed: nothing is logged, and skirtOk_ is false.
  skirtOk_ = check(skirt, "skirt", true) && !skirt.empty();
  shoesOk_ = check(shoes, "shoes", false);
  if (static_cast<int>(RateNumer.size()) < kStyles)
    Log::Error("VoteCharacter '" + who + "': RateNumer holds " + std::to_string(RateNumer.size()) +
               " vote counts where " + std::to_string(kStyles) + " styles need one each; the missing ones read 0");
}

void VoteCharacter::ShowStyle(int ii) {
  Check();
  // Undressing covers the lists Check refused too, so their pieces end up hidden.
  initclothes();
  ShowEntry(Head, headOk_, ii);
  ShowEntry(Hairs, hairsOk_, ii);
  ShowEntry(Glass, glassOk_, ii);
  ShowEntry(eyes, eyesOk_, ii);
  ShowEntry(dress, dressOk_, ii);
  ShowEntry(shoes, shoesOk_, ii);
  if (!skirt.empty()) {
    Log::Trace(gameObject().name());
    ShowEntry(skirt, skirtOk_, ii);
  }
}

void VoteCharacter::initclothes() {
  HideAll(Head);
  HideAll(Hairs);
  HideAll(Glass);
  HideAll(eyes);
  HideAll(dress);
  HideAll(shoes);
  if (!skirt.empty()) HideAll(skirt);
}

int VoteCharacter::GetTheNamber(int ii) {
  Check();
  // Unlike the clothes, a short vote list is still used as far as it goes: with 10 counts, index 9
  // is read and index 10 gives 0.
  if (ii < 0 || ii >= static_cast<int>(RateNumer.size())) return 0;
  return RateNumer[static_cast<size_t>(ii)];
}

PT_COMPONENT(VoteCharacter) {
  t.field("RateNumer", &VoteCharacter::RateNumer);
  t.field("Head", &VoteCharacter::Head);
  t.field("Hairs", &VoteCharacter::Hairs);
  t.field("Glass", &VoteCharacter::Glass);
  t.field("eyes", &VoteCharacter::eyes);
  t.field("dress", &VoteCharacter::dress);
  t.field("skirt", &VoteCharacter::skirt);
  t.field("shoes", &VoteCharacter::shoes);
  t.op("ShowStyle", &VoteCharacter::ShowStyle);
  t.op("initclothes", &VoteCharacter::initclothes);
}

}  // namespace pt
