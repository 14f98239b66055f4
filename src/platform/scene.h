#pragma once
// Scenes, objects, transforms and components: the runtime every game class lives in.
//
// A scene is a tree of objects. Objects own their components; components are told about their
// life through the callbacks below, in scene order, so every run is reproducible.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/routine.h"

namespace pt {

class Component;
class GameObject;
class Scene;
class Collider;
class Collider2D;
struct PointerEventData;

class Transform {
 public:
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(const Vector3& p);
  void setLocalRotation(const Quaternion& q);
  void setLocalScale(const Vector3& s);
  void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const;
  void setPosition(const Vector3& p);
  void setRotation(const Quaternion& q);
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void setForward(const Vector3& f) { setRotation(Quaternion::LookRotation(f)); }

  const Matrix4& localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint(p); }
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }

  void Translate(const Vector3& worldDelta) { setPosition(position() + worldDelta); }
  void TranslateLocal(const Vector3& selfDelta) { setPosition(position() + rotation() * selfDelta); }
  void Rotate(const Vector3& eulerSelf) { setLocalRotation(localRotation_ * Quaternion::Euler(eulerSelf)); }
  void RotateWorld(const Vector3& eulerWorld) { setRotation(Quaternion::Euler(eulerWorld) * rotation()); }
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void LookAt(const Vector3& worldTarget, const Vector3& up = Vector3::up());

  Transform* parent() const { return parent_; }
  // Keeps the world pose (true) or the local values (false).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return children_[i]; }
  const std::vector<Transform*>& children() const { return children_; }
  // "A/B/C" below this transform; nullptr when there is none.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;
  size_t GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetSiblingIndex(size_t index);

  GameObject& gameObject() const { return *object_; }

 private:
  friend class GameObject;
  friend class Scene;
  void MarkDirty();

  // What a pose write touches (the local position and turn, and the flags marking reads) comes
  // first and together: a crowd writes eight limbs per character a frame, and every cache line
  // more per limb is a miss more.
  Vector3 localPosition_;
  Quaternion localRotation_;
  mutable bool dirty_ = true;
  // Every descendant is dirty; cleared as soon as one of them is cleaned.
  mutable bool subtreeDirty_ = false;
  GameObject* object_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localScale_ = Vector3::one();
  mutable Matrix4 world_;
  mutable Quaternion worldRotation_;
};

