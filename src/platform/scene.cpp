#include "platform/scene.h"

#include <algorithm>
#include <deque>

#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt {
namespace {

ComponentHooks& Hooks() {
  static ComponentHooks hooks;
  return hooks;
}

std::vector<FrameSystem*>& Systems() {
  static std::vector<FrameSystem*> systems;
  return systems;
}

Scene* g_current = nullptr;

// The routine whose body is running, so a nested routine can be started for the same owner.
Component* g_routineOwner = nullptr;

const std::string kEmpty;

// Physics steps a single frame may catch up on; beyond that the game slows rather than spirals.
constexpr int kMaxFixedStepsPerFrame = 8;

}  // namespace

void SetComponentHooks(ComponentHooks hooks) { Hooks() = hooks; }

// ---------------------------------------------------------------------------------------------
// Routines

namespace detail {

Routine RoutinePromise::get_return_object() { return Routine(RoutineCoro::from_promise(*this)); }

void RoutinePromise::unhandled_exception() noexcept {
  Log::Error("a routine ended with an exception");
  wait.kind = WaitKind::Done;
}

RoutinePromise::ChildAwaiter RoutinePromise::await_transform(Routine&& child) {
  ChildAwaiter a;
  if (g_routineOwner) a.child = g_routineOwner->StartCoroutine(std::move(child)).value;
  return a;
}

void* CurrentRoutineOwner() { return g_routineOwner; }

namespace {
constexpr std::size_t kFrameClass = 64;   // bytes per size class
constexpr std::size_t kFrameClasses = 32;  // pooled up to 2 KiB; larger frames use the heap
struct FreeFrame {
  FreeFrame* next;
};
FreeFrame* g_freeFrames[kFrameClasses] = {};
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
  const std::size_t cls = (size + kFrameClass - 1) / kFrameClass;
  if (cls >= kFrameClasses) return ::operator new(size);
  if (FreeFrame* f = g_freeFrames[cls]) {
    g_freeFrames[cls] = f->next;
    return f;
  }
  return ::operator new(cls * kFrameClass);
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
  const std::size_t cls = (size + kFrameClass - 1) / kFrameClass;
  if (cls >= kFrameClasses) {
    ::operator delete(frame);
    return;
  }
  FreeFrame* f = static_cast<FreeFrame*>(frame);
  f->next = g_freeFrames[cls];
  g_freeFrames[cls] = f;
}

void SuspendWith::await_suspend(RoutineCoro h) noexcept {
  WaitState& w = h.promise().wait;
  w = std::move(state);
  w.frame = Time::frameCount();
  if (w.kind == WaitKind::Seconds) w.until += Time::time();
  if (w.kind == WaitKind::RealSeconds) w.until += Time::unscaledTime();
}

void RoutinePromise::ChildAwaiter::await_suspend(RoutineCoro h) noexcept {
  WaitState& w = h.promise().wait;
  w = WaitState{};
  w.kind = WaitKind::Child;
  w.child = child;
  w.frame = Time::frameCount();
}

}  // namespace detail

detail::SuspendWith NextFrame() {
  detail::SuspendWith s;
  s.state.kind = detail::WaitKind::NextFrame;
  return s;
}

detail::SuspendWith WaitForSeconds(float seconds) {
  detail::SuspendWith s;
  s.state.kind = detail::WaitKind::Seconds;
  s.state.until = seconds;
  return s;
}

detail::SuspendWith WaitForSecondsRealtime(float seconds) {
  detail::SuspendWith s;
  s.state.kind = detail::WaitKind::RealSeconds;
  s.state.until = seconds;
  return s;
}

detail::SuspendWith WaitUntil(std::function<bool()> condition) {
  detail::SuspendWith s;
  s.state.kind = detail::WaitKind::Until;
  s.state.predicate = std::move(condition);
  return s;
}

detail::SuspendWith WaitUntilSet(const bool& flag) {
  detail::SuspendWith s;
  s.state.kind = detail::WaitKind::Flag;
  s.state.flag = &flag;
  return s;
}

