#include "platform/backend/desktop/DriverPreload.h"

#include "platform/backend/desktop/CodePages.h"

#include <dlfcn.h>
#include <link.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace pt::desktop {
namespace {

std::mutex g_mutex;
std::condition_variable g_finished;
bool g_started = false, g_running = false;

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

void Load() {
  // The handles are kept: the context made later holds the same libraries for the process's life.
  // Mesa opens its driver with these flags, so the one loaded here is the one it would load.
  void* vendor = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL);
  const std::string folder = DriverFolder(vendor);
  if (!folder.empty()) dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
  // Their static constructors ran over most of libLLVM's code, which the context will not run.
  CodePages::Release();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_running = false;
  g_finished.notify_all();
}

}  // namespace

void DriverPreload::Start() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_started) return;
  g_started = true;
  // A machine told to use another GL library is left to it.
  if (const char* gl = std::getenv("SDL_OPENGL_LIBRARY"); gl && *gl) return;
  // Detached: a start that fails before the window (a bad save folder) must not have to wait.
  g_running = true;
  std::thread(Load).detach();
}

void DriverPreload::Finish() {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_finished.wait(lock, [] { return !g_running; });
}

}  // namespace pt::desktop
