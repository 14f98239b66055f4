/*
 * Flies pooled coins and stars to their targets and counts the arrivals. Awake fills two rings
 * with inactive clones; Fly takes objects from one ring, activates them and starts their tweens.
 * Each tween's completion runs Arrived, which puts the object back in its own ring and raises the
 * counter that both kinds share.
 */
#include "progress/CoinsManager.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/ui.h"

namespace pt {

// The free slot is count_ places past head_, wrapped: with 10 slots, head_ 8 and count_ 3, the
// object goes to slot 1. The full test comes first and also covers a ring without slots, where the
// modulo would divide by zero.
bool CoinsManager::Queue::Push(GameObject* o) {
  if (count_ == slots_.size()) return false;
  slots_[(head_ + count_) % slots_.size()] = ObjectRef(o);
  ++count_;
  return true;
}

GameObject* CoinsManager::Queue::Pop() {
  while (count_ > 0) {
    ObjectRef& slot = slots_[head_];
    GameObject* o = slot.get();
    // The slot is emptied on the way out, so a ring refers to idle objects only.
    slot = ObjectRef();
    head_ = (head_ + 1) % slots_.size();
    --count_;
    // A pooled object destroyed by someone else is dropped from the pool, not handed out.
    if (o) return o;
  }
  return nullptr;
}

void CoinsManager::Queue::Clear() {
  for (ObjectRef& r : slots_) r = ObjectRef();
  head_ = count_ = 0;
}

void CoinsManager::Awake() {
  if (maxCoins < 0) {
    Log::Error("CoinsManager '" + gameObject().name() + "': maxCoins is " + std::to_string(maxCoins) +
               "; no fly-ins are made");
    // Must come before the reserve and the Fill calls below: cast to size_t, a negative count
    // would become a huge one.
    maxCoins = 0;
  }
  if (!canvas) Log::Error("CoinsManager '" + gameObject().name() + "': 'canvas' is not set; flights start here");
  if (!targetPositioncoins) Log::Error("CoinsManager '" + gameObject().name() + "': 'targetPositioncoins' is not set");
  if (!targetPositionStar) Log::Error("CoinsManager '" + gameObject().name() + "': 'targetPositionStar' is not set");
  // Swapped limits are put in order here, so Fly can pass them to Random::Range as they are.
  if (minAnimDuration > maxAnimDuration) std::swap(minAnimDuration, maxAnimDuration);
  pooled_.reserve(static_cast<size_t>(maxCoins) * 2);
  // Made now, before any first-frame step can ask for a flight.
  Fill(animatedCoinPrefab, coinsQueue_, "animatedCoinPrefab");
  Fill(animatedstarPrefab, starQueue_, "animatedstarPrefab");
}

void CoinsManager::Fill(const Template* prefab, Queue& queue, const char* what) {
  // Sized before the early returns, so the ring has exactly maxCoins slots and every Push in the
  // loop fits. A pool without a prefab keeps its slots but stays empty, and Fly then returns at
  // once.
  queue.Reserve(static_cast<size_t>(maxCoins));
  if (maxCoins == 0) return;
  if (!prefab || !prefab->root()) {
    Log::Error("CoinsManager '" + gameObject().name() + "': '" + what + "' is not set; that pool stays empty");
    return;
  }
  Scene& scene = gameObject().scene();
  Transform* parent = canvas ? &canvas->transform() : &transform();
  for (int i = 0; i < maxCoins; ++i) {
    GameObject* o = scene.Instantiate(*prefab->root(), parent);
    o->SetActive(false);
    o->transform().setLocalScale(CoinPosition);
    queue.Push(o);
    pooled_.push_back(o->Ref());
  }
}

// Goes through pooled_ rather than the rings, because an object in flight has left its ring and
// would be missed there.
void CoinsManager::OnDestroy() {
  // A flight's completion calls back into this manager; none may outlive it.
  for (const ObjectRef& r : pooled_)
    if (GameObject* o = r.get()) Tween::CancelAll(*o);
  coinsQueue_.Clear();
  starQueue_.Clear();
  pooled_.clear();
}

void CoinsManager::CoinsAnimate(int amount) { Fly(coinsQueue_, targetPositioncoins, amount, true); }

void CoinsManager::StarAnimate(int amount) { Fly(starQueue_, targetPositionStar, amount, false); }

void CoinsManager::AddCoins(Vector3 /*collectedCoinPosition*/, int amount) { StarAnimate(amount); }

// Launches at most as many objects as are idle: a request for 200 with 4 idle starts 4 flights.
void CoinsManager::Fly(Queue& queue, GameObject* target, int amount, bool coin) {
  if (amount <= 0 || queue.empty()) return;
  // A request beyond the idle part of the pool is cut, never kept for later.
  Transform& layer = canvas ? canvas->transform() : transform();
  const Vector3 from = layer.position();
  // Without a target the flight ends at the layer's own position, and its arrival still counts.
  const Vector3 to = target ? target->transform().position() : from;
  // The pooled objects sit under the layer, so the flight runs in its space: one inverse for
  // the whole request instead of one per object per frame.
  const Matrix4 toLocal = layer.worldToLocalMatrix();
  // The end point is fixed here for the whole request; a target that moves later is not followed.
  const Vector3 localTo = toLocal.MultiplyPoint(to);
  for (int i = 0; i < amount && !queue.empty(); ++i) {
    GameObject* o = queue.Pop();
    // A ring that is not empty can still give null, when every object left in it has been
    // destroyed.
    if (!o) break;
    o->SetActive(true);
    // Starts are scattered along world x only: a spread of 40 gives up to 40 units to either side.
    const Vector3 start = from + Vector3(Random::Range(-spread, spread), 0, 0);
    const float duration = Random::Range(minAnimDuration, maxAnimDuration);
    ++inFlight_;
    // Two captures fit the callback's inline storage; a third would put every flight on the heap.
    std::function<void()> done;
    if (coin)
      done = [this, o] { Arrived(o, true); };
    else
      done = [this, o] { Arrived(o, false); };
    // An object moved to another parent since it was made cannot use the layer's local space, so
    // it flies in world space.
    if (o->transform().parent() == &layer) {
      o->transform().setLocalPosition(toLocal.MultiplyPoint(start));
      Tween::MoveLocal(*o, localTo, duration, easeType, std::move(done));
    } else {
      o->transform().setPosition(start);
      Tween::Move(*o, to, duration, easeType, std::move(done));
    }
  }
}

// The Push cannot find the ring full, since the ring has a slot for each object made for it.
void CoinsManager::Arrived(GameObject* o, bool coin) {
  --inFlight_;
  o->SetActive(false);
  (coin ? coinsQueue_ : starQueue_).Push(o);
  setCoins(_c + 1);
}

void CoinsManager::setCoins(int value) {
  _c = value;
  if (!coinUIText) return;
  // The longest int, -2147483648, takes 11 characters, so 16 are enough. to_chars writes no
  // terminator, which is why the length comes from r.ptr.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  coinUIText->setText(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

PT_COMPONENT(CoinsManager) {
  t.field("canvas", &CoinsManager::canvas);
  t.field("CoinPosition", &CoinsManager::CoinPosition);
  t.field("animatedCoinPrefab", &CoinsManager::animatedCoinPrefab);
  t.field("coinUIText", &CoinsManager::coinUIText);
  t.field("animatedstarPrefab", &CoinsManager::animatedstarPrefab);
  t.field("maxCoins", &CoinsManager::maxCoins);
  t.field("minAnimDuration", &CoinsManager::minAnimDuration);
  t.field("maxAnimDuration", &CoinsManager::maxAnimDuration);
  t.field("easeType", &CoinsManager::easeType);
  t.field("spread", &CoinsManager::spread);
  t.field("targetPositionStar", &CoinsManager::targetPositionStar);
  t.field("targetPositioncoins", &CoinsManager::targetPositioncoins);
  t.op("CoinsAnimate", &CoinsManager::CoinsAnimate);
  t.op("StarAnimate", &CoinsManager::StarAnimate);
}

}  // namespace pt