detail::SuspendWith WaitWhile(std::function<bool()> condition) {
  detail::SuspendWith s;
  s.state.kind = detail::WaitKind::While;
  s.state.predicate = std::move(condition);
  return s;
}

struct Scene::RoutineEntry {
  uint64_t id = 0;
  Component* owner = nullptr;
  GameObject* object = nullptr;
  detail::RoutineCoro coro;
  bool dead = false;
  // A routine waiting on a flag: looked at here, without touching the routine's own frame.
  const bool* parkedOn = nullptr;
  int parkedFrame = 0;
};

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::MarkDirty() {
  if (dirty_) return;  // children of a dirty transform are dirty already
  dirty_ = true;
  // A character's root moves every frame while its limbs are seldom read: visiting each of them
  // again only to find it still dirty was a good part of a crowded town's frame.
  if (subtreeDirty_) return;
  for (Transform* c : children_) c->MarkDirty();
  subtreeDirty_ = true;
}

// A dirty transform's descendants are always dirty too (a child cleans its parent first), so
// marking can stop at the first one that already is.
void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::setLocalRotation(const Quaternion& q) {
  localRotation_ = Quaternion::Normalize(q);
  MarkDirty();
}

void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

const Matrix4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    const Matrix4 local = Matrix4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
      world_ = parent_->localToWorldMatrix() * local;
      worldRotation_ = parent_->rotation() * localRotation_;
      parent_->subtreeDirty_ = false;  // one of its descendants is clean now
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
    }
    dirty_ = false;
  }
  return world_;
}

Vector3 Transform::position() const {
  const Matrix4& m = localToWorldMatrix();
  return {m.m[12], m.m[13], m.m[14]};
}

Quaternion Transform::rotation() const {
  localToWorldMatrix();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return localToWorldMatrix().inverse().MultiplyPoint(p);
}

void Transform::setPosition(const Vector3& p) {
  setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quaternion& q) {
  setLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  setRotation(q);
  setPosition(p);
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion q = Quaternion::AngleAxis(degrees, axis);
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& up) {
  const Vector3 dir = worldTarget - position();
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::LookRotation(dir, up));
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) {
    Log::Error("cannot parent '" + object_->name() + "' under its own child '" + parent->object_->name() + "'");
    return;
  }
  const bool wasActive = object_->activeInHierarchy();
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * worldRot : worldRot;
    if (parent_) {
      const Vector3 ps = parent_->lossyScale();
      auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
      localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    } else {
      localScale_ = worldScale;
    }
  }
  dirty_ = false;  // force the walk below even if this one was dirty already
  MarkDirty();
  object_->RefreshShownByTree();
  object_->UpdateActiveState(wasActive);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->object_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(at);
}

size_t Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_->children_.push_back(this);
}

void Transform::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  std::erase(s, this);
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}

// ---------------------------------------------------------------------------------------------
// ObjectRef, Component, GameObject

ObjectRef::ObjectRef(GameObject* o) : object_(o), alive_(o ? o->alive_ : nullptr) {}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }


void Component::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Scene& s = object_->scene();
  if (!s.running() || !awoken_ || destroyed_ || !object_->activeInHierarchy()) return;
  if (enabled)
    s.CallEnable(this);
  else
    s.CallDisable(this);
}

const std::string& Component::typeName() const {
  if (!typeName_ && Hooks().typeName) typeName_ = Hooks().typeName(*this);
  return typeName_ ? *typeName_ : kEmpty;
}

RoutineId Component::StartCoroutine(Routine routine) {
  return object_->scene().AddRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
  for (auto& e : object_->scene().routines_)
    if (e.id == id.value && e.owner == this) Scene::Kill(e);
}

void Component::StopAllCoroutines() { object_->scene().StopRoutinesOf(this, false); }

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), alive_(std::make_shared<bool>(true)) {
  transform_.object_ = this;
}

GameObject::~GameObject() { *alive_ = false; }

void GameObject::setTag(std::string tag) {
  tag_ = std::move(tag);
  ++scene_->looksVersion_;
}

