#include "platform/network_watch_internal.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/log.h"

#ifdef PT_HAVE_GIO
#include <gio/gio.h>
#endif

namespace pt::detail {
namespace {

struct WatchState {
  std::mutex mutex;
  std::condition_variable firstReading;
  std::thread worker;
  std::atomic<bool> reachable{true};
  bool read = false;      // the first reading is in
  bool stopping = false;
  std::string source;
#ifdef PT_HAVE_GIO
  GMainContext* context = nullptr;  // the worker's, while it runs
  GMainLoop* loop = nullptr;
#endif

  ~WatchState() { NetworkWatch::Stop(); }
};

WatchState& S() {
  static WatchState s;
  return s;
}

void Reported(const std::string& source) {
  WatchState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.source = source;
  s.read = true;
  s.firstReading.notify_all();
}

#ifdef PT_HAVE_GIO
// Full connectivity only: a network that reaches no further than the router, or a login page
// that stands in the way, cannot open a store page either.
void Read(GNetworkMonitor* monitor, bool tell) {
  const bool now = g_network_monitor_get_network_available(monitor) &&
                   g_network_monitor_get_connectivity(monitor) == G_NETWORK_CONNECTIVITY_FULL;
  const bool before = S().reachable.exchange(now);
  if (tell || before != now)
    Log::Trace(now ? "Device: the system says the internet is reachable"
                   : "Device: the system says the internet is not reachable");
}

void OnChanged(GNetworkMonitor* monitor, gboolean, gpointer) { Read(monitor, false); }
void OnConnectivity(GObject* monitor, GParamSpec*, gpointer) { Read(G_NETWORK_MONITOR(monitor), false); }

gboolean QuitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// The monitor is made once per process and keeps its own sources in the context it was made in,
// so that context is kept for the next worker rather than freed under them.
GMainContext* g_context = nullptr;

void Run() {
  WatchState& s = S();
  if (!g_context) g_context = g_main_context_new();
  GMainContext* context = g_context;
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.stopping) {
      Reported("none");
      g_main_loop_unref(loop);
      return;
    }
    s.context = context;
    s.loop = loop;
  }
  g_main_context_push_thread_default(context);
  // Made in this thread's own context, so its signals come here and never to another loop.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  const std::string type = monitor ? G_OBJECT_TYPE_NAME(monitor) : "none";
  gulong changed = 0, connectivity = 0;
  if (!monitor || type == "GNetworkMonitorBase") {
    // The bare base class only guesses from nothing: no state of the system's own to follow.
    s.reachable = true;
    Log::Trace("Device: the system keeps no connectivity state; the internet counts as reachable");
    Reported(monitor ? type : "none");
  } else {
    Log::Trace("Device: internet reachability follows the system's " + type);
    Read(monitor, true);
    changed = g_signal_connect(monitor, "network-changed", G_CALLBACK(OnChanged), nullptr);
    connectivity = g_signal_connect(monitor, "notify::connectivity", G_CALLBACK(OnConnectivity), nullptr);
    Reported(type);
  }
  // A stop asked for since then is waiting in the context as an idle source, so this returns.
  g_main_loop_run(loop);
  if (changed) g_signal_handler_disconnect(monitor, changed);
  if (connectivity) g_signal_handler_disconnect(monitor, connectivity);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.context = nullptr;
    s.loop = nullptr;
  }
  g_main_context_pop_thread_default(context);
  g_main_loop_unref(loop);
}
#else
void Run() {
  S().reachable = true;
  Log::Trace("Device: built without the system's network monitor; the internet counts as reachable");
  Reported("none");
}
#endif

void EnsureStarted() {
  WatchState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.worker.joinable()) return;
  s.stopping = false;
  s.read = false;
  s.reachable = true;
  s.worker = std::thread(Run);
}

}  // namespace

bool NetworkWatch::Reachable() {
  EnsureStarted();
  return S().reachable.load(std::memory_order_relaxed);
}

std::string NetworkWatch::WaitForFirstReading() {
  EnsureStarted();
  WatchState& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.firstReading.wait(lock, [&s] { return s.read; });
  return s.source;
}

void NetworkWatch::Stop() {
  WatchState& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.worker.joinable()) return;
    s.stopping = true;
#ifdef PT_HAVE_GIO
    // Quitting from here could land before the worker's loop starts and be lost; a source in
    // its context is run whenever the loop does.
    if (s.context) {
      GSource* quit = g_idle_source_new();
      g_source_set_callback(quit, QuitLoop, s.loop, nullptr);
      g_source_attach(quit, s.context);
      g_source_unref(quit);
    }
#endif
  }
  s.worker.join();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.worker = std::thread();
}

}  // namespace pt::detail
