/*
 * Moves and scales scene objects over time along named easing curves. Start records where the
 * object is, where it should end and what to call afterwards; the frame system then calls Step
 * after each update, which writes the eased value and runs the callback on landing. All tweens
 * share one list, and callbacks may change it while Step walks it, so an ended entry is only
 * marked with id 0 and erased when no step is running. Cancelling, or losing the object or scene,
 * ends a tween without its callback.
 */
#include "platform/tween.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace pt {

namespace {

// Indexed by the numeric value of Ease, so the order here must match the enum. A name left out
// would shift the later ones and leave a null at the end.
constexpr const char* kEaseNames[kEaseCount] = {
    "Linear",
    "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",   "InOutQuart",
    "InQuint",   "OutQuint",   "InOutQuint",
    "InSine",    "OutSine",    "InOutSine",
    "InExpo",    "OutExpo",    "InOutExpo",
    "InCirc",    "OutCirc",    "InOutCirc",
    "InBack",    "OutBack",    "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce",
};

std::vector<std::pair<std::string, Ease>> EaseValues() {
  std::vector<std::pair<std::string, Ease>> v;
  for (int i = 0; i < kEaseCount; ++i) v.emplace_back(kEaseNames[i], static_cast<Ease>(i));
  return v;
}

float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

}  // namespace

PT_ENUM(Ease, "Ease", EaseValues());

const char* Tween::Name(Ease ease) {
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kEaseNames[i] : "?";
}

