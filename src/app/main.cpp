// pastel-town: the game. With a display it opens the window; with --headless it runs the same
// game without one, at a fixed frame length, for scripts and tests.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/ScriptRunner.h"
#include "platform/analytics.h"
#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/push.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/survey_wall.h"

#ifdef PT_HAVE_DESKTOP
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/backend/desktop/DriverPreload.h"
#define PT_WINDOW 1
#endif

#ifndef PT_VERSION
#define PT_VERSION "unknown"
#endif

namespace {

struct Args {
  bool headless = false;
  bool fresh = false;
  std::string script, contentDir, scene, screenshot;
  std::optional<std::string> dataDir;  // unset: the default folder
  uint64_t seed = 1;
  long long frames = -1;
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
      "  --content-dir DIR    content folder (default: the installed one, else the build's)\n"
      "  --version            print the version and stop\n");
}

// Digits only: no sign (strtoull would turn "-5" into a huge number), no trailing text.
bool WholeNumber(const std::string& s, uint64_t& out) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

bool ParseSize(const std::string& s, int& width, int& height) {
  const size_t x = s.find('x');
  uint64_t w = 0, h = 0;
  if (x == std::string::npos || !WholeNumber(s.substr(0, x), w) || !WholeNumber(s.substr(x + 1), h)) return false;
  if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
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
      if (!next(v)) return false;
      a.dataDir = v;
    } else if (s == "--content-dir") {
      if (!next(a.contentDir)) return false;
    } else if (s == "--scene") {
      if (!next(a.scene)) return false;
    } else if (s == "--screenshot") {
      if (!next(a.screenshot)) return false;
    } else if (s == "--seed") {
      if (!next(v)) return false;
      if (!WholeNumber(v, a.seed)) {
        std::fprintf(stderr, "pastel-town: --seed takes a whole number from 0, got '%s'\n", v.c_str());
        return false;
      }
    } else if (s == "--frames") {
      if (!next(v)) return false;
      uint64_t n = 0;
      if (!WholeNumber(v, n) || n > static_cast<uint64_t>(pt::ScriptRunner::kMaxFrames)) {
        std::fprintf(stderr, "pastel-town: --frames takes a whole number from 0 to %lld, got '%s'\n",
                     pt::ScriptRunner::kMaxFrames, v.c_str());
        return false;
      }
      a.frames = static_cast<long long>(n);
    } else if (s == "--size") {
      if (!next(v) || !ParseSize(v, a.width, a.height)) {
        std::fprintf(stderr, "pastel-town: --size takes WxH from 64x64 to 16384x16384, e.g. 1280x720\n");
        return false;
      }
    } else if (s == "--help" || s == "-h") {
      Usage();
      std::exit(0);
    } else if (s == "--version") {
      std::printf("pastel-town %s\n", PT_VERSION);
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
  if (!a.dataDir) return pt::Store::DefaultPath();
  return (std::filesystem::path(*a.dataDir) / "save.db").string();
}

// The save folder must be a folder we can make; an empty name would quietly mean the current
// folder (or, before, the default one, which --fresh would then erase).
bool PrepareDataFolder(const std::string& dir, std::string& why) {
  if (dir.empty()) return why = "the folder name is empty", false;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return why = "cannot create it: " + ec.message(), false;
  if (!std::filesystem::is_directory(dir, ec)) return why = "it is not a folder", false;
  return true;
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

#ifdef PT_WINDOW
// With no session bus named, libdbus "autolaunches" one when SDL's video asks for it: it forks
// the whole process to run dbus-launch (5 to 15 ms of the start here, with every page of the
// parent then copied on its next write) and, where dbus-x11 is installed, leaves a bus daemon running
// after the game. A systemd session's user bus is named here, which the desktop notifications
// need as well; with none, an address of no known kind makes every connection fail at once, and
// SDL and the notifications go on without a bus as they do wherever there is none.
void NameTheSessionBus() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid()) {
      // Bytes outside the address syntax's plain set are written %XX, as libdbus reads them.
      std::string address = "unix:path=";
      for (const unsigned char c : socket) {
        if (std::isalnum(c) || std::strchr("-_/.\\*", c)) {
          address += static_cast<char>(c);
        } else {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%%%02X", c);
          address += hex;
        }
      }
      setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
      return;
    }
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, args)) return 2;
#ifdef PT_WINDOW
  if (!args.headless) {
    // The game takes no typed text, but SDL opens X's input method all the same, and the local
    // one reads the locale's whole compose table (thousands of lines, some 10 ms of the start).
    // Keys and buttons do not go through it. Set before any thread, as the environment must be.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    NameTheSessionBus();
    // The GL driver loads on a worker while the save and the content are read.
    pt::desktop::DriverPreload::Start();
  }
#endif

  const std::string storePath = StorePath(args);
  const std::string dataDir = args.dataDir ? *args.dataDir : std::filesystem::path(storePath).parent_path().string();
  std::string why;
  if (!PrepareDataFolder(dataDir, why)) {
    std::fprintf(stderr, "pastel-town: the save folder '%s' cannot be used: %s\n", dataDir.c_str(), why.c_str());
    return 2;
  }
  // Taken before --fresh touches anything: a second copy must not erase the first one's save.
  if (!pt::Store::LockFolder(dataDir, why)) {
    std::fprintf(stderr, "pastel-town: %s\n", why.c_str());
    return 3;
  }
  if (args.fresh) RemoveSave(storePath);

  pt::RuntimeOptions options;
  options.contentDir = args.contentDir;
  if (options.contentDir.empty() && !std::getenv("PT_CONTENT")) options.contentDir = InstalledContentDir();
  options.storePath = storePath;
  options.seed = args.seed;
  pt::Runtime::Init(options);

  const std::string first = !args.scene.empty() ? args.scene : pt::SceneManager::NameAt(0);

  if (args.headless) {
    // Headless runs are deterministic: scripted services, no video, no survey, internet on, a
    // push service that comes up and delivers only what a script tells it.
    pt::RewardedVideo::SetScripted(false);
    pt::Device::SetScripted(true);
    pt::SurveyWall::SetScripted(false);
    pt::PushMessaging::SetScripted({true, ""});
    int status = 0;
    if (!args.script.empty()) {
      pt::ScriptRunner runner(options.frameSeconds);
      status = runner.RunFile(args.script);
    } else {
      if (!pt::SceneManager::LoadScene(first)) {
        pt::Runtime::Shutdown();
        return 1;
      }
      const long long frames = args.frames >= 0 ? args.frames : 600;
      for (long long i = 0; i < frames && !pt::Device::quitRequested(); ++i) pt::Runtime::Frame(options.frameSeconds);
    }
    pt::Runtime::Shutdown();
    return status;
  }

#ifdef PT_WINDOW
  // Level events stay on this machine, beside the save.
  pt::Analytics::UseLocalFile((std::filesystem::path(storePath).parent_path() / "analytics.log").string());
  pt::desktop::DesktopOptions d;
  d.firstScene = first;
  d.width = args.width;
  d.height = args.height;
  d.fullscreen = args.fullscreen;
  d.frames = static_cast<int>(args.frames);  // at most ScriptRunner::kMaxFrames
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
