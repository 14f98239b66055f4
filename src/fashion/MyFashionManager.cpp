/*
 * Counts the shoot down with nofp: each TakePicture uses up one photo until the counter falls
 * below zero, and the next call ends the shoot and starts the delayed reward panel. Scores are
 * drawn once in Start, and both the XP shown at the end and the XP paid come from Points.
 * claimReward and DoubleReward pay through Grant, and rewarded_ lets only one of them through.
 * Coins are written to the store here, while XP goes through the level manager.
 */
#include "fashion/MyFashionManager.h"

#include <cstdint>
#include <string>

#include "fashion/FashionPose.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/rewarded_video.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/LevelManager.h"

namespace pt {

namespace {

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

void Write(Text* label, const std::string& text) {
  if (label) label->setText(text);
}

}  // namespace

void MyFashionManager::Start() {
  Scene& scene = gameObject().scene();
  levelManager = scene.FindObjectOfType<LevelManager>(true);
  coinsManager = scene.FindObjectOfType<CoinsManager>(true);
  StartCoroutine(ShowFirstPanels());
  Show(PanelReward, false);
  // The upper bound is excluded, so each score is 5 to 14 and the three add up to between 15 and
  // 42.
  fashionS = Random::Range(kScoreMin, kScoreEnd);
  Write(fashionScore, "Pose score : " + std::to_string(fashionS));
  stylS = Random::Range(kScoreMin, kScoreEnd);
  Write(stylScore, "Style score : " + std::to_string(stylS));
  PictureS = Random::Range(kScoreMin, kScoreEnd);
  Write(PictureScore, "Picture score : " + std::to_string(PictureS));
  if (cameraPicture) cameraPicture->gameObject().SetActive(false);
  if (renderPictures.size() < 3)
    Log::Error("MyFashionManager: " + std::to_string(renderPictures.size()) +
               " picture frames where three are needed; photos without a frame are not taken");
}

void MyFashionManager::Update() { Write(coinsText, std::to_string(Store::GetInt("coins"))); }

Routine MyFashionManager::ShowFirstPanels() {
  co_await WaitForSeconds(10.0f);
  for (GameObject* p : FirstPanels) Show(p, true);
}

void MyFashionManager::TakePicture() {
  if (ended_) {
    Log::Trace("MyFashionManager.TakePicture: the shoot is over");
    return;
  }
  // nofp is 2 by default, so the photos fill frames 2, 1 and 0 and the label shows the same
  // numbers; at -1 the fourth call ends the shoot. A missing camera or frame skips only the
  // render, and the count still goes down.
  if (nofp >= 0) {
    const size_t frame = static_cast<size_t>(nofp);
    if (cameraPicture && frame < renderPictures.size() && renderPictures[frame]) {
      cameraPicture->gameObject().SetActive(true);
      // The target is set only around Render, so the camera keeps no pointer to the frame
      // afterwards.
      cameraPicture->targetTexture = &renderPictures[frame]->texture();
      cameraPicture->Render();
      cameraPicture->targetTexture = nullptr;
      cameraPicture->gameObject().SetActive(false);
    }
    Write(numberOfPictures, std::to_string(nofp));
    --nofp;
    if (shutter) shutter->Play();
    if (flash) StartCoroutine(Flash());
    // The next photo shows another pose; this one is already in its frame.
    if (model) model->NextPose();
    return;
  }
  // Set first, so a further call returns at the top and cannot start a second ShowFinishPanels.
  ended_ = true;
  for (GameObject* p : FirstPanels) Show(p, false);
  for (GameObject* p : NexttPanels) Show(p, true);
  StartCoroutine(ShowFinishPanels());
  // Both labels show the single reward; doubling happens later, in Grant.
  Write(coins, std::to_string(earning2x));
  Write(xp, std::to_string(Points()));
}

Routine MyFashionManager::Flash() {
  Show(flash, true);
  co_await WaitForSeconds(0.15f);
  Show(flash, false);
}

Routine MyFashionManager::ShowFinishPanels() {
  co_await WaitForSeconds(3.0f);
  Show(PanelReward, true);
  // Decided now: a video that becomes ready later does not bring the button back.
  Show(Botton2x, RewardedVideo::IsReady());
}

// At level 3 with scores 7, 9 and 12 this gives 3 * 28 = 84; a stored level of 0 gives 0.
int MyFashionManager::Points() const {
  // Read before any grant, so a level gained by this very reward does not change it.
  return Mathf::SaturatingMul(Store::GetInt("level"), fashionS + stylS + PictureS);
}

void MyFashionManager::Grant(int times) {
  // With 84 points, 250 coins, earning2x at 100 and times 2, this pays 168 XP and the balance
  // becomes 250 + 200 = 450.
  rewarded_ = true;
  const int points = Points();
  const int balance = Store::GetInt("coins");
  if (levelManager) levelManager->CalculLevel(Mathf::SaturatingMul(points, times));
  const int total = Mathf::SaturatingAdd(balance, Mathf::SaturatingMul(earning2x, times));
  // The store still holds the old balance when CoinsAnimate is called. The write after it does not
  // depend on the animation, so the coins are paid without a coinsManager too.
  if (coinsManager) coinsManager->CoinsAnimate(total);
  Store::SetInt("coins", total);
  Show(exitPanel, true);
  Show(PanelReward, false);
}

void MyFashionManager::claimReward() {
  if (rewarded_) {
    Log::Trace("MyFashionManager.claimReward: the reward is already paid");
    return;
  }
  Grant(1);
}

void MyFashionManager::DoubleReward() {
  if (rewarded_) {
    Log::Trace("MyFashionManager.DoubleReward: the reward is already paid");
    return;
  }
  // Returning here leaves rewarded_ false, so the plain claim stays open.
  if (!RewardedVideo::IsReady()) {
    Log::Trace("MyFashionManager.DoubleReward: no rewarded video ready");
    return;
  }
  RewardedVideo::Show();
  // Paid now: the video's end is never awaited.
  Grant(2);
}

PT_COMPONENT(MyFashionManager) {
  t.field("coinsText", &MyFashionManager::coinsText);
  t.field("earning2x", &MyFashionManager::earning2x);
  t.field("exitPanel", &MyFashionManager::exitPanel);
  t.field("fashionScore", &MyFashionManager::fashionScore);
  t.field("fashionS", &MyFashionManager::fashionS);
  t.field("stylScore", &MyFashionManager::stylScore);
  t.field("stylS", &MyFashionManager::stylS);
  t.field("PictureScore", &MyFashionManager::PictureScore);
  t.field("PictureS", &MyFashionManager::PictureS);
  t.field("xp", &MyFashionManager::xp);
  t.field("coins", &MyFashionManager::coins);
  t.field("cameraPicture", &MyFashionManager::cameraPicture);
  t.field("renderPictures", &MyFashionManager::renderPictures);
  t.field("FirstPanels", &MyFashionManager::FirstPanels);
  t.field("numberOfPictures", &MyFashionManager::numberOfPictures);
  t.field("nofp", &MyFashionManager::nofp);
  t.field("NexttPanels", &MyFashionManager::NexttPanels);
  t.field("PanelReward", &MyFashionManager::PanelReward);
  t.field("Botton2x", &MyFashionManager::Botton2x);
  t.field("flash", &MyFashionManager::flash);
  t.field("shutter", &MyFashionManager::shutter);
  t.field("model", &MyFashionManager::model);
  t.op("TakePicture", &MyFashionManager::TakePicture);
  t.op("claimReward", &MyFashionManager::claimReward);
  t.op("DoubleReward", &MyFashionManager::DoubleReward);
}

}  // namespace pt
