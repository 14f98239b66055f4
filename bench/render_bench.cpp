// Desktop frame rate: ~300 primitive instances plus a menu-like UI at 1280x720, the way the town
// is drawn. Under Xvfb this measures Mesa's llvmpipe, the floor we budget for:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bin/render_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/backend/desktop/Gl.h"
#include "platform/backend/desktop/GlMath.h"
#include "platform/backend/desktop/GlRenderer.h"
#include "platform/backend/desktop/TextRenderer.h"
#include "platform/backend/desktop/UiBatcher.h"
#include "platform/backend/desktop/Window.h"

namespace pt::desktop {
namespace {

constexpr Color kPalette[] = {{1.0f, 0.70f, 0.80f}, {0.80f, 0.72f, 0.98f}, {1.0f, 0.92f, 0.62f},
                              {0.66f, 0.90f, 0.74f}, {1.0f, 0.80f, 0.66f}, {0.62f, 0.84f, 1.0f}};
constexpr PrimitiveMesh kKinds[] = {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                                    PrimitiveMesh::Cylinder, PrimitiveMesh::Cone};

// Ground plus 299 objects on a 13 x 23 grid in front of the camera, gently turning each frame.
void SubmitScene(GlRenderer& r, int frame) {
  r.BeginFrame();
  r.DrawMesh(PrimitiveMesh::Plane, glmath::Trs({0, 0, 30}, Quaternion::identity(), {8, 1, 8}), kPalette[3]);
  // Only the inner loop advances n, and 23 rows of 13 make exactly 299, so a larger grid needs
  // both the row count and the 299 limit raised.
  int n = 0;
  for (int row = 0; row < 23 && n < 299; ++row) {
    for (int col = 0; col < 13 && n < 299; ++col, ++n) {
      // Neighbours start 37 degrees apart and each object turns 2 degrees a frame, a full turn in
      // 180 frames: n = 10 at frame 5 gives 380, which wraps to 20.
      const float angle = float((n * 37 + frame * 2) % 360);
      const Vector3 pos{(float(col) - 6.0f) * 2.4f, 0.6f, 2.0f + float(row) * 2.4f};
      // Five shapes against six colours share no factor, so a shape and colour pair comes back
      // only after 30 objects.
      r.DrawMesh(kKinds[n % 5], glmath::Trs(pos, glmath::AxisAngle(angle, {0, 1, 0}), {0.9f, 0.9f, 0.9f}),
                 kPalette[n % 6]);
    }
  }
}

void DrawMenu(UiBatcher& ui, int w, int h, int frame) {
  ui.Begin(w, h);
  for (int i = 0; i < 4; ++i) {
    const UiRect b{40.0f + float(i) * 300.0f, float(h) - 120.0f, 260.0f, 80.0f};
    // The shadow goes in before its button, 6 units off in y, so that the gradient covers all but
    // its edge. A radius of 40 is half the height of 80, which makes the ends round.
    ui.RoundedRect({b.x, b.y + 6, b.width, b.height}, 40, {0.5f, 0.3f, 0.5f, 0.25f}, 14);
    ui.RoundedRectGradient(b, 40, {1.0f, 0.62f, 0.76f}, {0.98f, 0.50f, 0.68f});
    ui.Text(i % 2 ? "Dance" : "Play!", b, 36, Color::white(), TextAlign::Center, TextVAlign::Middle);
  }
  ui.RoundedRect({20, 20, 180, 56}, 28, {1, 1, 1, 0.9f});
  // The string differs from one frame to the next, so this label stands for a counter that keeps
  // changing while the button captions stay the same.
  ui.Text(frame % 2 ? "1,250" : "1,251", {70, 20, 120, 56}, 28, {0.45f, 0.36f, 0.55f}, TextAlign::Left,
          TextVAlign::Middle);
  ui.End();
}

// Shared body of the three benchmarks, which differ only in the sample count and in whether the
// menu is drawn over the scene.
void RenderTown(benchmark::State& state, int msaa, bool withUi) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY; run under xvfb-run");
    return;
  }
  Window window;
  GlRenderer renderer;
  UiBatcher ui;
  TextRenderer text;
  WindowConfig config;
  config.title = "render bench";
  // With vsync on, the swap would wait for the display and cap the measured rate.
  config.vsync = false;
  config.resizable = false;
  config.msaaSamples = msaa;
  std::string error;
  // The order matters: the window brings the GL context the others start on, and the first failure
  // stops the chain.
  if (!window.Open(config, &error) || !renderer.Init() || !ui.Init() || !text.Init()) {
    state.SkipWithError(("cannot start the renderer: " + error).c_str());
    return;
  }
  ui.SetTextRenderer(&text);
  // Read once for the whole run, which holds because the window is not resizable.
  const int w = window.drawableWidth(), h = window.drawableHeight();
  CameraView cam;
  cam.position = {0, 7, -8};
  cam.rotation = glmath::AxisAngle(22, {1, 0, 0});
  cam.fieldOfView = 55;
  renderer.SetCamera(cam);

  int frame = 0;
  for (auto _ : state) {
    window.PollEvents();
    SubmitScene(renderer, frame);
    renderer.Render(w, h);
    if (withUi) DrawMenu(ui, w, h, frame);
    window.SwapBuffers();
    glFinish();  // count the rasteriser's work in this frame, not the next
    ++frame;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["instances"] = double(renderer.instanceCount());
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " " + window.glRenderer());
  // Shut down in reverse order of starting, while the window is still in scope.
  text.Shutdown();
  ui.Shutdown();
  renderer.Shutdown();
}

void BM_Town300(benchmark::State& state) { RenderTown(state, 0, true); }
void BM_Town300NoUi(benchmark::State& state) { RenderTown(state, 0, false); }
void BM_Town300Msaa4(benchmark::State& state) { RenderTown(state, 4, true); }

// Wall time is used because a software rasteriser works on threads of its own, which the main
// thread's CPU time would miss.
BENCHMARK(BM_Town300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Town300NoUi)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Town300Msaa4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace pt::desktop
