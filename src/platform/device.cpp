#include "platform/device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/log.h"

extern char** environ;

namespace pt {
namespace {

struct DeviceState {
  bool scripted = true;
  bool reachable = true;
  bool quit = false;
  std::vector<std::string> opened;
};

DeviceState& D() {
  static DeviceState d;
  return d;
}

bool IsWebAddress(std::string_view url) {
  if (!(url.starts_with("https://") || url.starts_with("http://"))) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

// The desktop has no reachability service; a resolvable default route is a fair stand-in.
bool DesktopReachable() {
  FILE* f = std::fopen("/proc/net/route", "r");
  if (!f) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    char iface[64];
    unsigned long dest = 1;
    if (std::sscanf(line, "%63s %lx", iface, &dest) == 2 && dest == 0) {
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

}  // namespace

bool Device::IsInternetReachable() { return D().scripted ? D().reachable : DesktopReachable(); }

void Device::OpenURL(std::string_view url) {
  if (!IsWebAddress(url)) {
    Log::Trace("OpenURL refused: not a web address");
    return;
  }
  D().opened.emplace_back(url);
  // Addresses are settings, which never reach the log; scripts read openedUrls() instead.
  Log::Trace("OpenURL: opening an address");
  if (D().scripted) return;
  // Straight to xdg-open with the address as one argument: no shell ever sees it.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {  // reap earlier openers
  }
  std::string arg(url);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    Log::Trace("OpenURL: no xdg-open on this system");
}

void Device::Quit() {
  D().quit = true;
  Log::Trace("Quit");
}

bool Device::quitRequested() { return D().quit; }
void Device::SetScripted(bool scripted) { D().scripted = scripted; }
void Device::SetInternetReachable(bool reachable) { D().reachable = reachable; }
const std::vector<std::string>& Device::openedUrls() { return D().opened; }

void Device::Reset() {
  D().quit = false;
  D().opened.clear();
}

}  // namespace pt
