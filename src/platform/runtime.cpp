#include "platform/runtime.h"
#include "platform/screenshots.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/data.h"
#include "platform/file_text.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/push.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/survey_wall.h"
#include "platform/time.h"

namespace pt {

struct AsyncLoad::State {
  std::atomic<float> progress{0};
  std::atomic<bool> parsed{false};  // the worker is finished (well or not)
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
  std::thread worker;
  // Written by the worker before `parsed` is set, read by the main loop after.
  std::shared_ptr<const SceneLoader::Parsed> result;
  std::string error;
  int startFrame = 0;

  ~State() {
    if (worker.joinable()) worker.join();
  }
};

float AsyncLoad::progress() const {
  if (!state_) return 0;
  if (state_->done.load()) return state_->failed.load() ? 0.0f : 1.0f;
  return state_->progress.load();
}
bool AsyncLoad::isDone() const { return state_ && state_->done.load(); }
bool AsyncLoad::failed() const { return !state_ || state_->failed.load(); }

namespace {

struct ListEntry {
  std::string name;
  std::string file;
};

struct RuntimeState {
  RuntimeOptions options;
  std::unique_ptr<Scene> scene;
  bool inFrame = false;
  bool paused = false;
  bool focused = true;
  std::vector<void (*)()> restartHooks;
  std::vector<void (*)()> storeOpenedHooks;
  // The scene list, read once per content folder.
  std::string listDir;
  bool listRead = false;
  std::vector<ListEntry> list;
  // Swaps waiting for the end of the frame.
  std::unique_ptr<Scene> pending;
  int pendingIndex = -1;
  std::vector<std::shared_ptr<AsyncLoad::State>> loads;
  std::vector<int> loadIndices;
};

RuntimeState& S() {
  static RuntimeState s;
  return s;
}

Scene& EnsureScene() {
  RuntimeState& s = S();
  if (!s.scene) {
    s.scene = std::make_unique<Scene>("", true);
    s.scene->Awaken();
    Scene::SetCurrent(s.scene.get());
  }
  return *s.scene;
}

const std::vector<ListEntry>& List() {
  RuntimeState& s = S();
  if (s.listRead && s.listDir == Resources::ContentDir()) return s.list;
  s.listRead = true;
  s.listDir = Resources::ContentDir();
  s.list.clear();
  const std::string file = Resources::ResolvePath("scenes/index.json");
  std::string text, why;
  if (!detail::ReadText(file, text, &why)) {
    Log::Error("scenes/index.json: cannot read the scene list: " + why);
    return s.list;
  }
  const auto doc = nlohmann::json::parse(text, nullptr, false, true);
  if (!doc.is_array()) {
    Log::Error("scenes/index.json: $: expected a list of {\"name\", \"file\"}");
    return s.list;
  }
  for (size_t i = 0; i < doc.size(); ++i) {
    const auto& e = doc[i];
    const std::string at = "scenes/index.json: $[" + std::to_string(i) + "]: ";
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
        (e.contains("file") && !e["file"].is_string())) {
      Log::Error(at + "expected {\"name\": text, \"file\": text}");
      s.list.clear();
      return s.list;
    }
    ListEntry entry;
    entry.name = e["name"].get<std::string>();
    entry.file = e.contains("file") ? e["file"].get<std::string>() : "scenes/" + entry.name + ".json";
    // Scenes come from the content folder: no absolute paths and no ".." out of it.
    const std::filesystem::path file(entry.file);
    bool inside = !entry.file.empty() && file.is_relative() && !file.has_root_name();
    for (const auto& part : file.lexically_normal()) inside = inside && part != "..";
    if (!inside) {
      Log::Error(at + "the file '" + entry.file + "' is outside the content folder");
      s.list.clear();
      return s.list;
    }
    for (const ListEntry& other : s.list)
      if (other.name == entry.name) {
        Log::Error(at + "the name '" + entry.name + "' is listed twice");
        s.list.clear();
        return s.list;
      }
    s.list.push_back(std::move(entry));
  }
  return s.list;
}

// Old objects hear OnDisable and OnDestroy while their scene is still the current one; the
// new scene then gets its creation waves. Class-wide state is left alone.
void Swap(std::unique_ptr<Scene> next, int index) {
  RuntimeState& s = S();
  std::unique_ptr<Scene> old = std::move(s.scene);
  if (old) {
    Scene::SetCurrent(old.get());
    old->Unload();
  }
  old.reset();
  next->setBuildIndex(index);
  s.scene = std::move(next);
  Scene::SetCurrent(s.scene.get());
  s.scene->Awaken();
}

std::unique_ptr<Scene> LoadNow(int index) {
  const auto& list = List();
  std::string error;
  auto parsed = SceneLoader::Parse(list[static_cast<size_t>(index)].file, error, list[static_cast<size_t>(index)].name);
  std::unique_ptr<Scene> scene = parsed ? SceneLoader::Build(*parsed, error) : nullptr;
  if (!scene) Log::Error(error);
  return scene;
}

void DropLoads() {
  RuntimeState& s = S();
  for (auto& st : s.loads) {
    if (st->worker.joinable()) st->worker.join();
    st->failed = true;
    st->done = true;
  }
  s.loads.clear();
  s.loadIndices.clear();
  s.pending.reset();
}

// Loads in flight are abandoned; the scene's objects hear OnDisable and OnDestroy while it is
// still the current one.
void DropLoadsAndScene() {
  DropLoads();
  RuntimeState& s = S();
  if (s.scene) {
    Scene::SetCurrent(s.scene.get());
    s.scene->Unload();
    s.scene.reset();
  }
}

// End of frame: background loads started in an earlier frame are built and swapped in, in
// the order they were started; then an immediate load. A worker still parsing is waited for
// here, so a load always lands at the end of the frame after the one that started it: the
// main loop keeps running while the file is read, and headless runs stay reproducible.
void ApplyPending() {
  RuntimeState& s = S();
  for (size_t i = 0; i < s.loads.size();) {
    auto st = s.loads[i];
    if (Time::frameCount() <= st->startFrame) {
      ++i;
      continue;
    }
    const int index = s.loadIndices[i];
    s.loads.erase(s.loads.begin() + static_cast<std::ptrdiff_t>(i));
    s.loadIndices.erase(s.loadIndices.begin() + static_cast<std::ptrdiff_t>(i));
    if (st->worker.joinable()) st->worker.join();
    st->progress = 0.9f;  // what is left is building and waking
    std::string error = st->error;
    std::unique_ptr<Scene> scene = st->result ? SceneLoader::Build(*st->result, error) : nullptr;
    st->result.reset();
    if (!scene) {
      Log::Error(error);
      st->failed = true;
      st->done = true;
      continue;
    }
    Swap(std::move(scene), index);
    st->done = true;
  }
  if (s.pending) Swap(std::move(s.pending), s.pendingIndex);
}

}  // namespace