// Lets code hold an object across frames and see when it was destroyed.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(GameObject* o);
  GameObject* get() const { return alive_ && *alive_ ? object_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  GameObject* operator->() const { return get(); }

 private:
  GameObject* object_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object shown in the hierarchy, not destroyed.
  inline bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  // Registered type name ("MenuManager"); empty for types not in the registry.
  const std::string& typeName() const;

  template <typename T>
  T* GetComponent() const;

  // Runs the routine up to its first wait now, then once a frame in the routines phase.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // --- Callbacks, by when they run. ---
  virtual void Awake() {}         // when created (object first shown)
  virtual void OnEnable() {}      // when enabled
  virtual void Start() {}         // once before its first frame
  // The three per-frame callbacks left as they are here tell the scene so when first called,
  // and the scene stops walking that component for them: a town of characters has thousands of
  // parts that only draw.
  virtual void Update() { idle_ |= kIdleUpdate; }          // every frame
  virtual void LateUpdate() { idle_ |= kIdleLateUpdate; }  // after every component's frame update and the routines
  virtual void FixedUpdate() { idle_ |= kIdleFixedUpdate; }  // each physics step
  virtual void OnTriggerEnter(Collider&) {}
  // Left as they are here, the two stay callbacks tell the physics so when first called, and it
  // stops calling them: a crowd keeps thousands of pairs touching step after step.
  virtual void OnTriggerStay(Collider&) { idle_ |= kIdleTriggerStay; }
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnTriggerStay2D(Collider2D&) { idle_ |= kIdleTriggerStay2D; }
  virtual void OnTriggerExit2D(Collider2D&) {}
  virtual void OnDisable() {}     // when disabled, and before destroy
  virtual void OnDestroy() {}     // when destroyed
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnBeginDrag(PointerEventData&) {}
  virtual void OnDrag(PointerEventData&) {}
  virtual void OnEndDrag(PointerEventData&) {}
  virtual void OnDrop(PointerEventData&) {}
  virtual void OnPostRender() {}  // after the frame was drawn

  // Which drag callbacks a component wants; the UI's event system asks before delivering.
  virtual bool HandlesDrag() const { return false; }
  virtual bool HandlesDrop() const { return false; }

  // The type does not override OnTriggerStay (OnTriggerStay2D); known once it has been called.
  bool skipsTriggerStay() const { return (idle_ & kIdleTriggerStay) != 0; }
  bool skipsTriggerStay2D() const { return (idle_ & kIdleTriggerStay2D) != 0; }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool destroyed_ = false;
  static constexpr unsigned char kIdleUpdate = 1, kIdleLateUpdate = 2, kIdleFixedUpdate = 4;
  static constexpr unsigned char kIdleTriggerStay = 8, kIdleTriggerStay2D = 16;
  unsigned char idle_ = 0;  // the per-frame and stay callbacks this type does not override
  mutable const std::string* typeName_ = nullptr;
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return shownByTree_ && !destroyed_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  bool destroyed() const { return destroyed_; }
  ObjectRef Ref() { return ObjectRef(this); }
  // "Root/Child/Leaf".
  std::string Path() const;

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component);

  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Call-by-name: delivered by the data layer to every component of the object offering it.
  void SendMessage(std::string_view operation, std::string_view argument = {});

  // For the physics worlds: set once every component here was seen to ignore trigger stays (3D
  // or 2D), so the stays of a crowd's volumes skip looking at each component again. A component
  // added clears it.
  bool staysUnheard(bool twoD) const { return (staysUnheard_ & (twoD ? 2 : 1)) != 0; }
  void setStaysUnheard(bool twoD) { staysUnheard_ |= twoD ? 2 : 1; }

 private:
  friend class Scene;
  friend class Component;
  friend class ObjectRef;
  friend class Transform;
  GameObject(Scene& scene, std::string name);
  void UpdateActiveState(bool wasActive);
  // Works out shownByTree_ again for this object and everything below it, after its own flag or
  // its parent changed.
  void RefreshShownByTree();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  // Its own flag and every ancestor's are on. Kept up to date rather than walked for: the frame
  // asks every component whether it is shown, and the walk up read each parent from memory.
  bool shownByTree_ = true;
  unsigned char staysUnheard_ = 0;
  bool destroyed_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<bool> alive_;
  int liveRoutines_ = 0;  // routines of its components not yet stopped or finished
};

inline bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

// Maps originals to their copies while a hierarchy is copied, so references inside the copied
// part point at the copies and references outside stay as they were.
struct CloneMap {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::unordered_map<const Component*, Component*> components;
  GameObject* Map(GameObject* o) const {
    auto it = objects.find(o);
    return it == objects.end() ? o : it->second;
  }
  Component* Map(Component* c) const {
    auto it = components.find(c);
    return it == components.end() ? c : it->second;
  }
};

// What the scene needs from the component registry of the data layer, which installs these:
// making an empty component of the same type, copying configuration between two of them, the
// registered type name, and calling an operation by name with one text argument.
struct ComponentHooks {
  std::unique_ptr<Component> (*create)(const Component& original) = nullptr;
  void (*copy)(const Component& from, Component& to, const CloneMap& map) = nullptr;
  const std::string* (*typeName)(const Component& c) = nullptr;
  bool (*send)(Component& c, std::string_view operation, std::string_view argument) = nullptr;
};
void SetComponentHooks(ComponentHooks hooks);

// Platform systems (input, physics, UI events, tweens, audio) hook into the frame here.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void BeginFrame() {}               // input
  virtual void FixedStep() {}                // after the components' FixedUpdate of each step
  virtual void AfterUpdate() {}              // after Update, before routines (tweens)
  virtual void EndFrame() {}                 // after LateUpdate
  virtual void OnObjectDestroyed(GameObject&) {}
  virtual void OnSceneUnloaded(Scene&) {}
};

class Scene {
 public:
  explicit Scene(std::string name = "", bool live = true);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene being played; never null while the runtime runs (an empty one at start).
  static Scene& Current();
  static bool HasCurrent();

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  void setBuildIndex(int i) { buildIndex_ = i; }
  bool live() const { return live_; }

