#include "services/Notification.h"

#include "platform/data.h"
#include "platform/log.h"

namespace pt {

void Notification::Start() {
  PushMessaging::TokenReceived().Add(this, [this](const std::string& token) { OnTokenReceived(token); });
  PushMessaging::MessageReceived().Add(this, [this](const PushMessage& m) { OnMessageReceived(m); });
  // The first check may end on a worker thread, after this component is gone: it touches only
  // the service and the log.
  PushMessaging::CheckDependencies([](const PushStatus& status) {
    if (status.available)
      PushMessaging::DefaultInstance();
    else
      Log::Error("Notification: could not resolve all push dependencies: " + status.ToString());
  });
  PushMessaging::CheckDependenciesOnMainThread([](const PushStatus&) { PushMessaging::DefaultInstance(); });
}

void Notification::OnDestroy() {
  PushMessaging::TokenReceived().RemoveObject(this);
  PushMessaging::MessageReceived().RemoveObject(this);
}

void Notification::OnTokenReceived(const std::string&) { Log::Trace("Received Reg Token:"); }

void Notification::OnMessageReceived(const PushMessage& message) {
  Log::Trace("Received a new Message from: " + Log::Printable(message.from));
}

PT_COMPONENT(Notification) {}

}  // namespace pt