// ---- SceneManager ----

int SceneManager::sceneCount() { return static_cast<int>(List().size()); }

int SceneManager::IndexOf(std::string_view name) {
  const auto& list = List();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string SceneManager::NameAt(int index) {
  const auto& list = List();
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].name : "";
}

bool SceneManager::LoadScene(std::string_view name) {
  const int index = IndexOf(name);
  if (index < 0) {
    Log::Error("LoadScene: no scene named '" + std::string(name) + "' in the scene list");
    return false;
  }
  return LoadScene(index);
}

bool SceneManager::LoadScene(int index) {
  if (index < 0 || index >= sceneCount()) {
    Log::Error("LoadScene: no scene at build index " + std::to_string(index) + " (the list has " +
               std::to_string(sceneCount()) + ")");
    return false;
  }
  std::unique_ptr<Scene> scene = LoadNow(index);
  if (!scene) return false;
  RuntimeState& s = S();
  if (s.inFrame) {
    // The latest request of a frame wins; an earlier one was never told anything.
    s.pending = std::move(scene);
    s.pendingIndex = index;
  } else {
    Swap(std::move(scene), index);
  }
  return true;
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(int index) {
  auto load = std::make_shared<AsyncLoad>();
  load->state_ = std::make_shared<AsyncLoad::State>();
  load->index_ = index;
  AsyncLoad::State& st = *load->state_;
  if (index < 0 || index >= sceneCount()) {
    Log::Error("LoadSceneAsync: no scene at build index " + std::to_string(index) + " (the list has " +
               std::to_string(sceneCount()) + ")");
    st.failed = true;
    st.done = true;
    st.parsed = true;
    return load;
  }
  st.startFrame = Time::frameCount();
  const ListEntry entry = List()[static_cast<size_t>(index)];
  AsyncLoad::State* raw = load->state_.get();
  raw->progress = 0.1f;
  raw->worker = std::thread([raw, entry] {
    std::string error;
    auto parsed = SceneLoader::Parse(entry.file, error, entry.name);
    raw->result = std::move(parsed);
    raw->error = std::move(error);
    // Progress is left to the main loop: a value the worker moved would show or not depending
    // on thread timing, and headless runs must read the same every time.
    raw->parsed.store(true, std::memory_order_release);
  });
  RuntimeState& s = S();
  s.loads.push_back(load->state_);
  s.loadIndices.push_back(index);
  if (!s.inFrame) EnsureScene();
  return load;
}

// ---- Runtime ----

void Runtime::Init(const RuntimeOptions& options) {
  RuntimeState& s = S();
  DropLoadsAndScene();
  s.options = options;
  s.paused = false;
  s.focused = true;
  Resources::SetContentDir(options.contentDir);
  s.listRead = false;
  if (options.storePath.empty())
    Store::OpenInMemory();
  else
    Store::Open(options.storePath);
  for (void (*apply)() : s.storeOpenedHooks) apply();
  Time::Reset();
  Notifications::Reset();
  PushMessaging::Reset();
  SurveyWall::Reset();
  Random::InitState(options.seed);
  EnsureScene();
}

void Runtime::Shutdown() {
  DropLoadsAndScene();
  PushMessaging::Reset();  // its workers are joined before the app goes
  Scene::SetCurrent(nullptr);
  Store::Save();
  Store::Close();
}

void Runtime::Frame(float seconds) {
  RuntimeState& s = S();
  Scene& scene = EnsureScene();
  s.inFrame = true;
  Notifications::DeliverDue();
  // What the outside services finished since the last frame reaches the game here, on the main loop.
  PushMessaging::DeliverQueued();
  SurveyWall::DeliverQueued();
  scene.Frame(seconds);
  s.inFrame = false;
  Screenshots::EndFrame();
  ApplyPending();
}

Scene& Runtime::scene() { return EnsureScene(); }
bool Runtime::inFrame() { return S().inFrame; }

void Runtime::Dispatch(const std::function<void()>& event) {
  RuntimeState& s = S();
  if (s.inFrame) {
    event();
    return;
  }
  EnsureScene();
  s.inFrame = true;
  event();
  s.inFrame = false;
  if (s.pending) Swap(std::move(s.pending), s.pendingIndex);
}

void Runtime::Restart() {
  RuntimeState& s = S();
  Store::Save();
  DropLoadsAndScene();
  ComponentRegistry::ResetStatics();
  Screenshots::Reset();
  for (void (*reset)() : s.restartHooks) reset();
  Time::Reset();  // the pinned clock is the test's to keep
  // An in-memory store has nothing on disk to come back from, so its values are kept as
  // they are; a file store is closed and read back as a new start of the app would.
  const std::string path = Store::Path();
  if (!path.empty()) {
    Store::Close();
    Store::Open(path);
  }
  for (void (*apply)() : s.storeOpenedHooks) apply();
  s.paused = false;
  s.focused = true;
  EnsureScene();
}

void Runtime::SetFocus(bool focused) {
  RuntimeState& s = S();
  s.focused = focused;
  if (!focused) Store::Save();
  EnsureScene().BroadcastFocus(focused);
}

void Runtime::SetPaused(bool paused) {
  RuntimeState& s = S();
  s.paused = paused;
  if (paused) Store::Save();
  EnsureScene().BroadcastPause(paused);
}

bool Runtime::paused() { return S().paused; }

void Runtime::OnRestart(void (*reset)()) {
  auto& hooks = S().restartHooks;
  for (auto* h : hooks)
    if (h == reset) return;
  hooks.push_back(reset);
}

void Runtime::OnStoreOpened(void (*apply)()) {
  auto& hooks = S().storeOpenedHooks;
  for (auto* h : hooks)
    if (h == apply) return;
  hooks.push_back(apply);
}

}  // namespace pt
