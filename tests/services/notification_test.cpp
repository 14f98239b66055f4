// Notification listens to the push service only while it exists: two of them each hear a message
// once, and one that was destroyed hears nothing, whenever the service fires.
#include "services/Notification.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"
#include "platform/push.h"
#include "platform/runtime.h"
#include "platform/scene.h"

namespace pt {
namespace {

class NotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Init(RuntimeOptions{});
    PushMessaging::SetScripted({true, ""});
    Log::ClearCaptured();
  }
  void TearDown() override { Runtime::Shutdown(); }
  static int Count(const std::string& line) {
    int n = 0;
    for (const LogLine& l : Log::Captured()) n += l.text == line;
    return n;
  }
};

TEST_F(NotificationTest, ADestroyedNotificationHearsNothing) {
  Scene& scene = Runtime::scene();
  GameObject* first = scene.CreateObject("First");
  first->AddComponent<Notification>();
  GameObject* second = scene.CreateObject("Second");
  second->AddComponent<Notification>();
  Runtime::Frame(1.0f / 60);  // Start: both subscribe
  PushMessaging::MessageReceived().Fire({"Both", ""});
  EXPECT_EQ(Count("Received a new Message from: Both"), 2);

  scene.DestroyImmediate(first);
  Runtime::Frame(1.0f / 60);  // and its memory is gone
  PushMessaging::MessageReceived().Fire({"One", ""});
  PushMessaging::TokenReceived().Fire("secret-token");
  EXPECT_EQ(Count("Received a new Message from: One"), 1);
  EXPECT_EQ(Count("Received Reg Token:"), 1);

  scene.DestroyImmediate(second);
  Runtime::Frame(1.0f / 60);
  EXPECT_TRUE(PushMessaging::MessageReceived().empty());
  EXPECT_TRUE(PushMessaging::TokenReceived().empty());
  for (const LogLine& l : Log::Captured()) EXPECT_EQ(l.text.find("secret-token"), std::string::npos) << l.text;
}

}  // namespace
}  // namespace pt
