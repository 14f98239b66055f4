#include "progress/LevelManager.h"

#include <charconv>
#include <climits>
#include <string>
#include <string_view>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/MenuManager.h"

namespace pt {

LevelManager* LevelManager::Instance = nullptr;

namespace {

constexpr int kPopupCoins = 200;
constexpr float kRedrawDelay = 1.5f;

void SetNumber(Text* label, int value) {
  if (!label) return;
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  label->setText(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

// The hub's manager belongs to the town and is built on its own; it is reached through the
// registry by its type name so that the level code does not depend on the town's classes.
Component* FindByTypeName(const Scene& scene, std::string_view type) {
  for (const auto& o : scene.objects()) {
    if (o->destroyed()) continue;
    for (const auto& c : o->components())
      if (!c->destroyed() && c->typeName() == type) return c.get();
  }
  return nullptr;
}

// Calls `operation` with these arguments on the first of its registrations that takes them,
// since a type may offer the same name with and without arguments.
bool CallFitting(Component& c, std::string_view operation, const std::vector<Value>& args) {
  const ComponentType* type = ComponentRegistry::Of(c);
  if (!type) return false;
  if (const OpInfo* first = type->Op(operation); first && ComponentRegistry::ArgsFit(*first, args))
    return ComponentRegistry::Call(c, operation, args);
  for (const OpInfo& op : type->ops)
    if (op.name == operation && ComponentRegistry::ArgsFit(op, args)) {
      op.call(c, args);
      return true;
    }
  return false;
}

}  // namespace

void LevelManager::Start() {
  Instance = this;
  EnsureLoaded();
  InitLevel();
  Scene& scene = gameObject().scene();
  coinsManager = scene.FindObjectOfType<CoinsManager>(true);
  menuManager = scene.FindObjectOfType<MenuManager>(true);
  managerScene = FindByTypeName(scene, "ManagerScene");
  if (!coinsManager) Log::Trace("LevelManager: no CoinsManager in the scene; grants fly no stars");
  if (slidelevel == nullptr) Log::Error("LevelManager '" + gameObject().name() + "': 'slidelevel' is not set");
  if (LevelPopUp == nullptr) Log::Error("LevelManager '" + gameObject().name() + "': 'LevelPopUp' is not set");
}

void LevelManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void LevelManager::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  if (!Store::HasKey("level")) Store::SetInt("level", 1);
  xp = Store::GetInt("xp");
  level = Store::GetInt("level");
}

void LevelManager::CalculLevel(int x) {
  // A grant may come from a component that started before this one.
  EnsureLoaded();
  if (x < 0) {
    Log::Error("LevelManager.CalculLevel: " + std::to_string(x) + " XP is not a grant; taken as 0");
    x = 0;
  }
  xp = Mathf::SaturatingAdd(xp, x);
  level = Store::GetInt("level");
  // As many stars as the new total, not the grant; the pool cuts it down.
  if (coinsManager) coinsManager->StarAnimate(xp);
  bool gained = false;
  const long long threshold = static_cast<long long>(level) * 100;
  // One level per grant at most, even when the rest already reaches the next threshold.
  if (xp >= threshold && level < INT_MAX) {
    xp = static_cast<int>(xp - threshold);
    Store::SetInt("level", level + 1);
    level = Store::GetInt("level");
    gained = true;
  }
  Store::SetInt("xp", xp);
  StartCoroutine(WaitAndPrint(kRedrawDelay, gained));
}

void LevelManager::InitLevel() {
  xp = Store::GetInt("xp");
  level = Store::GetInt("level");
  SetNumber(levelText, level);
  SetNumber(levelText2, level);
  if (slidelevel) {
    slidelevel->maxValue = static_cast<float>(level) * 100.0f;
    slidelevel->setValue(static_cast<float>(xp));
  }
}

Routine LevelManager::WaitAndPrint(float waitTime, bool unlocked) {
  co_await WaitForSeconds(waitTime);
  InitLevel();
  if (unlocked) showPopUP(level - 1);
  // Written into a local buffer: the line needs no heap of its own.
  static constexpr std::string_view kPrefix = "WaitAndPrint ";
  char buf[48];
  kPrefix.copy(buf, kPrefix.size());
  const auto r = std::to_chars(buf + kPrefix.size(), buf + sizeof buf, Time::time());
  Log::Trace(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

void LevelManager::showPopUP(int lvl) {
  if (lvl < 0) {
    Log::Error("LevelManager.showPopUP: there is no level entry " + std::to_string(lvl));
    return;
  }
  if (LevelPopUp) LevelPopUp->SetActive(true);
  if (static_cast<size_t>(lvl) < levelObjectUnlocked.size()) {
    const LevelObjectUnlocked& entry = levelObjectUnlocked[static_cast<size_t>(lvl)];
    for (size_t i = 0; i < imageLevel.size(); ++i) {
      Image* slot = imageLevel[i];
      if (!slot) continue;
      slot->gameObject().SetActive(true);
      if (i < entry.image.size()) {
        slot->sprite = entry.image[i];
      } else {
        Log::Error("LevelManager: level entry " + std::to_string(lvl) + " has no picture for slot " +
                   std::to_string(i) + "; the slot is left empty");
        slot->sprite = nullptr;
      }
    }
    if (coins) coins->SetActive(false);
    return;
  }
  // Nothing left to show for this level: the coin picture and 200 coins instead.
  if (coins) coins->SetActive(true);
  for (Image* slot : imageLevel)
    if (slot) slot->gameObject().SetActive(false);
  PayPopupCoins();
}

void LevelManager::PayPopupCoins() {
  if (menuManager) {
    menuManager->RewardCoins(kPopupCoins);
    return;
  }
  if (managerScene) {
    if (!CallFitting(*managerScene, "RewardCoins", {Value::Int(kPopupCoins)}))
      Log::Error("LevelManager: ManagerScene offers no RewardCoins(int); the popup's " + std::to_string(kPopupCoins) +
                 " coins are not paid");
    return;
  }
  Log::Trace("LevelManager: no MenuManager or ManagerScene in the scene; the popup pays nothing");
}

PT_COMPONENT(LevelManager) {
  t.field("levelObjectUnlocked", &LevelManager::levelObjectUnlocked);
  t.field("slidelevel", &LevelManager::slidelevel);
  t.field("levelText", &LevelManager::levelText);
  t.field("levelText2", &LevelManager::levelText2);
  t.field("level", &LevelManager::level);
  t.field("xp", &LevelManager::xp);
  t.field("LevelPopUp", &LevelManager::LevelPopUp);
  t.field("coins", &LevelManager::coins);
  t.field("imageLevel", &LevelManager::imageLevel);
  t.op("CalculLevel", &LevelManager::CalculLevel);
  t.op("InitLevel", &LevelManager::InitLevel);
  t.op("showPopUP", &LevelManager::showPopUP);
  t.op("WaitAndPrint", &LevelManager::WaitAndPrint);
  t.statics([] { LevelManager::Instance = nullptr; });
}

}  // namespace pt
