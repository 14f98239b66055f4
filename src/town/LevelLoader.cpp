#include "town/LevelLoader.h"

#include <charconv>
#include <memory>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pt {

namespace {

// The loading screen covers the whole screen, wherever the travel controls sit in a menu: it
// moves to the top of its canvas when shown (it goes away with the scene anyway).
void BringToFront(GameObject& screen) {
  const RectTransform* rt = screen.GetComponent<RectTransform>();
  const Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return;
  Transform& top = canvas->rootCanvas()->transform();
  if (screen.transform().parent() != &top) screen.transform().SetParent(&top, false);
  screen.transform().SetAsLastSibling();
}

}  // namespace

std::string LevelLoader::ProgressText(float value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

void LevelLoader::Start() {
  if (levelRead) return;
  level = Store::GetInt("level");
  levelRead = true;
}

void LevelLoader::LoadLevel(int sceneIndex) {
  // Game decision: a control naming a scene the build does not have is a data mistake. It is
  // reported, and the player stays where they are, with neither the level raised nor the
  // loading screen left hanging.
  if (sceneIndex < 0 || sceneIndex >= SceneManager::sceneCount()) {
    Log::Error("LevelLoader.LoadLevel: no scene at build index " + std::to_string(sceneIndex) + " (the list has " +
               std::to_string(SceneManager::sceneCount()) + "); staying in '" + gameObject().scene().name() + "'");
    return;
  }
  // A travel tapped before this loader's first frame still compares with the stored level,
  // never with an unread 0 that would lower a higher level.
  Start();
  // Compared with the level read at start: a level gained since in this scene is not seen, and
  // the control's minimum is written over it when the start value was below that minimum.
  if (level < levelValue) Store::SetInt("level", levelValue);
  StartCoroutine(LoadAsynchronously(sceneIndex));
}

Routine LevelLoader::LoadAsynchronously(int sceneIndex) {
  const std::shared_ptr<AsyncLoad> load = SceneManager::LoadSceneAsync(sceneIndex);
  if (loadingScreen) {
    BringToFront(*loadingScreen);
    loadingScreen->SetActive(true);
  }
  // When the load is done the new scene has replaced this one, and this routine with it.
  while (!load->isDone()) {
    const float progress = load->progress();
    if (slider) slider->setText(ProgressText(progress * 100));
    Log::Trace(ProgressText(progress));
    co_await NextFrame();
  }
  if (load->failed()) {
    // The scene's file would not build: the error is logged by the loader; stay playable here.
    if (loadingScreen) loadingScreen->SetActive(false);
    Log::Error("LevelLoader: the scene at build index " + std::to_string(sceneIndex) + " did not load; staying in '" +
               gameObject().scene().name() + "'");
  }
}

void LevelLoader::Home() { Store::SetString("MyPosition", "Home"); }
void LevelLoader::UnicornRace() { Store::SetString("MyPosition", "UnicornRace"); }
void LevelLoader::School() { Store::SetString("MyPosition", "School"); }
void LevelLoader::Music() { Store::SetString("MyPosition", "Music"); }

PT_COMPONENT(LevelLoader) {
  t.field("loadingScreen", &LevelLoader::loadingScreen);
  t.field("slider", &LevelLoader::slider);
  t.field("levelValue", &LevelLoader::levelValue);
  t.op("LoadLevel", &LevelLoader::LoadLevel);
  t.op("Home", &LevelLoader::Home);
  t.op("UnicornRace", &LevelLoader::UnicornRace);
  t.op("School", &LevelLoader::School);
  t.op("Music", &LevelLoader::Music);
}

}  // namespace pt
