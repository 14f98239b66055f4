#pragma once
// The menu's bridge to the survey offer wall: the player opens the wall from a button (behind the
// parental gate), answers surveys there, and the coins the wall reports are credited through the
// menu's MenuManager.RewardCoins, with the reward panel.
//
// The wall's key ("survey_api_key", 28 hexadecimal characters) and user id ("survey_user_id", 5
// digits) are settings, never in source and never logged; with either missing or malformed the
// wall stays off and the button says that no survey is there. What the wall reports is taken
// only as a whole number of coins from 1 to 10000: anything else credits nothing.
#include <string>

#include "platform/scene.h"

namespace pt {

class MenuManager;

class DemoSurveyScript : public Component {
 public:
  static constexpr int kMaxReward = 10000;
  static constexpr const char* kBarColor = "#211548";
  static constexpr const char* kBarTextColor = "#FFFFFF";

  MenuManager* menuManager = nullptr;

  void Start() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

  // The menu button: with a survey there, the gate, then the wall; otherwise a trace line.
  void ShowRewardCenter();

  // The wall's callbacks, by name.
  void OnReward(const std::string& quantity);
  void OnRewardCenterOpened();
  void OnRewardCenterClosed();
  void OnSurveyAvailable(const std::string& text);

  // `quantity` as the coins it stands for: decimal digits only, 1 to kMaxReward; else false.
  static bool ReadQuantity(const std::string& quantity, int& coins);

 private:
  int coins = 0;  // the last reward the wall reported
};

}  // namespace pt