  // Objects made here get their creation callbacks at once when the scene is live and running.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Copies an object with its children and components into this scene.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  // At the end of the frame, or `delay` seconds of game time from now.
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(Component* component);
  // Callbacks now; memory is reclaimed at the end of the frame so pointers held this frame stay valid.
  void DestroyImmediate(GameObject* object);

  GameObject* FindWithTag(std::string_view tag) const;  // first shown object with the tag
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  GameObject* Find(std::string_view path) const;  // "Root/Child", shown or hidden
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

  std::vector<GameObject*> roots() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t objectCount() const { return objects_.size(); }
  // Moves on whenever a component joins the scene or a destroyed one leaves it, so code that looks
  // for components of a type every few frames can keep what it found until this changes.
  uint64_t componentsVersion() const { return componentsVersion_; }

  // --- Runtime side. ---
  // Runs the creation waves of a freshly built scene: every shown component gets Awake (then
  // OnEnable), in scene order; Start follows before its first frame.
  void Awaken();
  void Frame(float unscaledSeconds);  // one whole frame
  void Unload();                      // OnDisable and OnDestroy for everything, then empties
  void BroadcastFocus(bool focused);
  void BroadcastPause(bool paused);
  void BroadcastPostRender();
  void RunFixedStep();                // one physics step's component callbacks (used by Frame)
  size_t routineCount() const;

  static void AddSystem(FrameSystem* system);
  static void RemoveSystem(FrameSystem* system);
  static void SetCurrent(Scene* scene);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct RoutineEntry;
  struct DelayedDestroy {
    ObjectRef object;
    float at;
  };

  void Register(Component* c);
  void CallAwake(Component* c);
  void CallEnable(Component* c);
  void CallDisable(Component* c);
  void RunPendingStarts();
  void RunRoutines();
  void DestroyTree(GameObject* o);
  void ReclaimDestroyed();
  void DropIdle();
  void StopRoutinesOf(const void* owner, bool objectWide);
  static void Kill(RoutineEntry& e);
  GameObject* CopyTree(const GameObject& original, Transform* parent);
  void FinishBuild(GameObject* root);
  RoutineId AddRoutine(Component* owner, Routine routine);
  void ResumeEntry(size_t index);
  bool running() const { return live_ && awake_; }

  std::string name_;
  int buildIndex_ = -1;
  bool live_ = true;
  bool awake_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order = scene order
  std::vector<Component*> components_;                // scene order; nulls compacted at frame end
  // Scene order too, less the components whose type turned out not to have the callback.
  std::vector<Component*> updaters_, lateUpdaters_, fixedUpdaters_;
  bool idleSeen_ = false;
  std::vector<Component*> pendingStart_;
  std::vector<DelayedDestroy> delayed_;
  std::vector<RoutineEntry> routines_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  std::vector<ObjectRef> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  bool anyDestroyed_ = false;
  uint64_t componentsVersion_ = 0;
  // Moves on whenever an object is made or destroyed, shown or hidden, or retagged: what a search
  // by tag finds can change only then, and the town asks for the player every frame.
  uint64_t looksVersion_ = 0;
  struct TagLook {
    std::string tag;
    uint64_t version = ~uint64_t{0};
    GameObject* found = nullptr;
  };
  mutable TagLook lastTagLook_;
  bool building_ = false;  // an Instantiate is copying: callbacks wait until it is whole
  uint64_t nextRoutineId_ = 1;
  float fixedAccumulator_ = 0;
};

// ---- templates ----

template <typename T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy())
    if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (includeInactive || activeInHierarchy())
    for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_.children())
    for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

template <typename T>
T* Scene::FindObjectOfType(bool includeInactive) const {
  for (Component* c : components_)
    if (c && !c->destroyed())
      if (T* t = dynamic_cast<T*>(c))
        if (includeInactive || c->isActiveAndEnabled()) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : components_)
    if (c && !c->destroyed())
      if (T* t = dynamic_cast<T*>(c))
        if (includeInactive || c->isActiveAndEnabled()) out.push_back(t);
  return out;
}

}  // namespace pt