void GameObject::RefreshShownByTree() {
  const Transform* parent = transform_.parent_;
  const bool was = shownByTree_;
  shownByTree_ = activeSelf_ && (!parent || parent->object_->shownByTree_);
  if (shownByTree_ != was) ++scene_->looksVersion_;
  // A child that keeps its value keeps its whole subtree's.
  for (Transform* c : transform_.children_)
    if (c->object_->shownByTree_ != (shownByTree_ && c->object_->activeSelf_)) c->object_->RefreshShownByTree();
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  RefreshShownByTree();
  UpdateActiveState(wasActive);
}

void GameObject::UpdateActiveState(bool wasActive) {
  const bool nowActive = activeInHierarchy();
  if (nowActive == wasActive || !scene_->running() || scene_->building_) return;
  // Walk the part of the tree whose visibility follows this object, in scene order. The buffers
  // are reused per nesting depth (a callback may show or hide other objects), so showing and
  // hiding in steady state never reaches the heap.
  // A deque: growing it for a deeper call keeps the outer calls' buffers where they are.
  static std::deque<std::pair<std::vector<GameObject*>, std::vector<GameObject*>>> scratch;
  static size_t depth = 0;
  if (scratch.size() <= depth) scratch.resize(depth + 1);
  struct DepthGuard {
    size_t& d;
    ~DepthGuard() { --d; }
  } guard{++depth};
  std::vector<GameObject*>& stack = scratch[depth - 1].first;
  std::vector<GameObject*>& order = scratch[depth - 1].second;
  stack.assign(1, this);
  order.clear();
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    const auto& ch = o->transform_.children_;
    for (size_t i = ch.size(); i-- > 0;)
      if (ch[i]->object_->activeSelf_) stack.push_back(ch[i]->object_);
  }
  for (GameObject* o : order) {
    if (o->destroyed_) continue;
    if (!nowActive) scene_->StopRoutinesOf(o, true);
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      if (nowActive) {
        if (!c->awoken_)
          scene_->CallAwake(c);
        else if (c->enabled_)
          scene_->CallEnable(c);
      } else if (c->enabled_) {
        scene_->CallDisable(c);
      }
      if (o->activeInHierarchy() != nowActive) break;  // a callback flipped it again
    }
  }
}

std::string GameObject::Path() const {
  std::string path = name_;
  for (const Transform* t = transform_.parent_; t; t = t->parent_) path = t->object_->name_ + "/" + path;
  return path;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->object_ = this;
  components_.push_back(std::move(component));
  staysUnheard_ = 0;
  scene_->Register(c);
  if (scene_->running() && !scene_->building_ && activeInHierarchy()) scene_->CallAwake(c);
  return c;
}

void GameObject::SendMessage(std::string_view operation, std::string_view argument) {
  if (!Hooks().send) return;
  bool any = false;
  for (size_t i = 0; i < components_.size(); ++i)
    if (!components_[i]->destroyed_) any |= Hooks().send(*components_[i], operation, argument);
  if (!any) Log::Trace("SendMessage " + std::string(operation) + " has no receiver on " + name_);
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene(std::string name, bool live) : name_(std::move(name)), live_(live) {}

Scene::~Scene() {
  if (live_ && awake_) Unload();
  for (auto& e : routines_)
    if (e.coro) e.coro.destroy();
  if (g_current == this) g_current = nullptr;
}

Scene& Scene::Current() {
  if (!g_current) {
    static Scene fallback("", true);
    g_current = &fallback;
  }
  return *g_current;
}

bool Scene::HasCurrent() { return g_current != nullptr; }
void Scene::SetCurrent(Scene* scene) { g_current = scene; }

void Scene::AddSystem(FrameSystem* system) { Systems().push_back(system); }
void Scene::RemoveSystem(FrameSystem* system) { std::erase(Systems(), system); }

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
  GameObject* o = objects_.back().get();
  ++looksVersion_;
  if (parent) {
    if (&parent->gameObject().scene() != this) {
      Log::Error("CreateObject: parent '" + parent->gameObject().name() + "' belongs to another scene");
    } else {
      o->transform_.parent_ = parent;
      parent->children_.push_back(&o->transform_);
      o->shownByTree_ = parent->object_->shownByTree_;
    }
  }
  return o;
}

