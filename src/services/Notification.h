#pragma once
// The bridge to the push-messaging service: makes sure the service is ready and listens for this
// install's registration token and for incoming messages, which it only writes to the log
// (showing a message to the player is the service's and the system's business).
//
// Its subscriptions are its own: they go when it goes, so a message that arrives after the scene
// closed reaches no destroyed listener. The token is a secret of the install: the log says one
// came, never what it is. A sender's name comes from outside and reaches the log only as one
// printable line of at most 200 characters.
#include <string>

#include "platform/push.h"
#include "platform/scene.h"

namespace pt {

class Notification : public Component {
 public:
  void Start() override;
  void OnDestroy() override;

  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const PushMessage& message);
};

}  // namespace pt
