#pragma once
// The game's front to the local-notification service: registers the three channels when it
// starts and schedules one notification per request.
#include <cstdint>
#include <string>

#include "platform/scene.h"

namespace pt {

class NotificationScheduler : public Component {
 public:
  void Awake() override;

  // An empty channel means "game_channel0"; a badge below 0 means none. Returns the id.
  int Schedule(const std::string& title, const std::string& body, uint64_t deliveryTicks, int badge,
               bool reschedule, const std::string& channel, const std::string& smallIcon,
               const std::string& largeIcon);
};

}  // namespace pt
