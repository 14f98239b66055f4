/*
 * Gives the economy tests a scene to act on and a clean runtime to act in. EconomyTest resets the
 * runtime, then the test writes the saved values it needs, constructs EconomyScene from an
 * EconomyOptions and calls Step, because construction awakens the scene but runs no frame.
 * Components and UI objects are exposed as raw pointers into the owned scene, so a test calls a
 * method, steps past its delay and reads the outcome from those pointers, the Store or the
 * captured log. The current scene and the store are shared by the whole process, so a scene has to
 * be unloaded before TearDown shuts the runtime down.
 */
#pragma once
// A small menu or hub scene built in code around the economy components, driven frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/LevelManager.h"
#include "progress/MenuManager.h"
#include "progress/RewardManager.h"

namespace pt::test {

// The fields for slots and entries matter only with levels on, and startingCoins only with menu
// on. The pool size applies to coins and stars separately, so 10 means up to 10 of each.
struct EconomyOptions {
  bool menu = true;        // a MenuManager with its panels (a menu scene)
  bool hub = false;        // the town's ManagerScene (a hub scene)
  bool levels = true;      // a LevelManager
  int pool = 10;           // CoinsManager.maxCoins
  // Each level entry also gets this many pictures, so slots and pictures match until a test
  // resizes one of them.
  int slots = 3;           // picture slots of the level-up popup
  int entries = 3;         // levelObjectUnlocked entries
  int startingCoins = 200; // MenuManager.coins in scene data
};

// Owns the scene; the raw pointers below refer to objects inside it and must not be used after
// Unload, which does not clear them. Those of a part that the options switch off stay null.
class EconomyScene {
 public:
  std::unique_ptr<Scene> scene;
  CoinsManager* coins = nullptr;
  LevelManager* levels = nullptr;
  MenuManager* menu = nullptr;
  RewardManager* reward = nullptr;
  Component* hub = nullptr;
  Text* coinsText = nullptr;
  Text* arrivals = nullptr;
  Text* levelText = nullptr;
  Text* levelText2 = nullptr;
  Slider* bar = nullptr;
  GameObject *fly = nullptr, *coinTarget = nullptr, *starTarget = nullptr;
  GameObject *panel = nullptr, *rewardCtl = nullptr, *buyCtl = nullptr, *noCoins = nullptr, *gotIt = nullptr;
  GameObject *rewardPanel = nullptr, *rewardButton = nullptr, *popup = nullptr, *popupCoins = nullptr;
  Image* rewardImage = nullptr;
  Text* rewardText = nullptr;
  std::vector<Image*> slots;
  // Entry k's sprite i is "Sprites/" + kPictures[(k + i) % size].
  static inline const char* const kPictures[] = {"hat", "dress", "bow", "shoes", "crown", "unicorn"};

