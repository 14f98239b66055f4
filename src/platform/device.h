#pragma once
// What the game asks of the device: internet reachability, opening an address, quitting.
#include <string>
#include <string_view>
#include <vector>

namespace pt {

class Device {
 public:
  static bool IsInternetReachable();
  // Opens http(s) addresses in the system browser. Anything else is refused with a trace line,
  // so data can never make the game run a program or open a local file; so is an address longer
  // than 4096 characters (an error line). False, with an error line, when the browser could not
  // be started; only an address that was handed to it is recorded in openedUrls(). The address
  // itself is not logged: addresses are settings. `setting` names the setting it came from, which
  // the trace line names instead.
  static bool OpenURL(std::string_view url, std::string_view setting = {});
  static void Quit();
  static bool quitRequested();

  // Scripted side: reachability as told, and addresses recorded instead of opened.
  static void SetScripted(bool scripted);
  static void SetInternetReachable(bool reachable);
  static const std::vector<std::string>& openedUrls();
  static void Reset();
};

}  // namespace pt
