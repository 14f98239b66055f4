// The game in its window, as a player gets it. Needs a display; under Xvfb this measures Mesa's
// llvmpipe, the floor we budget for: a modest laptop is two software-rasteriser threads.
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 0,1 build/bin/desktop_bench
// Budgets: the town with its street characters at 1280x720 at 60 frames per second or more, at
// 1920x1080 at 30 or more (the menu's frame is measured beside them); cold start to the menu's first frame at most 120 ms; peak memory with
// the window at most 100 MiB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "GameWindow.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"
#include "player/Character.h"

namespace {

// Processor time of the whole process, every thread (the rasteriser's too), in milliseconds. On
// a shared machine the wall time of a frame swings with the neighbours; the work it took does not.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1000.0 +
         (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1000.0;
}

std::string BinDir() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

// Six street characters stand around the plaza in view of the hub camera, however many the
// town itself brings: the frame is measured with at least the town's own crowd in it.
void AddCrowd() {
  static const char* kFriends[] = {"Leo", "Eri", "Hoshi", "Noako", "Vozad", "Mia"};
  pt::Scene& scene = pt::Runtime::scene();
  for (int i = 0; i < 6; ++i) {
    const std::string path = std::string("templates/characters/") + kFriends[i] + ".json";
    const pt::Template* t = pt::Resources::LoadTemplate(path);
    if (!t || !t->root()) continue;
    const float x = -5.0f + 2.0f * float(i), z = 1.0f + float(i % 2) * 2.5f;
    pt::GameObject* o = scene.Instantiate(*t->root(), {x, 0, z}, pt::Quaternion::Euler(0, 180, 0));
    o->setTag("Untagged");  // one steerable character: the avatar
    if (auto* steer = o->GetComponent<pt::Character>()) steer->setEnabled(false);  // they idle, not walk
  }
}

// Whole frames in the window (game logic, drawing, swap), unpaced and without vsync, after 60
// that upload the textures, cache the glyphs and set the characters walking.
void TimeFrames(benchmark::State& state, GameWindow& window) {
  window.Steps(60);
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) window.app().Step();
  state.counters["all_threads_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

pt::desktop::DesktopOptions InWindow(const char* scene, int width, int height) {
  pt::desktop::DesktopOptions o;
  o.firstScene = scene;
  o.width = width;
  o.height = height;
  return o;
}

// The town with its crowd, at the window size of the arguments, for a returning player (the hub
// spawns her avatar).
void BM_TownWindowFrame(benchmark::State& state) {
  GameWindow window(state, InWindow("town", int(state.range(0)), int(state.range(1))), true);
  if (!window.ok()) return;
  AddCrowd();
  TimeFrames(state, window);
}
BENCHMARK(BM_TownWindowFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// The home menu as a new player first sees it (the grown-ups' privacy card over the dimmed
// menu): the screen with the most UI to fill.
void BM_MenuWindowFrame(benchmark::State& state) {
  GameWindow window(state, InWindow("home", 1280, 720), false);
  if (!window.ok()) return;
  TimeFrames(state, window);
}
BENCHMARK(BM_MenuWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The frame that takes a photo of the town, as a player's snapshot button does: the photo is read
// from that frame and written by a worker. Budget: at most one frame more than a plain frame
// (BM_TownWindowFrame at the same size). The frames between photos are not timed; the worker
// writes during them as it would in play.
void BM_TownPhotoFrame(benchmark::State& state) {
  GameWindow window(state, InWindow("town", int(state.range(0)), int(state.range(1))), true);
  if (!window.ok()) return;
  AddCrowd();
  window.Steps(60);
  pt::desktop::DesktopApp& app = window.app();
  const std::string dir = "/tmp/pt-desktop-bench-photos";
  int n = 0;
  for (auto _ : state) {
    app.SaveFramePng(dir + "/photo" + std::to_string(n++ % 4) + ".png");
    app.Step();
    state.PauseTiming();
    window.Steps(9);
    state.ResumeTiming();
  }
  app.FinishPhotos();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TownPhotoFrame)->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

struct Launch {
  double wallMs = 0;
  double firstFrameMs = -1;  // as the game reports it, from its start
  double peakMb = 0;
  int status = -1;
};

// Runs the game binary as a player would and reads its first-frame line and its peak memory.
Launch RunGame(const std::string& args) {
  Launch l;
  const std::string log = "/tmp/pt-desktop-bench.log";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (FILE* f = std::freopen(log.c_str(), "w", stderr)) (void)f;
    const std::string cmd = BinDir() + "/pastel-town " + args;
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  l.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  l.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The game's own peak line: the rusage of a forked child starts from this process's size, which
  // after the window benchmarks is as big as the game.
  l.peakMb = -1;
  if (FILE* f = std::fopen(log.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      int ms = 0;
      long kb = 0;
      if (const char* p = std::strstr(line, "on screen ")) {
        if (std::sscanf(p, "on screen %d ms", &ms) == 1) l.firstFrameMs = ms;
      }
      if (const char* p = std::strstr(line, "peak resident ")) {
        if (std::sscanf(p, "peak resident %ld KiB", &kb) == 1) l.peakMb = double(kb) / 1024.0;
      }
    }
    std::fclose(f);
  }
  return l;
}

// From the launch to the menu's first frame on screen, fresh save, as the game measures it.
void BM_ColdStartToMenu(benchmark::State& state) {
  if (!GameWindow::HasDisplay()) {
    state.SkipWithError("no DISPLAY; run under xvfb-run");
    return;
  }
  double wall = 0, peak = 0;
  for (auto _ : state) {
    const Launch l = RunGame("--scene home --frames 1 --data-dir /tmp/pt-desktop-bench --fresh");
    if (l.status != 0 || l.firstFrameMs < 0 || l.peakMb < 0) {
      state.SkipWithError("the game did not start");
      return;
    }
    state.SetIterationTime(l.firstFrameMs / 1000.0);
    wall += l.wallMs;
    peak = std::max(peak, l.peakMb);
  }
  state.counters["launch_to_exit_ms"] = wall / double(state.iterations());
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ColdStartToMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// Peak resident memory of the game playing the town in its window for five seconds.
void BM_TownPeakMemory(benchmark::State& state) {
  if (!GameWindow::HasDisplay()) {
    state.SkipWithError("no DISPLAY; run under xvfb-run");
    return;
  }
  // A returning player's save, so the avatar and the pet walk the town too.
  const std::string dir = "/tmp/pt-desktop-bench-town", script = dir + "/seed.pts";
  std::filesystem::create_directories(dir);
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs("store clear\nstore set Miaselected int 1\nframes 1\n", f);
    std::fclose(f);
  }
  if (RunGame("--headless --script " + script + " --data-dir " + dir).status != 0) {
    state.SkipWithError("the save could not be seeded");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    const Launch l = RunGame("--scene town --frames 300 --data-dir " + dir);
    if (l.status != 0 || l.peakMb < 0) {
      state.SkipWithError("the game did not run");
      return;
    }
    state.SetIterationTime(l.wallMs / 1000.0);
    peak = std::max(peak, l.peakMb);
  }
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_TownPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