  // Every reference and number is set before Awaken at the end, since components may read them
  // there. Start-time work such as storing the first balance needs a Step from the test.
  explicit EconomyScene(const EconomyOptions& o = {}) {
    scene = std::make_unique<Scene>("economy", true);
    // Made current before any object is created, so components that look up the current scene find
    // this one.
    Scene::SetCurrent(scene.get());
    GameObject* canvas = Ui("Canvas");
    canvas->AddComponent<Canvas>();
    fly = Ui("Fly", canvas, {640, 360});
    coinTarget = Ui("CoinIcon", canvas, {100, 680});
    starTarget = Ui("LevelBadge", canvas, {1000, 680});
    arrivals = Ui("Arrivals", canvas)->AddComponent<Text>();
    GameObject* managers = scene->CreateObject("Managers");
    coins = managers->AddComponent<CoinsManager>();
    coins->canvas = fly;
    coins->maxCoins = o.pool;
    coins->animatedCoinPrefab = Resources::LoadTemplate("templates/ui/FlyingCoin.json");
    coins->animatedstarPrefab = Resources::LoadTemplate("templates/ui/FlyingStar.json");
    coins->targetPositioncoins = coinTarget;
    coins->targetPositionStar = starTarget;
    coins->coinUIText = arrivals;
    coins->minAnimDuration = 0.5f;
    coins->maxAnimDuration = 1.0f;
    coins->spread = 30;
    if (o.levels) {
      levels = managers->AddComponent<LevelManager>();
      levelText = Ui("Level", canvas)->AddComponent<Text>();
      levelText2 = Ui("Level2", canvas)->AddComponent<Text>();
      bar = Ui("XPBar", canvas)->AddComponent<Slider>();
      popup = Ui("LevelPopUp", canvas);
      // The slots and the coin picture are children of the popup, so Shown is false for them until
      // the popup itself opens.
      popup->SetActive(false);
      popupCoins = Ui("Coins", popup);
      for (int i = 0; i < o.slots; ++i) slots.push_back(Ui("Slot" + std::to_string(i), popup)->AddComponent<Image>());
      for (int k = 0; k < o.entries; ++k) {
        LevelObjectUnlocked entry;
        // Entries overlap but differ in order: with 3 slots, entry 0 holds hat, dress, bow and
        // entry 1 holds dress, bow, shoes. A test can therefore tell which entry was shown, and
        // the modulo keeps the index inside the six names.
        for (int i = 0; i < o.slots; ++i)
          entry.image.push_back(Resources::LoadSprite(std::string("Sprites/") + kPictures[(k + i) % 6]));
        levels->levelObjectUnlocked.push_back(entry);
      }
      levels->slidelevel = bar;
      levels->levelText = levelText;
      levels->levelText2 = levelText2;
      levels->LevelPopUp = popup;
      levels->coins = popupCoins;
      levels->imageLevel = slots;
    }
    if (o.menu) {
      menu = managers->AddComponent<MenuManager>();
      menu->coins = o.startingCoins;
      coinsText = Ui("Coins", canvas)->AddComponent<Text>();
      panel = Ui("UnlockPanel", canvas);
      rewardCtl = Ui("Reward", panel);
      buyCtl = Ui("Buy", panel);
      noCoins = Ui("DontHaveCoins", panel);
      gotIt = Ui("YouHaveGotAnItem", panel);
      // All start hidden, so Offer() reads "closed" and anything shown later was shown by the
      // menu.
      for (GameObject* g : {panel, rewardCtl, buyCtl, noCoins, gotIt}) g->SetActive(false);
      rewardPanel = Ui("RewardPanel", canvas);
      rewardPanel->SetActive(false);
      reward = rewardPanel->AddComponent<RewardManager>();
      rewardImage = Ui("Image", rewardPanel)->AddComponent<Image>();
      rewardText = Ui("Text", rewardPanel)->AddComponent<Text>();
      reward->image = rewardImage;
      reward->text = rewardText;
      rewardButton = Ui("RewardButton", canvas);
      auto* animator = rewardButton->AddComponent<Animator>();
      animator->controller = Resources::LoadAnimationGraph("Animations/attention.json");
      menu->UnlockItemPannel = panel;
      menu->Reward = rewardCtl;
      menu->buy = buyCtl;
      menu->donthavecoins = noCoins;
      menu->youhavegotanitem = gotIt;
      menu->RewardButton = rewardButton;
      menu->rewardManager = reward;
      menu->coinsText = coinsText;
      menu->RewardPanel = rewardPanel;
    }
    if (o.hub) {
      // Looked up by name, so this header needs no include of the hub's class. If the type is not
      // registered, hub stays null and the tests that need it assert on that.
      const ComponentType* type = ComponentRegistry::Find("ManagerScene");
      if (type) hub = scene->CreateObject("Hub")->AddComponent(type->create());
    }
    scene->Awaken();
  }
  // A test may already have called Unload itself; the scene pointer is then null and nothing is
  // left to do.
  ~EconomyScene() {
    if (scene) Unload();
  }

