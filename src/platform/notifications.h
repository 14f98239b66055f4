#pragma once
// Local notifications: reminders the game schedules for a moment in the future, shown by the
// system when they fall due, also when the game was closed meanwhile.
//
// The pending list lives in the save (one text key of the platform's own, "pt.notifications"), so
// it survives closing the game; due ones are shown at the start of the next frame, which after a
// start means once, at the first frame. On the desktop a shown notification goes to the
// freedesktop notification service over the session bus; with no bus or no service (as under
// Xvfb) it is only a trace line. Scripted runs (tests, the driver) only record what was shown.
//
// Internals: notifications.cpp; the D-Bus message is sent without waiting for an answer, so the
// main loop never blocks on it.
#include <cstdint>
#include <string>
#include <vector>

namespace pt {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
};

struct PendingNotification {
  int id = 0;
  std::string title;
  std::string text;
  std::string channel;      // "game_channel0" when left empty at scheduling
  std::string smallIcon;
  std::string largeIcon;
  uint64_t deliveryTicks = 0;  // local clock ticks (Clock)
  int badge = -1;              // -1: no badge number
  bool reschedule = false;     // kept through a restart of the device
};

class Notifications {
 public:
  static constexpr const char* kDefaultChannel = "game_channel0";
  static constexpr const char* kStoreKey = "pt.notifications";

  // Registering an id again replaces its name and description.
  static void RegisterChannel(const NotificationChannel& channel);
  static const std::vector<NotificationChannel>& channels();

  // Adds a pending notification and returns its id; nothing earlier is replaced.
  static int Schedule(PendingNotification notification);
  // Sorted by delivery time, then id.
  static const std::vector<PendingNotification>& pending();
  // Shows and drops every pending notification whose time has come. Called once per frame.
  static void DeliverDue();
  // Everything shown since start (or Reset), oldest first.
  static const std::vector<PendingNotification>& shown();

  // "YYYY-MM-DDTHH:MM:SS" of a local tick count, as the driver's clock command writes it.
  static std::string LocalTimeText(uint64_t ticks);

  static void UseDesktopBehaviour();  // shown through the session bus
  static void SetScripted();          // shown only as trace lines and in shown()
  // Forgets the in-memory list (the save keeps it) and the shown ones; the next use reads the
  // save again. Keeps the chosen behaviour.
  static void Reset();
};

}  // namespace pt
