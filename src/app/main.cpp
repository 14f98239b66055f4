// pastel-town: the game. With a display it opens the window; with --headless it runs the same
// game without one, at a fixed frame length, for scripts and tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/ScriptRunner.h"
#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"

#ifdef PT_HAVE_DESKTOP
#include "platform/backend/desktop/DesktopApp.h"
#define PT_WINDOW 1
#endif

namespace {

struct Args {
  bool headless = false;
  bool fresh = false;
  std::string script, dataDir, contentDir, scene, screenshot;
  uint64_t seed = 1;
  int frames = -1;
  int width = 1280, height = 720;
  bool fullscreen = false;
};

void Usage() {
  std::printf(
      "usage: pastel-town [options]\n"
      "  --headless           run without a window (fixed 1/60 s frames)\n"
      "  --script FILE        run an automation script (implies --headless); see docs/automation.md\n"
      "  --data-dir DIR       where the save lives (default $XDG_DATA_HOME/pastel-town)\n"
      "  --fresh              start from an empty save in that folder\n"
      "  --seed N             seed of the random source (default 1)\n"
      "  --scene NAME         first scene (default: the first of the scene list)\n"
      "  --frames N           stop after N frames\n"
      "  --screenshot FILE    (window) save the last frame as PNG when stopping\n"
      "  --size WxH           (window) initial size, default 1280x720\n"
      "  --fullscreen         (window) start fullscreen\n"
      "  --content-dir DIR    content folder (default: the installed one, else the build's)\n");
}

bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "pastel-town: %s needs a value\n", s.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (s == "--headless") {
      a.headless = true;
    } else if (s == "--fresh") {
      a.fresh = true;
    } else if (s == "--fullscreen") {
      a.fullscreen = true;
    } else if (s == "--script") {
      if (!next(a.script)) return false;
      a.headless = true;
    } else if (s == "--data-dir") {
      if (!next(a.dataDir)) return false;
    } else if (s == "--content-dir") {
      if (!next(a.contentDir)) return false;
    } else if (s == "--scene") {
      if (!next(a.scene)) return false;
    } else if (s == "--screenshot") {
      if (!next(a.screenshot)) return false;
    } else if (s == "--seed") {
      if (!next(v)) return false;
      a.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (s == "--frames") {
      if (!next(v)) return false;
      a.frames = std::atoi(v.c_str());
    } else if (s == "--size") {
      if (!next(v) || std::sscanf(v.c_str(), "%dx%d", &a.width, &a.height) != 2 || a.width < 64 || a.height < 64) {
        std::fprintf(stderr, "pastel-town: --size takes WxH, e.g. 1280x720\n");
        return false;
      }
    } else if (s == "--help" || s == "-h") {
      Usage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "pastel-town: unknown option %s\n", s.c_str());
      Usage();
      return false;
    }
  }
  return true;
}

std::string StorePath(const Args& a) {
  if (a.dataDir.empty()) return pt::Store::DefaultPath();
  return (std::filesystem::path(a.dataDir) / "save.db").string();
}

// An installed game (make install) keeps its content at <prefix>/share/pastel-town/content beside
// <prefix>/bin; a game run from the build tree has none there and uses the build's content.
std::string InstalledContentDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::filesystem::path dir = exe.parent_path().parent_path() / "share" / "pastel-town" / "content";
  return std::filesystem::is_regular_file(dir / "scenes" / "index.json", ec) ? dir.string() : "";
}

void RemoveSave(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, args)) return 2;

  const std::string storePath = StorePath(args);
  if (args.fresh) RemoveSave(storePath);

  pt::RuntimeOptions options;
  options.contentDir = args.contentDir;
  if (options.contentDir.empty() && !std::getenv("PT_CONTENT")) options.contentDir = InstalledContentDir();
  options.storePath = storePath;
  options.seed = args.seed;
  pt::Runtime::Init(options);

  const std::string first = !args.scene.empty() ? args.scene : pt::SceneManager::NameAt(0);

  if (args.headless) {
    // Headless runs are deterministic: scripted services, no video, internet on.
    pt::RewardedVideo::SetScripted(false);
    pt::Device::SetScripted(true);
    int status = 0;
    if (!args.script.empty()) {
      pt::ScriptRunner runner(options.frameSeconds);
      status = runner.RunFile(args.script);
    } else {
      if (!pt::SceneManager::LoadScene(first)) {
        pt::Runtime::Shutdown();
        return 1;
      }
      const int frames = args.frames >= 0 ? args.frames : 600;
      for (int i = 0; i < frames && !pt::Device::quitRequested(); ++i) pt::Runtime::Frame(options.frameSeconds);
    }
    pt::Runtime::Shutdown();
    return status;
  }

#ifdef PT_WINDOW
  pt::desktop::DesktopOptions d;
  d.firstScene = first;
  d.width = args.width;
  d.height = args.height;
  d.fullscreen = args.fullscreen;
  d.frames = args.frames;
  d.screenshot = args.screenshot;
  const int status = pt::desktop::DesktopApp::Run(d);
  pt::Runtime::Shutdown();
  return status;
#else
  std::fprintf(stderr, "pastel-town: built without the window backend; use --headless --script FILE\n");
  pt::Runtime::Shutdown();
  return 2;
#endif
}
