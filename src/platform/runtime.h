#pragma once
// The app's frame driver and the scene list. It owns the playing scene, swaps in loaded scenes
// at the end of a frame, and restarts the app for tests and scripts.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace pt {

// A background load started by SceneManager::LoadSceneAsync. Reading and parsing run off the
// main loop; the built scene replaces the playing one on the main loop once ready.
class AsyncLoad {
 public:
  float progress() const;  // 0 towards 1; 1 only once done (a failed load reads 0)
  bool isDone() const;     // finished, well or not; never in the frame the load was started
  bool failed() const;     // the index was not in the list or the file did not load
  int sceneIndex() const { return index_; }

  struct State;  // shared with the worker thread; runtime.cpp only

 private:
  friend class SceneManager;
  std::shared_ptr<State> state_;
  int index_ = -1;
};

class SceneManager {
 public:
  // content/scenes/index.json: [{"name": "Splash", "file": "scenes/Splash.json"}, ...] in build order.
  static int sceneCount();
  static int IndexOf(std::string_view name);  // -1 when not in the list
  static std::string NameAt(int index);

  // Replaces the playing scene at the end of this frame (at once when no frame is running).
  // False, with an error line, when the name is not in the list or the file does not load;
  // the playing scene then stays.
  static bool LoadScene(std::string_view name);
  static bool LoadScene(int index);
  // Starts a background load; a bad index gives a load that fails at once, with an error line.
  static std::shared_ptr<AsyncLoad> LoadSceneAsync(int index);
};

struct RuntimeOptions {
  std::string contentDir;  // empty: the build's content folder
  std::string storePath;   // empty: in memory
  float frameSeconds = 1.0f / 60;
  uint64_t seed = 0;
};

class Runtime {
 public:
  static void Init(const RuntimeOptions& options);
  static void Shutdown();  // unloads the scene, writes the store out and closes it
  // One frame of `seconds` (unscaled); applies finished loads and scene swaps at its end.
  static void Frame(float seconds);
  static Scene& scene();
  static bool inFrame();
  // Runs an event from outside the frame loop (a script's tap or call) as the frame runs its
  // callbacks: a scene load it asks for swaps in once it has returned, never under the object
  // that asked.
  static void Dispatch(const std::function<void()>& event);
  // As if the app were closed and opened again: store written out, scene dropped (its objects
  // told), background loads dropped, class-wide values and OnRestart systems reset, frame time
  // back to zero (a pinned clock stays), store reopened from disk. An in-memory store keeps its
  // values, since there is no disk to come back from. Nothing is loaded afterwards.
  static void Restart();
  // Focus and pause: losing focus writes the store out.
  static void SetFocus(bool focused);
  static void SetPaused(bool paused);
  static bool paused();
  // Systems made once per app (input, physics, UI events...) register themselves here so a
  // restart can reset them.
  static void OnRestart(void (*reset)());
  // Runs each time the store has been opened (the app's start and every restart), before any
  // scene loads: player settings kept in the save are applied here.
  static void OnStoreOpened(void (*apply)());
};

}  // namespace pt
