#include "platform/device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/log.h"
#include "platform/network_watch_internal.h"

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

// Real store and policy pages are a few hundred characters; a longer "address" is a mistake or
// an attack, and past about 128 KB the system refuses to start the opener at all.
constexpr size_t kMaxUrlLength = 4096;

// Openers started and not yet reaped; only these are waited for, never another child of the app.
std::vector<pid_t>& Openers() {
  static std::vector<pid_t> pids;
  return pids;
}

bool IsWebAddress(std::string_view url) {
  if (!(url.starts_with("https://") || url.starts_with("http://"))) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

}  // namespace

// The desktop reads the system's own connectivity state, kept fresh by a worker thread: the main
// loop only reads a flag.
bool Device::IsInternetReachable() { return D().scripted ? D().reachable : detail::NetworkWatch::Reachable(); }

bool Device::OpenURL(std::string_view url, std::string_view setting) {
  if (url.size() > kMaxUrlLength) {
    Log::Error("OpenURL refused: the address is longer than " + std::to_string(kMaxUrlLength) + " characters");
    return false;
  }
  if (!IsWebAddress(url)) {
    Log::Trace("OpenURL refused: not a web address");
    return false;
  }
  if (!D().scripted) {
    // Straight to xdg-open with the address as one argument: no shell ever sees it.
    auto& openers = Openers();
    std::erase_if(openers, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    std::string arg(url);
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid;
    if (const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
      // Not opened, so not recorded: a caller (and a script) must not take it as done.
      Log::Error(std::string("OpenURL: could not start xdg-open: ") + std::strerror(rc));
      return false;
    }
    openers.push_back(pid);
  }
  // Addresses are settings, which never reach the log; scripts read openedUrls() instead.
  D().opened.emplace_back(url);
  Log::Trace(setting.empty() ? std::string("OpenURL: opening an address")
                             : "OpenURL: opening the address of setting " + std::string(setting));
  return true;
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
