/*
 * Keeps two street characters apart: aiplayer, the one last selected, and follower_, the one told
 * to follow, which may differ once another is met. Selecting only stores the pointer; FollowPlayer
 * turns the selection into a follower, and hasFollower then freezes the talk button until the
 * following is stopped.
 */
#include "characters/SpeakSystem.h"

#include "characters/AICharacter.h"
#include "platform/data.h"
#include "platform/log.h"

namespace pt {

void SpeakSystem::selectAICharacter(GameObject* player) {
  aiplayer = player;
  taked = true;
}

// aiplayer stays set, so FollowPlayer can still act on the last one selected.
void SpeakSystem::deselectAICharacter() { taked = false; }

void SpeakSystem::setVaribles(const std::string& name, const std::string& introduction) {
  if (nameText) nameText->setText(name);
  if (introductionText) introductionText->setText(introduction);
}

// While someone follows, requests to hide are dropped as well as requests to show, so the button
// keeps its last state.
void SpeakSystem::ShowButton(bool active) {
  if (!hasFollower && speakButton) speakButton->SetActive(active);
}

void SpeakSystem::FollowPlayer(bool active) {
  // Stopping acts on the one who follows, whoever was met since.
  GameObject* who = !active && follower_ ? follower_.get() : aiplayer;
  // One follower at a time: a new one sends the old one back to its walk.
  if (active && follower_ && follower_.get() != who)
    if (auto* old = follower_->GetComponent<AICharacter>()) old->FollowthePlayer(false);
  hasFollower = active;
  if (unfollow) unfollow->SetActive(active);
  // Stopping stores an empty reference, so a second stop falls back to aiplayer.
  follower_ = active && who ? who->Ref() : ObjectRef();
  if (!who) {
    Log::Trace("FollowPlayer: no street character selected");
    return;
  }
  if (auto* ai = who->GetComponent<AICharacter>()) ai->FollowthePlayer(active);
  else Log::Error("SpeakSystem: '" + who->Path() + "' has no AICharacter to follow");
}

void SpeakSystem::FollowMe() {}

PT_COMPONENT(SpeakSystem) {
  t.field("hasFollower", &SpeakSystem::hasFollower);
  t.field("taked", &SpeakSystem::taked);
  t.field("FollowButton", &SpeakSystem::FollowButton);
  t.field("speakPannel", &SpeakSystem::speakPannel);
  t.field("speakButton", &SpeakSystem::speakButton);
  t.field("aiplayer", &SpeakSystem::aiplayer);
  t.field("unfollow", &SpeakSystem::unfollow);
  t.field("nameText", &SpeakSystem::nameText);
  t.field("introductionText", &SpeakSystem::introductionText);
  t.op("deselectAICharacter", &SpeakSystem::deselectAICharacter);
  t.op("ShowButton", &SpeakSystem::ShowButton);
  t.op("FollowPlayer", &SpeakSystem::FollowPlayer);
  t.op("FollowMe", &SpeakSystem::FollowMe);
}

}  // namespace pt
