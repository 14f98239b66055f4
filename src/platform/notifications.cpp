/*
 * Keeps a time-ordered list of reminders in memory, mirrors it as JSON text under one store key,
 * and moves each reminder to a shown list once its time has come. Access to the pending list loads
 * the save lazily, so ids continue above the saved ones; scheduling and delivering then write the
 * whole list back. Delivery reads only the front of the list, which relies on the list being
 * sorted after each load and insertion. All of it shares one state object without a lock, so calls
 * belong on one thread.
 */
#include "platform/notifications.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

#ifdef PT_HAVE_DBUS
#include <dbus/dbus.h>
#endif

namespace pt {
namespace {

using Json = nlohmann::json;

struct NotificationState {
  bool desktop = false;
  bool loaded = false;
  // Load raises this above each saved id, and Reset leaves it alone, so ids given out after a
  // reset do not repeat earlier ones.
  int nextId = 1;
  std::vector<NotificationChannel> channels;
  std::vector<PendingNotification> pending;
  std::vector<PendingNotification> shown;
};

NotificationState& N() {
  static NotificationState n;
  return n;
}

// DeliverDue stops at the first entry that is not yet due, so each insertion into the pending list
// must be followed by this sort.
void SortPending(std::vector<PendingNotification>& list) {
  std::stable_sort(list.begin(), list.end(), [](const PendingNotification& a, const PendingNotification& b) {
    return a.deliveryTicks != b.deliveryTicks ? a.deliveryTicks < b.deliveryTicks : a.id < b.id;
  });
}

// Rewrites the complete list each time. The delivery time goes out as decimal text, and Load
// accepts nothing but a string there.
void Save() {
  Json list = Json::array();
  for (const PendingNotification& p : N().pending)
    list.push_back({{"id", p.id}, {"title", p.title}, {"text", p.text}, {"channel", p.channel},
                    {"small", p.smallIcon}, {"large", p.largeIcon}, {"at", std::to_string(p.deliveryTicks)},
                    {"badge", p.badge}, {"reschedule", p.reschedule}});
  Store::SetString(Notifications::kStoreKey, list.dump());
}

// A broken list must not stop the game: what can be read is kept, the rest is dropped with an
// error line.
void Load() {
  NotificationState& n = N();
  n.loaded = true;
  // Cleared before the early returns below, so an empty or broken save cannot leave entries from
  // before a restart in memory.
  n.pending.clear();
  const std::string text = Store::GetString(Notifications::kStoreKey);
  if (text.empty()) return;
  // With exceptions off, malformed text gives a discarded value, which is no array and so takes
  // the same path as a wrong type.
  const Json list = Json::parse(text, nullptr, false);
  if (!list.is_array()) {
    Log::Error("notifications: the pending list in the save is not a list; it is dropped");
    Store::DeleteKey(Notifications::kStoreKey);
    return;
  }
  for (const Json& e : list) {
    PendingNotification p;
    // The order of these tests matters: value() throws on anything but an object, and e["at"] may
    // be read only once the key is known to exist. A missing key yields null, which fails its type
    // test.
    const bool ok = e.is_object() && e.value("id", Json()).is_number_integer() &&
                    e.value("at", Json()).is_string() && Clock::ParseTicks(e["at"].get<std::string>(), p.deliveryTicks);
    if (!ok) {
      Log::Error("notifications: a pending entry in the save cannot be read; it is dropped");
      // The save is not rewritten here, so a skipped entry stays in it until the next Save.
      continue;
    }
    p.id = e["id"].get<int>();
    auto text_of = [&e](const char* key) {
      const auto it = e.find(key);
      return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    p.title = text_of("title");
    p.text = text_of("text");
    p.channel = text_of("channel");
    p.smallIcon = text_of("small");
    p.largeIcon = text_of("large");
    const auto badge = e.find("badge");
    p.badge = badge != e.end() && badge->is_number_integer() ? badge->get<int>() : -1;
    const auto again = e.find("reschedule");
    p.reschedule = again != e.end() && again->is_boolean() && again->get<bool>();
    // Saved ids 3 and 7 make the next one 8.
    n.nextId = std::max(n.nextId, p.id + 1);
    n.pending.push_back(std::move(p));
  }
  SortPending(n.pending);
}

void EnsureLoaded() {
  // The static makes the restart hook register once only. The hook just clears the flag; the
  // reading happens at the next use.
  static const bool hooked = [] {
    Runtime::OnRestart([] { N().loaded = false; });
    return true;
  }();
  (void)hooked;
  if (!N().loaded) Load();
}

#ifdef PT_HAVE_DBUS
// org.freedesktop.Notifications.Notify, sent without waiting for the reply.
bool SendToDesktop(const PendingNotification& p) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;  // never autolaunch a bus
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &err);
  if (!bus) {
    dbus_error_free(&err);
    return false;
  }
  DBusMessage* m = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                "org.freedesktop.Notifications", "Notify");
  if (!m) return false;
  dbus_message_set_no_reply(m, TRUE);
  const char* app = "Pastel Town";
  const dbus_uint32_t replaces = 0;
  const char* icon = p.smallIcon.c_str();
  const char* summary = p.title.c_str();
  const char* body = p.text.c_str();
  const dbus_int32_t timeout = -1;
  DBusMessageIter it, sub;
  dbus_message_iter_init_append(m, &it);
  // The order and types of the arguments form the signature of Notify. After a failed append, ok
  // keeps the later ones from running.
  bool ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &app) &&
            dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces) &&
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &icon) &&
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &summary) &&
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &body);
  // No actions and, below, no hints: the empty arrays must still be sent, or the signature would
  // not match.
  ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &sub) &&
       dbus_message_iter_close_container(&it, &sub);
  ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &sub) &&
       dbus_message_iter_close_container(&it, &sub);
  ok = ok && dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &timeout);
  // True means the message was queued on the connection, not that a service displayed it. The
  // connection holds its own reference, so ours can be dropped below.
  if (ok) ok = dbus_connection_send(bus, m, nullptr);
  if (ok) dbus_connection_flush(bus);
  dbus_message_unref(m);
  return ok;
}
#else
bool SendToDesktop(const PendingNotification&) { return false; }
#endif

}  // namespace