void Scene::Register(Component* c) {
  ++componentsVersion_;
  components_.push_back(c);
  updaters_.push_back(c);
  lateUpdaters_.push_back(c);
  fixedUpdaters_.push_back(c);
}

void Scene::CallAwake(Component* c) {
  if (c->awoken_ || c->destroyed_) return;
  c->awoken_ = true;
  c->Awake();
  if (c->enabled_ && !c->destroyed_ && c->object_->activeInHierarchy()) CallEnable(c);
}

void Scene::CallEnable(Component* c) {
  if (c->enabledCalled_) return;
  c->enabledCalled_ = true;
  c->OnEnable();
  if (!c->started_) pendingStart_.push_back(c);
}

void Scene::CallDisable(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  c->OnDisable();
}

void Scene::Awaken() {
  if (!live_ || awake_) return;
  awake_ = true;
  // Components made by Awake calls get their own callbacks at once; the flags keep each single.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && !c->destroyed_ && c->object_->activeInHierarchy()) CallAwake(c);
  }
}

void Scene::RunPendingStarts() {
  for (int guard = 0; guard < 64 && !pendingStart_.empty(); ++guard) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

namespace {
// The per-frame loops visit thousands of components spread over the heap, each a cache miss;
// asking for the memory of those a few steps ahead (and of the object of the next one) lets the
// waits overlap instead of coming one after another. Only a hint: nothing is read.
void AskAhead(const std::vector<Component*>& list, size_t i, size_t n) {
  if (i + 4 < n) __builtin_prefetch(list[i + 4]);
  if (i + 2 < n) __builtin_prefetch(&list[i + 2]->gameObject());
}
}  // namespace

void Scene::RunFixedStep() {
  Time::SetFixedPhase(true);
  const size_t n = fixedUpdaters_.size();
  for (size_t i = 0; i < n; ++i) {
    AskAhead(fixedUpdaters_, i, n);
    Component* c = fixedUpdaters_[i];
    if (c->started_ && c->isActiveAndEnabled()) {
      c->FixedUpdate();
      idleSeen_ |= (c->idle_ & Component::kIdleFixedUpdate) != 0;
    }
  }
  for (FrameSystem* s : Systems()) s->FixedStep();
  Time::SetFixedPhase(false);
}

void Scene::Frame(float unscaledSeconds) {
  Time::BeginFrame(unscaledSeconds);
  for (FrameSystem* s : Systems()) s->BeginFrame();
  RunPendingStarts();

  fixedAccumulator_ += Time::deltaTime();
  const float step = Time::fixedStep() * Time::timeScale();
  if (step > 0) {
    int steps = 0;
    while (fixedAccumulator_ >= step && steps < kMaxFixedStepsPerFrame) {
      RunFixedStep();
      fixedAccumulator_ -= step;
      ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame && fixedAccumulator_ > step) fixedAccumulator_ = 0;
  }
  RunPendingStarts();

  const size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    AskAhead(updaters_, i, n);
    Component* c = updaters_[i];
    if (c->started_ && c->isActiveAndEnabled()) {
      c->Update();
      idleSeen_ |= (c->idle_ & Component::kIdleUpdate) != 0;
    }
  }
  for (FrameSystem* s : Systems()) s->AfterUpdate();
  RunRoutines();

  if (!delayed_.empty()) {
    const float now = Time::time();
    for (size_t i = 0; i < delayed_.size();) {
      if (!delayed_[i].object) {
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (now >= delayed_[i].at) {
        GameObject* o = delayed_[i].object.get();
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
        Destroy(o);
      } else {
        ++i;
      }
    }
  }

  const size_t m = lateUpdaters_.size();
  for (size_t i = 0; i < m; ++i) {
    AskAhead(lateUpdaters_, i, m);
    Component* c = lateUpdaters_[i];
    if (c->started_ && c->isActiveAndEnabled()) {
      c->LateUpdate();
      idleSeen_ |= (c->idle_ & Component::kIdleLateUpdate) != 0;
    }
  }
  for (FrameSystem* s : Systems()) s->EndFrame();

  // End of frame: deferred destroys, then the frame's writes reach the disk in one transaction.
  for (size_t i = 0; i < destroyQueue_.size(); ++i)
    if (GameObject* o = destroyQueue_[i].get()) DestroyTree(o);
  destroyQueue_.clear();
  for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
    Component* c = componentDestroyQueue_[i];
    if (c->destroyed_) continue;
    if (c->enabled_ && c->awoken_) CallDisable(c);
    c->destroyed_ = true;
    StopRoutinesOf(c, false);
    if (c->awoken_) c->OnDestroy();
    anyDestroyed_ = true;
  }
  componentDestroyQueue_.clear();
  ReclaimDestroyed();
  DropIdle();
  Store::EndFrame();
}