  // This scene is made current while its components shut down, and afterwards no scene is current,
  // so nothing keeps a pointer to the freed one.
  void Unload() {
    Scene::SetCurrent(scene.get());
    scene->Unload();
    scene.reset();
    Scene::SetCurrent(nullptr);
  }

  // Frames of 1/60 s covering `seconds` (at least one).
  void Step(float seconds = 0) {
    // Adding a half rounds to the nearest frame: 1.1 s gives 66 frames. Plain truncation could
    // lose a frame when the float product falls just under a whole number.
    const int n = seconds <= 0 ? 1 : static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < n; ++i) scene->Frame(1.0f / 60);
  }

  // Looks at the parents too, so an active child of a hidden panel counts as not shown. Null gives
  // false, which lets tests ask about parts that were never built.
  static bool Shown(const GameObject* o) { return o && o->activeInHierarchy(); }

  // What the unlock panel offers, as "buy", "Reward", "donthavecoins" or "youhavegotanitem"
  // joined by "+", or "closed".
  std::string Offer() const {
    // The names are always joined in the order of the add calls, so tests can compare whole
    // strings. An open panel with no control showing gives "empty", which is distinct from
    // "closed".
    if (!Shown(panel)) return "closed";
    std::string out;
    auto add = [&](const GameObject* o, const char* name) {
      if (!Shown(o)) return;
      if (!out.empty()) out += "+";
      out += name;
    };
    add(buyCtl, "buy");
    add(rewardCtl, "Reward");
    add(noCoins, "donthavecoins");
    add(gotIt, "youhavegotanitem");
    return out.empty() ? "empty" : out;
  }

  // Pooled fly-ins that are shown, that is, in flight.
  int Flying(const char* name) const {
    int n = 0;
    // Both kinds share one parent, so the object's name separates coins from stars.
    for (Transform* t : fly->transform().children())
      if (t->gameObject().name() == name && t->gameObject().activeSelf()) ++n;
    return n;
  }

 private:
  GameObject* Ui(const std::string& name, GameObject* parent = nullptr, Vector2 at = {0, 0}) {
    GameObject* o = scene->CreateObject(name, parent ? &parent->transform() : nullptr);
    auto* r = o->AddComponent<RectTransform>();
    if (parent) {
      // With both anchors on the parent's zero corner, the given position counts from there. That
      // is why the icon placed at (100, 680) is also where the coin tests expect landings. A root
      // object ignores the position.
      r->anchorMin = r->anchorMax = {0, 0};
      r->anchoredPosition = at;
    }
    return o;
  }
};

// Every test starts as a fresh install: empty in-memory save, no video, class-wide state reset.
class EconomyTest : public ::testing::Test {
 protected:
  // Clearing the log and the tweens matters as much as the empty save: the log helpers search
  // everything captured, and one test expects a running tween count of zero.
  void SetUp() override {
    RuntimeOptions o;
    o.seed = 7;
    Runtime::Init(o);
    ComponentRegistry::ResetStatics();
    RewardedVideo::SetScripted(false);
    Tween::Clear();
    Log::ClearCaptured();
  }
  void TearDown() override {
    Runtime::Shutdown();
    // The video setting is class-wide, so a test that scripted a ready video must not pass it on
    // to the next.
    RewardedVideo::SetScripted(false);
  }

  // Counts lines equal to the whole text, so a payout logged twice is noticed.
  static int LogCount(const std::string& line) {
    int n = 0;
    for (const LogLine& l : Log::Captured())
      if (l.text == line) ++n;
    return n;
  }
  // Matches a part of the text, but only in lines logged as errors; ordinary lines with the same
  // words do not count.
  static bool LoggedError(const std::string& part) {
    for (const LogLine& l : Log::Captured())
      if (l.error && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  static bool LoggedStarting(const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const LogLine& l : Log::Captured())
      if (l.text.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

}  // namespace pt::test
