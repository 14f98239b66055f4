#pragma once
// The town's one talk panel controller: shows the talk button when the player is near a talking
// street character, fills the panel with its name and introduction, and makes the selected
// character follow the player or stop.
//
// Game decision: while a character follows, meeting another talking character still shows its
// name on the panel, but the stop button keeps acting on the follower, so a follower can always
// be released.
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class SpeakSystem : public Component {
 public:
  bool hasFollower = false;
  bool taked = false;
  GameObject* FollowButton = nullptr;
  GameObject* speakPannel = nullptr;
  GameObject* speakButton = nullptr;
  GameObject* aiplayer = nullptr;
  GameObject* unfollow = nullptr;
  Text* nameText = nullptr;
  Text* introductionText = nullptr;

  void selectAICharacter(GameObject* player);
  void deselectAICharacter();
  void setVaribles(const std::string& name, const std::string& introduction);
  void ShowButton(bool active);
  void FollowPlayer(bool active);
  void FollowMe();

  // The character that follows now; null when none does.
  GameObject* follower() const { return follower_.get(); }

 private:
  ObjectRef follower_;
};

}  // namespace pt
