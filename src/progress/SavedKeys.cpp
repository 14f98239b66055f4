#include "progress/SavedKeys.h"

#include "platform/store.h"

namespace pt {

void SavedKeys::Declare() {
  // Whole numbers: balances, counters, day flags and the presence flags.
  for (const char* key : {"coins", "level", "xp", "kawiibutton", "noakoButton", "eriButton", "hoshiButton",
                          "dailyrewards", "day1", "day2", "day3", "day4", "day5", "day6", "day7", "bonusrewards",
                          "FirstReward", "SpineTime", "Spinned", "Fashion", "VSChalange", "schoolTime", "MathQUIZ",
                          "privacy", "Rateus", "firsttuto"})
    Store::DeclareInt(key);
  // Texts: the place in town and the stored moments in time.
  for (const char* key : {"MyPosition", "daily", "bonus", "Spine", "Fs", "VS", "time"}) Store::DeclareText(key);
}

namespace {
// Before main, so before the store reads its file.
const bool kDeclared = (SavedKeys::Declare(), true);
}  // namespace

}  // namespace pt
