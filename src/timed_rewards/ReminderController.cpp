/*
 * Turns a delay in minutes into an absolute tick count and passes it, with the texts and icons of
 * one of three records, to the scheduler in `console`. Fashion, Chalange and Coin differ only in
 * the record they hand to Send.
 */
#include "timed_rewards/ReminderController.h"

#include <cmath>
#include <limits>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"
#include "timed_rewards/NotificationScheduler.h"

namespace pt {

uint64_t ReminderController::DeliveryTicks(uint64_t now, float minutes) {
  const double m = static_cast<double>(minutes);
  // Written as a negated comparison so that a NaN, for which every comparison is false, also
  // returns now.
  if (!(m > 0)) return now;
  const double ticks = m * 60.0 * static_cast<double>(Clock::kTicksPerSecond);
  // The ticks left before the counter's end. Testing against this first keeps the cast below in
  // range, since converting a double too large for uint64_t is undefined. A delay of 10 minutes
  // adds 600 times kTicksPerSecond.
  const double room = static_cast<double>(std::numeric_limits<uint64_t>::max() - now);
  if (ticks >= room) return std::numeric_limits<uint64_t>::max();
  const uint64_t at = now + static_cast<uint64_t>(ticks);
  return at < now ? std::numeric_limits<uint64_t>::max() : at;  // the double may round past the end
}

void ReminderController::Send(const ReminderRecord& record, float minutes) {
  Log::Trace("reminder {Title: " + record.Title + ", Description: " + record.Description + ", IconId: " +
             record.IconId + ", IconIdSmall: " + record.IconIdSmall + "}");
  if (!console) {
    Log::Error("ReminderController: no notification scheduler in 'console'; the reminder is not scheduled");
    return;
  }
  // No badge (-1), reschedule on, and the empty channel that stands for the default one. The small
  // icon goes before the large one, the reverse of their order in the record.
  console->Schedule(record.Title, record.Description, DeliveryTicks(Clock::NowTicks(), minutes), -1, true, "",
                    record.IconIdSmall, record.IconId);
}

void ReminderController::Fashion(float TimeInMinutes) { Send(fashionitemsData, TimeInMinutes); }
void ReminderController::Chalange(float TimeInMinutes) { Send(challangeitemsData, TimeInMinutes); }
void ReminderController::Coin(float TimeInMinutes) { Send(coinsitemsData, TimeInMinutes); }

PT_RECORD(ReminderRecord, "ReminderRecord") {
  r.field("Title", &ReminderRecord::Title);
  r.field("Description", &ReminderRecord::Description);
  r.field("IconId", &ReminderRecord::IconId);
  r.field("IconIdSmall", &ReminderRecord::IconIdSmall);
}

PT_COMPONENT(ReminderController) {
  t.field("console", &ReminderController::console);
  t.field("fashionitemsData", &ReminderController::fashionitemsData);
  t.field("challangeitemsData", &ReminderController::challangeitemsData);
  t.field("coinsitemsData", &ReminderController::coinsitemsData);
  t.op("Fashion", &ReminderController::Fashion);
  t.op("Chalange", &ReminderController::Chalange);
  t.op("Coin", &ReminderController::Coin);
}

}  // namespace pt
