// The dance battle in its window: how many frames pass from a key press reaching the window to
// the hit on the lane. A press is judged in the frame that polls it, so the figure is 1 frame
// (the frame that polls the event scores it). Needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bin/dance_desktop_bench
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "GameWindow.h"
#include "minigames/ArrowController.h"
#include "minigames/SliderProgressionController.h"
#include "minigames/UiManager.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/runtime.h"

namespace {

void PushKey(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

void BM_DanceKeyToHitFrames(benchmark::State& state) {
  pt::desktop::DesktopOptions o;
  o.firstScene = "dance";
  o.frameSeconds = 1.0f / 60;
  GameWindow window(state, o, false);
  if (!window.ok()) return;
  pt::desktop::DesktopApp& app = window.app();
  app.Step();
  pt::UiManager::instance->StopAllCoroutines();  // no lane spawns: each press meets one parked arrow
  pt::Scene& scene = pt::Runtime::scene();
  pt::ArrowController* lane = scene.Find("Canvas/PlayerLanes/Left/Zone")->GetComponent<pt::ArrowController>();
  const pt::Template* arrow = pt::Resources::LoadTemplate("templates/dance/arrow_left.json");
  long frames = 0, presses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pt::GameObject* a = scene.Instantiate(*arrow->root(), lane->transform().parent()->parent());
    a->transform().setPosition(lane->transform().position());
    a->GetComponent<pt::Rigidbody2D>()->velocity = {0, 0};
    while (!lane->canBeClicked) app.Step();
    const int before = pt::UiManager::instance->score();
    state.ResumeTiming();
    PushKey(SDLK_LEFT, true);
    int n = 0;
    while (pt::UiManager::instance->score() == before && n < 10) {
      app.Step();
      ++n;
    }
    PushKey(SDLK_LEFT, false);
    app.Step();
    frames += n;
    ++presses;
    // Keep the match open: undo the pull of the hit.
    scene.FindObjectOfType<pt::SliderProgressionController>()->updateSlider(-0.05f);
  }
  state.counters["frames_to_hit"] = double(frames) / double(presses);
}
BENCHMARK(BM_DanceKeyToHitFrames)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
