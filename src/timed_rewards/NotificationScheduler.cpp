/*
 * Registers the notification channels on Awake and turns each Schedule call into one
 * PendingNotification handed to the platform service, whose id goes back to the caller.
 */
#include "timed_rewards/NotificationScheduler.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/time.h"

namespace pt {

void NotificationScheduler::Awake() {
  // Each shows a badge and vibrates, without lights, at normal priority, as a public pop-up.
  Notifications::RegisterChannel({"game_channel0", "Default Game Channel", "Generic notifications"});
  Notifications::RegisterChannel({"news_channel2", "News Channel", "News feed notifications"});
  Notifications::RegisterChannel({"reminder_channel1", "Reminder Channel", "Reminder notifications"});
}

// The channel is passed on as given, even when empty. Two calls with the same texts make two
// separate requests.
int NotificationScheduler::Schedule(const std::string& title, const std::string& body, uint64_t deliveryTicks,
                                    int badge, bool reschedule, const std::string& channel,
                                    const std::string& smallIcon, const std::string& largeIcon) {
  PendingNotification n;
  n.title = title;
  n.text = body;
  n.deliveryTicks = deliveryTicks;
  // Every negative badge becomes -1, the one value for none; 0 and above pass unchanged.
  n.badge = badge < 0 ? -1 : badge;
  n.reschedule = reschedule;
  n.channel = channel;
  n.smallIcon = smallIcon;
  n.largeIcon = largeIcon;
  const int id = Notifications::Schedule(std::move(n));
  // Reads the `deliveryTicks` parameter because `n` has been moved from by now.
  Log::Trace("notification " + std::to_string(id) + " scheduled for " + Notifications::LocalTimeText(deliveryTicks));
  return id;
}

PT_COMPONENT(NotificationScheduler) {}

}  // namespace pt