float Tween::Evaluate(Ease ease, float t) {
  // The ends are exact for every curve so a finished move never lands beside its target.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  constexpr float PI = Mathf::PI;  // short, the curves read as published
  // c1 sets how far the Back curves swing past the end, about a tenth of the distance; c2 is the
  // stronger value for the in-out form, where each swing has only half the range.
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  // These set the elastic wave length: with 10 * t in the sine, c4 gives one wave per 0.3 of the
  // duration; with 20 * t, c5 gives one per 0.225.
  constexpr float c4 = 2 * PI / 3, c5 = 2 * PI / 4.5f;
  const float u = 1 - t;          // time left
  const float w = -2 * t + 2;     // second half of the in-out curves, reversed
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - u * u;
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - w * w / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - w * w * w / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - u * u * u * u;
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - w * w * w * w / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - u * u * u * u * u;
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - w * w * w * w * w / 2;
    case Ease::InSine: return 1 - std::cos(t * PI / 2);
    case Ease::OutSine: return std::sin(t * PI / 2);
    case Ease::InOutSine: return -(std::cos(PI * t) - 1) / 2;
    // Just above t = 0 this is about 0.001, not 0, which is why the ends are handled before the
    // switch.
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - u * u);
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - w * w) + 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 - c3 * u * u * u + c1 * u * u;
    case Ease::InOutBack:
      return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                      : (w * w * ((c2 + 1) * (2 * t - 2) + c2) + 2) / 2;
    case Ease::InElastic: return -std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * c4);
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((10 * t - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(u);
    case Ease::OutBounce: return OutBounce(t);
    // Each half runs the whole bounce at double speed and half height, the first one mirrored. At
    // t = 0.25, OutBounce(0.5) is about 0.766, giving about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a number that names no curve, which then moves linearly.
  return t;
}

// ---- Running tweens -------------------------------------------------------------------------

namespace {

enum class Channel { Position, LocalPosition, LocalScale };

// One value of one object on its way from `from` to `to`. An entry with id 0 is dead but may stay
// in the list for a while, so each loop over the list has to allow for it.
struct Running {
  TweenId id = 0;  // 0: ended, reclaimed after the step
  Channel channel = Channel::Position;
  const GameObject* object = nullptr;  // for matching only; `ref` says whether it lives
  ObjectRef ref;
  const Scene* scene = nullptr;
  Vector3 from, to;
  float duration = 0, elapsed = 0;
  Ease ease = Ease::Linear;
  bool fresh = false;  // started by a callback during this step: moves from the next one
  std::function<void()> done;
};

struct Tweens {
  std::vector<Running> list;
  // Starts at 1 because 0 means no tween, and Clear does not set it back, so an old id does not
  // match a later tween.
  TweenId nextId = 1;
  bool stepping = false;
  Tweens() { list.reserve(64); }
};

Tweens& State() {
  static Tweens s;
  return s;
}

// Marks the entry and frees what the callback captured, without calling it. The list keeps its
// length, so the index and reference Step is using stay valid.
void End(Running& r) {
  r.id = 0;
  r.done = nullptr;
  r.ref = ObjectRef();
}

// Does nothing during a step, when erasing would shift entries under the loop; Step calls it again
// once the loop is over.
void Reclaim() {
  Tweens& s = State();
  if (!s.stepping) std::erase_if(s.list, [](const Running& r) { return r.id == 0; });
}

Vector3 Read(GameObject& o, Channel c) {
  switch (c) {
    case Channel::Position: return o.transform().position();
    case Channel::LocalPosition: return o.transform().localPosition();
    case Channel::LocalScale: return o.transform().localScale();
  }
  return {};
}

void Write(GameObject& o, Channel c, const Vector3& v) {
  switch (c) {
    case Channel::Position: o.transform().setPosition(v); break;
    case Channel::LocalPosition: o.transform().setLocalPosition(v); break;
    case Channel::LocalScale: o.transform().setLocalScale(v); break;
  }
}

TweenId Start(GameObject& object, Channel channel, const Vector3& target, float duration, Ease ease,
              std::function<void()> onComplete) {
  if (object.destroyed()) {
    Log::Trace("Tween: '" + object.name() + "' is destroyed; nothing moves");
    return 0;
  }
  // An infinite duration would hold t at 0 and the tween would not end. With 0 it lands at the
  // first step that handles it.
  if (!std::isfinite(duration)) {
    Log::Error("Tween: duration of '" + object.name() + "' is not a number; landing at once");
    duration = 0;
  }
  if (static_cast<int>(ease) < 0 || static_cast<int>(ease) >= kEaseCount) {
    Log::Error("Tween: unknown easing " + std::to_string(static_cast<int>(ease)) + "; using Linear");
    ease = Ease::Linear;
  }
  Tweens& s = State();
  Running r;
  r.id = s.nextId++;
  r.channel = channel;
  r.object = &object;
  r.ref = object.Ref();
  r.scene = &object.scene();
  // The start value is taken now, not at the first step. A tween already running on the same
  // channel is not ended: both write at each step, and the one later in the list wins.
  r.from = Read(object, channel);
  r.to = target;
  r.duration = duration;
  r.ease = ease;
  r.fresh = s.stepping;
  r.done = std::move(onComplete);
  s.list.push_back(std::move(r));
  // Read from the list because r has been moved from.
  return s.list.back().id;
}

class TweenSystem : public FrameSystem {
 public:
  TweenSystem() { Scene::AddSystem(this); }
  // Uses scaled time, so a time scale of 0 holds every tween where it is.
  void AfterUpdate() override { Tween::Step(Time::deltaTime()); }
  // Matched by address, so entries must end here, before a new object could be given the same
  // address. They are only marked, as the destruction may come from a callback inside Step.
  void OnObjectDestroyed(GameObject& o) override {
    for (Running& r : State().list)
      if (r.id && r.object == &o) End(r);
  }
  void OnSceneUnloaded(Scene& scene) override {
    for (Running& r : State().list)
      if (r.id && r.scene == &scene) End(r);
    Reclaim();
  }
};
// Never removed: the scene's system list may be gone before this at exit.
TweenSystem g_tweenSystem;

}  // namespace

TweenId Tween::Move(GameObject& object, const Vector3& worldTarget, float duration, Ease ease,
                    std::function<void()> onComplete) {
  return Start(object, Channel::Position, worldTarget, duration, ease, std::move(onComplete));
}

TweenId Tween::MoveLocal(GameObject& object, const Vector3& localTarget, float duration, Ease ease,
                         std::function<void()> onComplete) {
  return Start(object, Channel::LocalPosition, localTarget, duration, ease, std::move(onComplete));
}

TweenId Tween::Scale(GameObject& object, const Vector3& localScaleTarget, float duration, Ease ease,
                     std::function<void()> onComplete) {
  return Start(object, Channel::LocalScale, localScaleTarget, duration, ease, std::move(onComplete));
}

void Tween::Cancel(TweenId id) {
  // Dead entries carry id 0, so without this test a 0 would match one of them.
  if (id == 0) return;
  for (Running& r : State().list)
    if (r.id == id) {
      // The object stays where the last step put it; it neither jumps to the target nor returns to
      // the start.
      End(r);
      break;
    }
}

void Tween::CancelAll(const GameObject& object) {
  for (Running& r : State().list)
    if (r.id && r.object == &object) End(r);
}

bool Tween::IsRunning(TweenId id) {
  if (id == 0) return false;
  for (const Running& r : State().list)
    if (r.id == id) return true;
  return false;
}

int Tween::runningCount() {
  int n = 0;
  for (const Running& r : State().list) n += r.id ? 1 : 0;
  return n;
}

void Tween::Step(float deltaTime) {
  Tweens& s = State();
  // A callback that calls Step again returns here, so no tween moves twice within one step.
  if (s.list.empty() || s.stepping) return;
  s.stepping = true;
  // Counted before the loop: tweens started by callbacks are appended past n and wait for the next
  // step.
  const size_t n = s.list.size();
  for (size_t i = 0; i < n; ++i) {
    // Indexed, not a reference held across the callback: a callback may start tweens and grow the list.
    Running& r = s.list[i];
    if (r.id == 0 || r.fresh) continue;
    GameObject* o = r.ref.get();
    if (!o) {
      End(r);
      continue;
    }
    r.elapsed += deltaTime;
    // A duration of zero or less counts as finished and is not divided by. With 0.5 s and steps of
    // 0.2 s, t is 0.4, 0.8 and then 1.2, so it lands on the third step.
    const float t = r.duration > 0 ? r.elapsed / r.duration : 1.0f;
    if (t < 1) {
      // Unclamped because the Back and Elastic curves leave the range 0 to 1, and clamping would
      // cut off their swing.
      Write(*o, r.channel, Vector3::LerpUnclamped(r.from, r.to, Evaluate(r.ease, t)));
      continue;
    }
    Write(*o, r.channel, r.to);
    // Taken out and the entry ended before the call: the callback may grow the list and leave r
    // dangling, and it should already see this tween as not running.
    std::function<void()> done = std::move(r.done);
    End(r);
    if (done) done();
  }
  // Releases the tweens started during this step, so the next one moves them.
  for (Running& r : s.list) r.fresh = false;
  s.stepping = false;
  Reclaim();
}

void Tween::Clear() {
  // Called from a callback, this only marks the entries; the loop in Step then skips them and
  // erases them at its end. No completion callback runs.
  for (Running& r : State().list) End(r);
  Reclaim();
}

}  // namespace pt
