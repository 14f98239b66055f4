/*
 * Connects the survey wall to the coin desk. Start checks the two settings and only then
 * initialises the wall and names this object as its listener. A reward comes back as text to
 * OnReward, goes through ReadQuantity and ends in MenuManager.RewardCoins. No flag records that
 * the wall stayed off, so ShowRewardCenter relies on what the wall itself says about available
 * surveys.
 */
#include "services/DemoSurveyScript.h"

#include <cctype>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/survey_wall.h"
#include "progress/MenuManager.h"
#include "services/ParentalGate.h"

namespace pt {
namespace {

constexpr const char* kKeySetting = "survey_api_key";
constexpr const char* kUserSetting = "survey_user_id";
constexpr const char* kTitleSetting = "survey_bar_title";

// Taking unsigned char matters: the <cctype> functions are undefined for negative values other
// than EOF, which a plain char can hold.
bool Hex(unsigned char c) { return std::isxdigit(c) != 0; }
bool Digit(unsigned char c) { return std::isdigit(c) != 0; }

// The length must match exactly, so an empty setting fails before any character is looked at.
bool AllOf(const std::string& s, size_t length, bool (*is)(unsigned char)) {
  if (s.size() != length) return false;
  for (unsigned char c : s)
    if (!is(c)) return false;
  return true;
}

}  // namespace

void DemoSurveyScript::Start() {
  if (!menuManager) Log::Error("DemoSurveyScript '" + gameObject().name() + "': 'menuManager' is not set");
  // Only the names of the settings reach the log, never their values.
  const std::string key = Settings::Get(kKeySetting);
  const std::string user = Settings::Get(kUserSetting);
  if (!AllOf(key, 28, Hex)) {
    Log::Error(std::string("DemoSurveyScript: the setting ") + kKeySetting +
               " is not 28 hexadecimal characters; the survey wall stays off");
    return;
  }
  if (!AllOf(user, 5, Digit)) {
    Log::Error(std::string("DemoSurveyScript: the setting ") + kUserSetting + " is not 5 digits; the survey wall stays off");
    return;
  }
  SurveyWall::Initialise(key, user);
  SurveyWall::SetListener(gameObject().name());
  const std::string title = Settings::Get(kTitleSetting);
  SurveyWall::SetNavigationBarText(title.empty() ? "Fun polls" : title);
  SurveyWall::SetNavigationBarColor(kBarColor);
  SurveyWall::SetNavigationBarTextColor(kBarTextColor);
}

// Only gaining focus and entering a pause are passed on. The end of a pause does nothing by
// itself, so resuming depends on focus coming back.
void DemoSurveyScript::OnApplicationFocus(bool focused) {
  if (focused) SurveyWall::Resume();
}

void DemoSurveyScript::OnApplicationPause(bool paused) {
  if (paused) SurveyWall::Pause();
}

void DemoSurveyScript::ShowRewardCenter() {
  if (!SurveyWall::IsSurveyAvailable()) {
    Log::Trace("DemoSurveyScript: no survey available");
    return;
  }
  // The wall is a place to earn coins by answering questions: a grown-up opens it.
  ParentalGate::Ask(
      *this,
      [] {
        // Asked again because the gate takes time to answer, and the survey seen before it opened
        // may be gone.
        if (SurveyWall::IsSurveyAvailable())
          SurveyWall::ShowRewardCenter();
        else
          Log::Trace("DemoSurveyScript: no survey available");
      },
      "survey wall");
}

// Builds the number digit by digit: "250" goes 2, 25, 250. A sign, space or decimal point fails at
// once, while leading zeros pass, so "007" reads as 7. `out` is written only on success.
bool DemoSurveyScript::ReadQuantity(const std::string& quantity, int& out) {
  if (quantity.empty()) return false;
  int value = 0;
  for (unsigned char c : quantity) {
    if (!std::isdigit(c)) return false;
    value = value * 10 + (c - '0');
    // Tested after every digit, so the value entering the next step is at most 10000 and the
    // result at most 100009, however long the text is.
    if (value > kMaxReward) return false;  // and never near overflow
  }
  // Catches text made only of zeros, such as "0" or "000".
  if (value < 1) return false;
  out = value;
  return true;
}

void DemoSurveyScript::OnReward(const std::string& quantity) {
  // The text comes from outside the game, so the log gets its Printable form while the parsing
  // works on the raw text.
  const std::string shown = Log::Printable(quantity);
  int amount = 0;
  if (!ReadQuantity(quantity, amount)) {
    Log::Trace("DemoSurveyScript: the wall reported \"" + shown + "\", not a whole number of coins from 1 to " +
               std::to_string(kMaxReward) + "; nothing is credited");
    return;
  }
  coins = amount;
  Log::Trace("DemoSurveyScript: the wall reported " + shown + " coins");
  if (!menuManager) {
    Log::Error("DemoSurveyScript: no MenuManager; " + shown + " coins are not credited");
    return;
  }
  menuManager->RewardCoins(coins);
}

void DemoSurveyScript::OnRewardCenterOpened() { Log::Trace("DemoSurveyScript: reward centre opened"); }
void DemoSurveyScript::OnRewardCenterClosed() { Log::Trace("DemoSurveyScript: reward centre closed"); }

void DemoSurveyScript::OnSurveyAvailable(const std::string& text) {
  Log::Trace("DemoSurveyScript: survey available: " + Log::Printable(text));
}

PT_COMPONENT(DemoSurveyScript) {
  t.field("menuManager", &DemoSurveyScript::menuManager);
  t.op("ShowRewardCenter", &DemoSurveyScript::ShowRewardCenter);
  t.op("OnReward", &DemoSurveyScript::OnReward);
  t.op("OnRewardCenterOpened", &DemoSurveyScript::OnRewardCenterOpened);
  t.op("OnRewardCenterClosed", &DemoSurveyScript::OnRewardCenterClosed);
  t.op("OnSurveyAvailable", &DemoSurveyScript::OnSurveyAvailable);
}

}  // namespace pt
