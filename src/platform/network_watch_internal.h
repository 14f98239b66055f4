#pragma once
// The desktop's internet reachability as the system knows it, for device.cpp; not for game code.
//
// A worker thread owns GLib's network monitor (NetworkManager over the system bus where it runs,
// else the kernel's routing table over netlink) and keeps its latest reading in an atomic, so the
// main loop only ever reads a flag: no file, no socket, no waiting, and no traffic of our own.
// Until the first reading, and where the system keeps no connectivity state at all, the internet
// counts as reachable (with a trace line): a child is never told "offline" on a guess.
#include <string>

namespace pt::detail {

class NetworkWatch {
 public:
  static bool Reachable();  // starts the worker at the first call
  // For tests: blocks until the worker has taken its first reading (or gave up), and names the
  // system's source ("GNetworkMonitorNetlink", "GNetworkMonitorNM", ..., "none").
  static std::string WaitForFirstReading();
  static void Stop();  // ends the worker; the next Reachable() starts it again
};

}  // namespace pt::detail
