#pragma once
// The survey offer wall: a grown-up-gated place where the player answers surveys and earns
// coins. The game initialises it, names the scene object that listens, and opens the reward
// centre; the wall calls the listener back by name (GameObject::SendMessage, delivered on the
// main loop at the start of a frame, never while the wall is paused):
//   OnReward(quantity)        the quantity earned, as the wall's own text (untrusted: check it)
//   OnRewardCenterOpened()    OnRewardCenterClosed()
//   OnSurveyAvailable(text)   an offer is there, with the wall's words for it
//
// The desktop wall is our own: a panel in the game's UI (templates/shell/survey_wall.json over
// the playing scene) with a few short picture polls from content/surveys/polls.json. Finishing
// them reports the coins the file names; the answers are kept nowhere and nothing is sent
// anywhere. A finished round rests until the next day of the local clock (the day is kept in the
// save, "pt.surveyDay"). Scripted runs have an offer exactly when told and report what they are
// told.
//
// Internals: survey_wall.cpp.
#include <string>
#include <string_view>

namespace pt {

class SurveyWall {
 public:
  static constexpr const char* kDayKey = "pt.surveyDay";

  // The key and the user id are the app's own settings; they are never logged.
  static void Initialise(std::string_view apiKey, std::string_view userId);
  static bool initialised();
  static void SetListener(std::string_view objectName);
  static void SetNavigationBarText(std::string_view text);
  // "#rrggbb"; anything else is refused with an error line and the colour stays.
  static void SetNavigationBarColor(std::string_view hex);
  static void SetNavigationBarTextColor(std::string_view hex);
  static void Pause();
  static void Resume();
  static bool paused();
  static bool IsSurveyAvailable();
  // Opens the reward centre when an offer is there; otherwise only a trace line.
  static void ShowRewardCenter();
  static bool open();

  // The frame's start: the wall's callbacks reach the listener here.
  static void DeliverQueued();

  // --- App and test side. ---
  static void UseDesktopBehaviour();  // our own picture polls
  static void SetScripted(bool available);
  static void ScriptReward(std::string quantity);  // the scripted wall reports this quantity
  static void ScriptClose();                       // and the player closes it
  // The desktop wall's controls, as its buttons call them.
  static void Answer(int index);
  static void Collect();
  static void Close();
  // Not initialised, no listener, not paused, closed, nothing queued; keeps the chosen behaviour
  // and the scripted offer (an app restart).
  static void Reset();
};

}  // namespace pt