void Scene::DropIdle() {
  if (!idleSeen_) return;
  idleSeen_ = false;
  std::erase_if(updaters_, [](const Component* c) { return (c->idle_ & Component::kIdleUpdate) != 0; });
  std::erase_if(lateUpdaters_, [](const Component* c) { return (c->idle_ & Component::kIdleLateUpdate) != 0; });
  std::erase_if(fixedUpdaters_, [](const Component* c) { return (c->idle_ & Component::kIdleFixedUpdate) != 0; });
}

RoutineId Scene::AddRoutine(Component* owner, Routine routine) {
  detail::RoutineCoro coro = routine.release();
  if (!coro) return {};
  if (!owner->object_->activeInHierarchy() || owner->destroyed_) {
    Log::Error("routine not started: '" + owner->object_->name() + "' is hidden or destroyed");
    coro.destroy();
    return {};
  }
  RoutineEntry e;
  e.id = nextRoutineId_++;
  e.owner = owner;
  e.object = owner->object_;
  ++e.object->liveRoutines_;
  e.coro = coro;
  routines_.push_back(std::move(e));
  // Entries are only compacted between frames' routine phases, so the index stays valid.
  const size_t index = routines_.size() - 1;
  const uint64_t id = routines_[index].id;
  ResumeEntry(index);
  return routines_[index].dead ? RoutineId{} : RoutineId{id};
}

void Scene::ResumeEntry(size_t index) {
  Component* previous = g_routineOwner;
  g_routineOwner = routines_[index].owner;
  detail::RoutineCoro coro = routines_[index].coro;
  coro.resume();
  g_routineOwner = previous;
  // The vector may have grown while the body ran; look the entry up again by index.
  if (!coro.done()) {
    const detail::WaitState& w = coro.promise().wait;
    routines_[index].parkedOn = w.kind == detail::WaitKind::Flag ? w.flag : nullptr;
    routines_[index].parkedFrame = w.frame;
    return;
  }
  Kill(routines_[index]);
  // A routine awaiting this one goes on in the same frame, as if the nested body were inline.
  const uint64_t id = routines_[index].id;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.dead && r.coro && r.coro.promise().wait.kind == detail::WaitKind::Child &&
        r.coro.promise().wait.child == id) {
      ResumeEntry(i);
      break;
    }
  }
}

