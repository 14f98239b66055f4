#include "town/ManagerScene.h"

#include "platform/log.h"
#include "platform/math.h"
#include "platform/rewarded_video.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/LevelManager.h"

namespace pt {

ManagerScene* ManagerScene::Instance = nullptr;
Event ManagerScene::action;

namespace {

// A hole in the town's data is the designer's to fix; the hub carries on without that piece.
void Require(const void* ref, const char* field) {
  if (!ref) Log::Error(std::string("ManagerScene: '") + field + "' is not set in the scene");
}

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

}  // namespace

void ManagerScene::Awake() {
  Instance = this;
  Require(coinsText, "coinsText");
  Require(dyalogueText, "dyalogueText");
  Require(petprefab, "petprefab");
  Require(myPosition, "myPosition");
  // The avatar must exist before the street characters, the pet and the race take their first
  // step, so it is made here rather than before the first frame.
  Spawn();
  Scene& scene = gameObject().scene();
  coinsManager = scene.FindObjectOfType<CoinsManager>(true);
  levelManager = scene.FindObjectOfType<LevelManager>(true);
}

void ManagerScene::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ManagerScene::Spawn() {
  const std::string place = Store::GetString("MyPosition");
  GameObject* chosen = nullptr;
  if (place == "Home") chosen = citycenter;
  else if (place == "UnicornRace") chosen = unicornRace;
  else if (place == "School") chosen = school;
  else if (place == "Music") chosen = dance;
  // Any other text, the empty one included, keeps the scene's default; so does a place whose
  // point the scene lacks, rather than dropping the player at the origin.
  if (chosen) myPosition = chosen;
  const Vector3 at = myPosition ? myPosition->transform().position() : Vector3::zero();
  // A spawn point faces its place: the avatar arrives turned by the point's heading (on top of
  // the template's own rotation), so the camera behind it looks at the race, the school, ...
  const Quaternion facing =
      myPosition ? Quaternion::Euler(0, myPosition->transform().eulerAngles().y, 0) : Quaternion::identity();

  Scene& scene = gameObject().scene();
  for (const Template* tpl : character) {
    if (!tpl || !tpl->root()) continue;
    const GameObject& original = *tpl->root();
    if (Store::GetInt(original.name() + "selected") != 1) continue;
    // The street characters, the pet and the race find the avatar by this tag alone.
    if (!original.CompareTag("Player"))
      Log::Error("ManagerScene: character template '" + tpl->path() + "' is not tagged \"Player\"");
    // Every selected character appears; the last one in the list is the one the hub steers.
    GameObject* made = scene.Instantiate(original, at, facing * original.transform().rotation());
    Player = made;
    spawnedPlayer_ = made->Ref();
    spawnedPlayerRaw_ = made;
  }
  if (petprefab && petprefab->root()) {
    const GameObject& original = *petprefab->root();
    pet = scene.Instantiate(original, at + Vector3(2, 0, 0), facing * original.transform().rotation())->Ref();
  }
}

GameObject* ManagerScene::LivePlayer() const {
  if (Player && Player == spawnedPlayerRaw_) return spawnedPlayer_.get();
  return Player;
}

void ManagerScene::Update() {
  if (coinsText) coinsText->setText(std::to_string(Store::GetInt("coins")));
  // Once a video can be watched the offer stays up for the visit, even if the next video is
  // still loading.
  if (RewardedVideo::IsReady()) {
    Show(double2xbutton1, true);
    Show(double2xbutton2, true);
  }
}

void ManagerScene::Execution() {
  if (action.empty()) {
    Log::Trace("ManagerScene.Execution: no action to confirm");
    return;
  }
  action.Fire();
}

void ManagerScene::MessagingManeger(std::string Messagetext, bool yes, bool no, bool next, bool close) {
  if (dyalogueText) dyalogueText->setText(Messagetext);
  Show(yesobj, yes);
  Show(nobj, no);
  Show(closebj, close);
  Show(nextbj, next);
}

void ManagerScene::ActiveChacareter(bool active) {
  Show(LivePlayer(), active);
  Show(pet.get(), active);
  Log::Trace(std::string("active") + (active ? "True" : "False"));
}

void ManagerScene::LoadAnimation() {
  Show(LoadMission, true);
  StartCoroutine(ResourceTickOver(0));
}

Routine ManagerScene::ResourceTickOver(float /*unused*/) {
  co_await WaitForSeconds(1);
  co_await WaitForSeconds(1);
  Show(LoadMission, false);
}

void ManagerScene::HandManager(bool active) { Show(buttonHand, active); }

void ManagerScene::ShowRewardPanel() { Show(RewardPanel, true); }

void ManagerScene::AddCoins(int amount) {
  // Saturates as every coin sum does: a balance near the top must never wrap negative.
  coins = Mathf::SaturatingAdd(Store::GetInt("coins"), amount);
  Store::SetInt("coins", coins);
  // Every hub payout flies the same handful of coins, whatever the amount.
  if (coinsManager) coinsManager->CoinsAnimate(20);
}

void ManagerScene::RewardCoins() {
  AddCoins(100);
  if (levelManager) levelManager->CalculLevel(20);
}

void ManagerScene::X2Reward() {
  if (!RewardedVideo::IsReady()) {
    Log::Trace("ManagerScene.X2Reward: no rewarded video ready");
    return;
  }
  RewardedVideo::Show();
  // Paid now: the video's end is never awaited.
  AddCoins(200);
  if (levelManager) levelManager->CalculLevel(40);
}

void ManagerScene::RewardCoins(int coin) { AddCoins(coin); }

PT_COMPONENT(ManagerScene) {
  t.field("double2xbutton1", &ManagerScene::double2xbutton1);
  t.field("double2xbutton2", &ManagerScene::double2xbutton2);
  t.field("coinsText", &ManagerScene::coinsText);
  t.field("RewardPanel", &ManagerScene::RewardPanel);
  t.field("buttonHand", &ManagerScene::buttonHand);
  t.field("LoadMission", &ManagerScene::LoadMission);
  t.field("dyalogueobj", &ManagerScene::dyalogueobj);
  t.field("dyalogueText", &ManagerScene::dyalogueText);
  t.field("yesobj", &ManagerScene::yesobj);
  t.field("nobj", &ManagerScene::nobj);
  t.field("closebj", &ManagerScene::closebj);
  t.field("nextbj", &ManagerScene::nextbj);
  t.field("citycenter", &ManagerScene::citycenter);
  t.field("school", &ManagerScene::school);
  t.field("unicornRace", &ManagerScene::unicornRace);
  t.field("dance", &ManagerScene::dance);
  t.field("myPosition", &ManagerScene::myPosition);
  t.field("Player", &ManagerScene::Player);
  t.field("petprefab", &ManagerScene::petprefab);
  t.field("character", &ManagerScene::character);
  t.op("Execution", &ManagerScene::Execution);
  t.op("MessagingManeger", &ManagerScene::MessagingManeger);
  t.op("ActiveChacareter", &ManagerScene::ActiveChacareter);
  t.op("LoadAnimation", &ManagerScene::LoadAnimation);
  t.op("HandManager", &ManagerScene::HandManager);
  t.op("ShowRewardPanel", &ManagerScene::ShowRewardPanel);
  // The plain payout first: bindings and scripts naming "RewardCoins" without arguments find it.
  // The amount form is reached by callers that look for the registration taking an int (the
  // level-up popup).
  t.op("RewardCoins", static_cast<void (ManagerScene::*)()>(&ManagerScene::RewardCoins));
  t.op("RewardCoins", static_cast<void (ManagerScene::*)(int)>(&ManagerScene::RewardCoins));
  t.op("X2Reward", &ManagerScene::X2Reward);
  t.statics([] {
    ManagerScene::Instance = nullptr;
    ManagerScene::action.Clear();
  });
}

}  // namespace pt
