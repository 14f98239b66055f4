// The fashion shoot's photo camera in the window, as a player gets it. Needs a display; under
// Xvfb this measures Mesa's llvmpipe, the floor we budget for:
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 0,1 build/bin/fashion_desktop_bench
// Budgets: one photo into its 512x512 frame at most 4 ms (the render and the GPU finishing it);
// between photos the photo camera draws nothing at all (the counters read 0).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "GameWindow.h"
#include "fashion/MyFashionManager.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/backend/desktop/Gl.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {

// The shoot in a 1280x720 window with its model on the runway, warmed up; null (the benchmark
// skipped) when it does not open or has no photo camera with three frames.
pt::MyFashionManager* OpenShoot(GameWindow& window, benchmark::State& state) {
  if (!window.ok()) return nullptr;
  window.Steps(30);
  auto* shoot = pt::Runtime::scene().FindObjectOfType<pt::MyFashionManager>(true);
  if (!shoot || !shoot->cameraPicture || shoot->renderPictures.size() < 3) {
    state.SkipWithError("no photo camera with three frames");
    return nullptr;
  }
  return shoot;
}

pt::desktop::DesktopOptions Shoot() {
  pt::desktop::DesktopOptions o;
  o.firstScene = "fashion";
  o.width = 1280;
  o.height = 720;
  return o;
}

// One photo as TakePicture takes it: the camera shown for a single render into a frame's
// 512x512 texture, then hidden; timed until the GPU has finished it.
void BM_PhotoIntoFrame(benchmark::State& state) {
  GameWindow window(state, Shoot(), true);
  pt::MyFashionManager* shoot = OpenShoot(window, state);
  if (!shoot) return;
  pt::Camera& camera = *shoot->cameraPicture;
  int frame = 0;
  for (auto _ : state) {
    camera.gameObject().SetActive(true);
    camera.targetTexture = &shoot->renderPictures[static_cast<size_t>(frame)]->texture();
    camera.Render();
    camera.targetTexture = nullptr;
    camera.gameObject().SetActive(false);
    glFinish();
    frame = (frame + 1) % 3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhotoIntoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Whole window frames of the shoot with three photos in their frames and none being taken:
// the counters are the photo renders and render requests those frames made (0 each).
void BM_FramesBetweenPhotos(benchmark::State& state) {
  GameWindow window(state, Shoot(), true);
  pt::MyFashionManager* shoot = OpenShoot(window, state);
  if (!shoot) return;
  pt::desktop::DesktopApp& app = window.app();
  for (int photo = 0; photo < 3; ++photo) shoot->TakePicture();
  app.Step();
  const auto versions = [&] {
    uint64_t sum = 0;
    for (pt::TargetTexture* t : shoot->renderPictures) sum += t->texture().version();
    return sum;
  };
  const uint64_t drawnBefore = versions();
  const uint64_t requestsBefore = pt::Camera::renderRequests();
  for (auto _ : state) app.Step();
  state.counters["photo_renders"] = double(versions() - drawnBefore);
  state.counters["render_requests"] = double(pt::Camera::renderRequests() - requestsBefore);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesBetweenPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