void Scene::RunRoutines() {
  const int frame = Time::frameCount();
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (routines_[i].dead) continue;
    if (const bool* flag = routines_[i].parkedOn) {
      if (frame > routines_[i].parkedFrame && *flag) ResumeEntry(i);
      continue;
    }
    const detail::WaitState& w = routines_[i].coro.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case detail::WaitKind::None:
        ready = true;
        break;
      case detail::WaitKind::NextFrame:
        ready = frame > w.frame;
        break;
      case detail::WaitKind::Seconds:
        ready = frame > w.frame && Time::time() >= w.until;
        break;
      case detail::WaitKind::RealSeconds:
        ready = frame > w.frame && Time::unscaledTime() >= w.until;
        break;
      case detail::WaitKind::Until:
        ready = frame > w.frame && (!w.predicate || w.predicate());
        break;
      case detail::WaitKind::While:
        ready = frame > w.frame && (!w.predicate || !w.predicate());
        break;
      case detail::WaitKind::Flag:  // looked at through the entry above
        break;
      case detail::WaitKind::Child: {
        ready = true;
        for (const RoutineEntry& r : routines_)
          if (r.id == w.child && !r.dead) {
            ready = false;
            break;
          }
        break;
      }
      case detail::WaitKind::Done:
        Kill(routines_[i]);
        break;
    }
    if (ready && !routines_[i].dead) ResumeEntry(i);
  }
  bool anyDead = false;
  for (RoutineEntry& r : routines_)
    if (r.dead) {
      anyDead = true;
      if (r.coro) r.coro.destroy();
      r.coro = {};
    }
  if (anyDead) std::erase_if(routines_, [](const RoutineEntry& r) { return r.dead; });
}

size_t Scene::routineCount() const {
  size_t n = 0;
  for (const RoutineEntry& r : routines_) n += r.dead ? 0 : 1;
  return n;
}

void Scene::Kill(RoutineEntry& e) {
  if (e.dead) return;
  e.dead = true;
  --e.object->liveRoutines_;
}

void Scene::StopRoutinesOf(const void* owner, bool objectWide) {
  // Tearing down a town asks this for every object, and few of them run routines.
  const GameObject* object = objectWide ? static_cast<const GameObject*>(owner)
                                        : &static_cast<const Component*>(owner)->gameObject();
  if (object->liveRoutines_ == 0) return;
  for (RoutineEntry& r : routines_)
    if (objectWide ? r.object == owner : r.owner == owner) Kill(r);
}

void Scene::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyed_) return;
  if (delay > 0) {
    delayed_.push_back({ObjectRef(object), Time::time() + delay});
    return;
  }
  destroyQueue_.push_back(ObjectRef(object));
}

void Scene::Destroy(Component* component) {
  if (component && !component->destroyed_) componentDestroyQueue_.push_back(component);
}

void Scene::DestroyImmediate(GameObject* object) {
  if (object && !object->destroyed_) DestroyTree(object);
}

void Scene::DestroyTree(GameObject* root) {
  if (root->destroyed_) return;
  std::vector<GameObject*> order{root};
  for (size_t i = 0; i < order.size(); ++i)
    for (Transform* c : order[i]->transform_.children_) order.push_back(c->object_);
  if (running()) {
    for (GameObject* o : order)
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (!c->destroyed_ && c->enabledCalled_) CallDisable(c);
      }
  }
  for (GameObject* o : order) {
    StopRoutinesOf(o, true);
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      if (running() && c->awoken_) c->OnDestroy();
    }
  }
  ++looksVersion_;
  for (GameObject* o : order) {
    o->destroyed_ = true;
    *o->alive_ = false;
    for (FrameSystem* s : Systems()) s->OnObjectDestroyed(*o);
  }
  if (Transform* p = root->transform_.parent_) {
    std::erase(p->children_, &root->transform_);
    root->transform_.parent_ = nullptr;
    root->RefreshShownByTree();
  }
  anyDestroyed_ = true;
}

void Scene::ReclaimDestroyed() {
  if (!anyDestroyed_) return;
  anyDestroyed_ = false;
  ++componentsVersion_;
  const auto dead = [](const Component* c) { return c->destroyed_; };
  std::erase_if(components_, dead);
  std::erase_if(updaters_, dead);
  std::erase_if(lateUpdaters_, dead);
  std::erase_if(fixedUpdaters_, dead);
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  for (auto& o : objects_) {
    if (o->destroyed_) continue;
    auto& comps = o->components_;
    for (auto& c : comps)
      if (c->destroyed_) deadComponents_.push_back(std::move(c));
    std::erase_if(comps, [](const std::unique_ptr<Component>& c) { return !c; });
  }
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
  deadComponents_.clear();
  for (RoutineEntry& r : routines_)
    if (r.dead && r.coro) {
      r.coro.destroy();
      r.coro = {};
    }
  std::erase_if(routines_, [](const RoutineEntry& r) { return r.dead; });
}

