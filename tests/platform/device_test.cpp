#include "platform/device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/log.h"
#include "platform/network_watch_internal.h"

namespace pt {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::Reset();
    Log::ClearCaptured();
  }
  void TearDown() override {
    Device::SetScripted(true);
    Device::Reset();
  }
};

// Only an address handed to the browser counts as opened; an absurdly long one is refused
// before anything starts (past about 128 KB the system would refuse to start the opener).
TEST_F(DeviceTest, AnAddressIsRecordedOnlyWhenItWasOpened) {
  Device::SetScripted(true);
  EXPECT_TRUE(Device::OpenURL("https://example.org/pastel"));
  EXPECT_FALSE(Device::OpenURL("https://example.org/" + std::string(200 * 1024, 'a')));
  EXPECT_FALSE(Device::OpenURL("file:///etc/passwd"));
  ASSERT_EQ(Device::openedUrls().size(), 1u);
  EXPECT_EQ(Device::openedUrls()[0], "https://example.org/pastel");

  // The desktop's opener missing from the system: a failure, reported and not recorded. With no
  // PATH to find it on, nothing is started and no address is ever opened.
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent-pt-folder", 1);
  Device::SetScripted(false);
  Log::ClearCaptured();
  EXPECT_FALSE(Device::OpenURL("https://example.org/other"));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(Device::openedUrls().size(), 1u);
  bool reported = false;
  for (const LogLine& l : Log::Captured()) reported |= l.error && l.text.find("could not start") != std::string::npos;
  EXPECT_TRUE(reported);
}

// On the desktop the answer comes from the system's own connectivity state, which a worker keeps:
// asking never waits, and the reading names where it came from.
TEST_F(DeviceTest, TheDesktopsReachabilityFollowsTheSystemFromAWorker) {
  Device::SetScripted(false);
  (void)Device::IsInternetReachable();  // starts the worker and answers at once
  const std::string source = detail::NetworkWatch::WaitForFirstReading();
  ASSERT_FALSE(source.empty());
  bool followed = false, none = false, said = false, reachable = true;
  for (const LogLine& l : Log::Captured()) {
    followed |= l.text == "Device: internet reachability follows the system's " + source;
    none |= l.text == "Device: the system keeps no connectivity state; the internet counts as reachable";
    if (l.text == "Device: the system says the internet is reachable") said = true, reachable = true;
    if (l.text == "Device: the system says the internet is not reachable") said = true, reachable = false;
  }
  EXPECT_TRUE(followed || none) << source;
  if (followed) {
    EXPECT_TRUE(said);
    EXPECT_EQ(Device::IsInternetReachable(), reachable);
  } else {
    EXPECT_TRUE(Device::IsInternetReachable());
  }
  detail::NetworkWatch::Stop();
}

}  // namespace
}  // namespace pt
