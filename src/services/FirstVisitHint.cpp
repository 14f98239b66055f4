/*
 * Plays a one-time hint by gliding `hand` between two points. OnEnable decides from the save
 * whether the hint is due, then begins it at once or leaves it waiting for `showWith`. Update
 * starts a waiting hint, moves the hand and ends the hint after `duration`. OnDisable drops both
 * states, so a hint cut short is not resumed.
 */
#include "services/FirstVisitHint.h"

#include <cmath>
#include <numbers>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt {

void FirstVisitHint::OnEnable() {
  if (!hand) return;
  hand->gameObject().SetActive(false);
  waiting_ = !storeKey.empty() && !Store::HasKey(storeKey);
  if (waiting_ && !showWith) Begin();
}

void FirstVisitHint::Begin() {
  waiting_ = false;
  // Stored at once: leaving in the middle of the hint does not show it again.
  Store::SetInt(storeKey, 1);
  playing_ = true;
  elapsed_ = 0;
  hand->anchoredPosition = from;
  hand->gameObject().SetActive(true);
  Log::Trace("FirstVisitHint: " + storeKey);
}

void FirstVisitHint::Update() {
  // The key is tested again because another hint sharing it may have begun since OnEnable.
  if (waiting_ && showWith && showWith->activeInHierarchy() && !Store::HasKey(storeKey)) Begin();
  if (!playing_ || !hand) return;
  // Unscaled: the hint keeps its pace through slow motion.
  elapsed_ += Time::unscaledDeltaTime();
  if (elapsed_ >= duration) {
    playing_ = false;
    hand->gameObject().SetActive(false);
    return;
  }
  // The floor keeps a zero period from causing a division by zero.
  const float p = period > 0.05f ? period : 0.05f;
  // The cosine slows the hand at both ends: with a period of 1.4, t is 0 at the start, 1 at 0.7 s
  // and 0 again at 1.4 s.
  const float t = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * elapsed_ / p);
  hand->anchoredPosition = Vector2::Lerp(from, to, t);
}

void FirstVisitHint::OnDisable() {
  if (playing_ && hand) hand->gameObject().SetActive(false);
  playing_ = false;
  waiting_ = false;
}

PT_COMPONENT(FirstVisitHint) {
  t.field("hand", &FirstVisitHint::hand);
  t.field("storeKey", &FirstVisitHint::storeKey);
  t.field("from", &FirstVisitHint::from);
  t.field("to", &FirstVisitHint::to);
  t.field("period", &FirstVisitHint::period);
  t.field("duration", &FirstVisitHint::duration);
  t.field("showWith", &FirstVisitHint::showWith);
}

}  // namespace pt