void Scene::Unload() {
  for (GameObject* root : roots()) DestroyTree(root);
  for (FrameSystem* s : Systems()) s->OnSceneUnloaded(*this);
  delayed_.clear();
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  pendingStart_.clear();
  anyDestroyed_ = true;
  ReclaimDestroyed();
  awake_ = false;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  if (lastTagLook_.version == looksVersion_ && lastTagLook_.tag == tag) return lastTagLook_.found;
  GameObject* found = nullptr;
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) {
      found = o.get();
      break;
    }
  lastTagLook_.tag.assign(tag);
  lastTagLook_.version = looksVersion_;
  lastTagLook_.found = found;
  return found;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (const auto& o : objects_) {
    if (o->destroyed_ || o->transform_.parent_ || o->name_ != rootName) continue;
    if (slash == std::string_view::npos) return o.get();
    if (Transform* t = o->transform_.Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (!o->destroyed_ && !o->transform_.parent_) out.push_back(o.get());
  return out;
}

GameObject* Scene::CopyTree(const GameObject& original, Transform* parent) {
  CloneMap map;
  building_ = true;
  // Objects first, so references between the copied components can point at the copies.
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  struct Item {
    const GameObject* from;
    Transform* parent;
  };
  std::vector<Item> todo{{&original, parent}};
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    GameObject* copy = CreateObject(it.from->name_, it.parent);
    copy->setTag(it.from->tag_);
    copy->activeSelf_ = it.from->activeSelf_;
    copy->RefreshShownByTree();
    copy->transform_.localPosition_ = it.from->transform_.localPosition_;
    copy->transform_.localRotation_ = it.from->transform_.localRotation_;
    copy->transform_.localScale_ = it.from->transform_.localScale_;
    map.objects[it.from] = copy;
    pairs.emplace_back(it.from, copy);
    // Pushed last to first, so siblings are created, and so appended, in their original order.
    const auto& ch = it.from->transform_.children_;
    for (size_t i = ch.size(); i-- > 0;) todo.push_back({ch[i]->object_, &copy->transform_});
  }
  std::vector<std::pair<const Component*, Component*>> comps;
  for (auto& [from, copy] : pairs) {
    for (const auto& c : from->components_) {
      if (c->destroyed_) continue;
      if (!Hooks().create) {
        Log::Error("Instantiate: no component registry to copy '" + from->name_ + "'");
        break;
      }
      std::unique_ptr<Component> made = Hooks().create(*c);
      if (!made) {
        Log::Error("Instantiate: component on '" + from->name_ + "' is not registered and was not copied");
        continue;
      }
      made->enabled_ = c->enabled_;
      map.components[c.get()] = made.get();
      comps.emplace_back(c.get(), made.get());
      copy->AddComponent(std::move(made));
    }
  }
  for (auto& [from, to] : comps)
    if (Hooks().copy) Hooks().copy(*from, *to, map);
  building_ = false;
  return pairs.front().second;
}

GameObject* Scene::Instantiate(const GameObject& original, Transform* parent) {
  GameObject* root = CopyTree(original, parent);
  FinishBuild(root);
  return root;
}

void Scene::FinishBuild(GameObject* root) {
  if (!running() || !root->activeInHierarchy()) return;
  std::vector<GameObject*> order{root};
  for (size_t i = 0; i < order.size(); ++i)
    for (Transform* c : order[i]->transform_.children_)
      if (c->object_->activeSelf_) order.push_back(c->object_);
  for (GameObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) CallAwake(o->components_[i].get());
}

GameObject* Scene::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
  // Placed before the creation callbacks, so Awake sees the final pose.
  GameObject* root = CopyTree(original, parent);
  root->transform_.SetPositionAndRotation(position, rotation);
  FinishBuild(root);
  return root;
}

void Scene::BroadcastFocus(bool focused) {
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
}

void Scene::BroadcastPause(bool paused) {
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void Scene::BroadcastPostRender() {
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->isActiveAndEnabled()) c->OnPostRender();
}

}  // namespace pt
