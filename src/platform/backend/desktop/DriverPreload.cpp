#include "platform/backend/desktop/DriverPreload.h"

#include "platform/backend/desktop/CodePages.h"
#include "platform/backend/desktop/GlxContext.h"
#include "platform/log.h"

#include <dlfcn.h>
#include <link.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace pt::desktop {
namespace {

std::mutex g_mutex;
std::condition_variable g_finished;
bool g_started = false;
bool g_working = false;   // the worker has not made (or given up on) the context yet
bool g_releasing = false;  // it is still letting go of the start's code pages
// Not a unique_ptr: one nobody took is left to the process's end rather than closed while the
// driver's own statics are being torn down.
GlxContext* g_context = nullptr;

// The folder Mesa looks for its drivers in: the first of LIBGL_DRIVERS_PATH when set, else the
// dri/ folder beside the GLX vendor library (Debian: /usr/lib/<triplet>/dri).
std::string DriverFolder(void* vendor) {
  if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"); env && *env) {
    const std::string paths = env;
    return paths.substr(0, paths.find(':'));
  }
  link_map* map = nullptr;
  if (!vendor || dlinfo(vendor, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return "";
  const std::string path = map->l_name;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash) + "/dri";
}

// SDL draws on X when DISPLAY names one and no other video driver is asked for (SDL_VIDEODRIVER
// may list several; the first it can open wins, so only a plain "x11" is sure).
bool SdlWillUseX11() {
  const char* display = std::getenv("DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return display && *display && (!driver || !*driver || std::strcmp(driver, "x11") == 0);
}

void Load() {
  // The handles are kept: the context made later holds the same libraries for the process's life.
  // Mesa opens its driver with these flags, so the one loaded here is the one it would load.
  void* vendor = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL);
  const std::string folder = DriverFolder(vendor);
  if (!folder.empty()) dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
  std::unique_ptr<GlxContext> context;
  if (SdlWillUseX11()) {
    std::string why;
    context = GlxContext::Create(&why);
    if (context) {
      context->Release();  // the main thread makes it current on the window
    } else {
      Log::Trace("DriverPreload: " + why + "; the window makes its own context");
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context = context.release();
    g_working = false;
    g_finished.notify_all();
  }
  // Loading ran libLLVM's static constructors over most of its code, and making the context ran
  // the driver's set-up; neither runs again. Let go of those pages while the window is made.
  CodePages::Release();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_releasing = false;
  g_finished.notify_all();
}

}  // namespace

void DriverPreload::Start() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_started) return;
  g_started = true;
#if defined(__GLIBC__)
  // The start grows the heap by some 25 MiB, and glibc grows it 128 KiB at a time: some 170
  // brk calls, each taking the process's memory-map lock for writing. Under a software
  // rasteriser those queued behind its threads' page faults for 2-3 ms at a time in the first
  // frame. Growing it 4 MiB at a time makes them a tenth as many; the pages are only used once
  // written.
  mallopt(M_TOP_PAD, 4 << 20);
#endif
  // A machine told to use another GL library is left to it.
  if (const char* gl = std::getenv("SDL_OPENGL_LIBRARY"); gl && *gl) return;
  // Detached: a start that fails before the window (a bad save folder) must not have to wait.
  g_working = g_releasing = true;
  std::thread(Load).detach();
}

void DriverPreload::Finish() {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_finished.wait(lock, [] { return !g_working && !g_releasing; });
}

std::unique_ptr<GlxContext> DriverPreload::TakeContext() {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_finished.wait(lock, [] { return !g_working; });
  return std::unique_ptr<GlxContext>(std::exchange(g_context, nullptr));
}

}  // namespace pt::desktop
