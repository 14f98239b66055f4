#pragma once
// The game in a benchmark's window: the runtime started, the first scene open without vsync and
// with frames unpaced; closed and shut down again when it goes. Without a display, or when the
// scene does not open, the benchmark is skipped with the reason and ok() is false.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/backend/desktop/DesktopApp.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

class GameWindow {
 public:
  // `returningPlayer`: a save with a chosen avatar, so the hub and the shows spawn her.
  GameWindow(benchmark::State& state, pt::desktop::DesktopOptions options, bool returningPlayer) {
    if (!HasDisplay()) {
      state.SkipWithError("no DISPLAY; run under xvfb-run");
      return;
    }
    pt::Log::SetSink(nullptr);
    pt::Runtime::Init(pt::RuntimeOptions{});
    started_ = true;
    if (returningPlayer) pt::Store::SetInt("Miaselected", 1);
    options.vsync = false;
    if (!app_.Open(options)) {
      state.SkipWithError(("the " + options.firstScene + " scene does not open in a window").c_str());
      return;
    }
    pt::Time::setTargetFrameRate(-1);
    ok_ = true;
  }
  ~GameWindow() {
    if (ok_) pt::Time::setTargetFrameRate(60);
    app_.Close();
    if (started_) pt::Runtime::Shutdown();
  }
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  static bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
  }

  bool ok() const { return ok_; }
  pt::desktop::DesktopApp& app() { return app_; }
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) app_.Step();
  }

 private:
  pt::desktop::DesktopApp app_;
  bool started_ = false, ok_ = false;
};
