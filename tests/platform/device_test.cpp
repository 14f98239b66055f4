#include "platform/device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/log.h"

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

}  // namespace
}  // namespace pt