void Notifications::RegisterChannel(const NotificationChannel& channel) {
  auto& list = N().channels;
  for (NotificationChannel& c : list)
    if (c.id == channel.id) {
      c = channel;
      return;
    }
  list.push_back(channel);
}

const std::vector<NotificationChannel>& Notifications::channels() { return N().channels; }

int Notifications::Schedule(PendingNotification notification) {
  // Must come before an id is taken, or the new id could equal one still in the save.
  EnsureLoaded();
  NotificationState& n = N();
  if (notification.channel.empty()) notification.channel = kDefaultChannel;
  notification.id = n.nextId++;
  const int id = notification.id;
  n.pending.push_back(std::move(notification));
  SortPending(n.pending);
  Save();
  return id;
}

// The reference is to the live list: Schedule and DeliverDue change it under a caller who keeps
// it.
const std::vector<PendingNotification>& Notifications::pending() {
  EnsureLoaded();
  return N().pending;
}

void Notifications::DeliverDue() {
  NotificationState& n = N();
  if (!n.loaded && !Store::HasKey(kStoreKey)) return;  // the common case costs one lookup
  EnsureLoaded();
  if (n.pending.empty() || n.pending.front().deliveryTicks > Clock::NowTicks()) return;
  const uint64_t now = Clock::NowTicks();
  // With times 10, 20 and 30 and now at 20, due becomes 2 and the entry at 30 stays.
  size_t due = 0;
  while (due < n.pending.size() && n.pending[due].deliveryTicks <= now) ++due;
  for (size_t i = 0; i < due; ++i) {
    const PendingNotification& p = n.pending[i];
    const bool sent = n.desktop && SendToDesktop(p);
    Log::Trace("notification " + std::to_string(p.id) + " shown on " + p.channel + ": " + p.title +
               (n.desktop && !sent ? " (no notification service)" : ""));
    n.shown.push_back(p);
  }
  // Erased only after the loop, which holds references into the list. An emptied list is saved as
  // "[]", so the key still exists afterwards.
  n.pending.erase(n.pending.begin(), n.pending.begin() + static_cast<std::ptrdiff_t>(due));
  Save();
}

std::string Notifications::LocalTimeText(uint64_t ticks) {
  // Days since 0001-01-01 to a proleptic Gregorian date (civil-from-days, shifted to year 1).
  const uint64_t secs = ticks / Clock::kTicksPerSecond;
  // Walk with the civil algorithm from 0000-03-01: day 0001-01-01 is 306 days after it.
  const int64_t d = static_cast<int64_t>(secs / 86400) + 306;
  // 146097 days are 400 Gregorian years, after which the calendar repeats.
  const int64_t era = d / 146097;
  const int64_t doe = d - era * 146097;
  // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
  // era, 0 to 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, putting the leap day at the year's end. Tick 0 gives d = 306, doy =
  // 306 and mp = 10, hence January, day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next calendar year: tick
  // 0 gives year 0 + 1.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const uint64_t rest = secs % 86400;
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02llu:%02llu:%02llu", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<unsigned long long>(rest / 3600), static_cast<unsigned long long>(rest / 60 % 60),
                static_cast<unsigned long long>(rest % 60));
  return text;
}

const std::vector<PendingNotification>& Notifications::shown() { return N().shown; }

void Notifications::UseDesktopBehaviour() { N().desktop = true; }
void Notifications::SetScripted() { N().desktop = false; }

void Notifications::Reset() {
  NotificationState& n = N();
  n.loaded = false;
  n.pending.clear();
  n.shown.clear();
}

}  // namespace pt
