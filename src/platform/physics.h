#pragma once
// 3D physics: colliders, trigger volumes, the capsule character mover, rays and gravity.
//
// Colliders follow their object's Transform: every physics step (and before the first query of a
// frame) each enabled collider takes its object's pose and lossy scale, so moving an object by
// hand is a teleport. Trigger volumes report to every component of both objects, in the order the
// colliders were enabled, when a trigger and a moving body (a CharacterController, or a collider
// under a Rigidbody) begin, keep or stop touching; a body that is disabled, hidden or destroyed
// while inside gets its exit too.
//
// Behind this header Bullet holds the shapes. Boxes turned about Y only, spheres and upright
// capsules (the town's houses, fences, posts and characters) meet the mover, rays and trigger
// volumes through exact closed-form tests on a uniform grid; every other shape goes through
// Bullet's narrow phase. Game code sees only these types.
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class Rigidbody;

namespace physics_detail {
struct Body;
struct ShapeSpec;
}  // namespace physics_detail

enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags bit) { return (flags & bit) != CollisionFlags::None; }

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;

  // The Rigidbody on this object or the nearest parent holding one; nullptr for static colliders.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the collider as last synced: centre and half size.
  bool GetWorldBounds(Vector3& center, Vector3& extents) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // --- Physics side. ---
  // The shape in the collider's local frame, before the object's scale is applied.
  virtual void Describe(physics_detail::ShapeSpec& out) const = 0;
  physics_detail::Body* body() const { return body_; }

 protected:
  Collider() = default;

 private:
  friend struct physics_detail::Body;
  physics_detail::Body* body_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vector3 center;
  Vector3 size = Vector3::one();
  void Describe(physics_detail::ShapeSpec& out) const override;
};

class SphereCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  void Describe(physics_detail::ShapeSpec& out) const override;
};

class CapsuleCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  float height = 2;   // end to end, caps included
  int direction = 1;  // axis of the length: 0 = X, 1 = Y, 2 = Z
  void Describe(physics_detail::ShapeSpec& out) const override;
};

// A static collider in the shape of one of the renderer's unit primitives: box 1x1x1, sphere
// diameter 1, capsule height 2 diameter 1, cylinder height 2 diameter 1, cone height 1 base
// diameter 1 (base at y = -0.5), plane 10x10 on XZ facing +Y (solid just below its face).
class MeshCollider : public Collider {
 public:
  enum class Shape { Box, Sphere, Capsule, Cylinder, Cone, Plane };
  Shape shape = Shape::Box;
  void Describe(physics_detail::ShapeSpec& out) const override;
};

// Marks an object (and the colliders under it) as a moving body. Kinematic bodies move only by
// their Transform; others fall with gravity and stop on what they land on (no spin, no bounce).
class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1;
  float drag = 0;   // per second, as a fraction of the velocity
  Vector3 velocity;  // units per second; integrated each physics step when not kinematic

  void MovePosition(const Vector3& position) { transform().setPosition(position); }
  void MoveRotation(const Quaternion& rotation) { transform().setRotation(rotation); }
  void AddForce(const Vector3& force);  // as an impulse over one step: velocity += force / mass * step

  void OnEnable() override;
  void OnDisable() override;
};

// An upright capsule moved by Move() with collide-and-slide. It blocks other controllers'
// moves and takes part in trigger volumes; gravity is the caller's business.
class CharacterController : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;  // end to end, caps included
  Vector3 center;
  float stepOffset = 0.3f;
  float slopeLimit = 45;  // degrees; steeper surfaces act as walls
  float skinWidth = 0.08f;
  float minMoveDistance = 0.001f;

  // Moves by `motion` (world units), sliding along what it meets, stepping up ledges no higher than
  // stepOffset when standing. Returns where it touched during this move.
  CollisionFlags Move(const Vector3& motion);
  // Moves at `speed` (units per second, horizontal) for this frame with gravity; true when grounded.
  bool SimpleMove(const Vector3& speed);

  // Actual displacement of the latest move divided by the frame time it ran in.
  Vector3 velocity() const { return velocity_; }
  bool isGrounded() const { return HasFlag(flags_, CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return flags_; }

  void Describe(physics_detail::ShapeSpec& out) const override;

 private:
  Vector3 velocity_;
  CollisionFlags flags_ = CollisionFlags::None;
  float simpleFall_ = 0;  // SimpleMove's accumulated fall speed
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

class Physics {
 public:
  // A project setting; Rigidbody gravity and SimpleMove read it every step.
  static inline Vector3 gravity{0, -9.81f, 0};

  // The nearest collider along the ray within maxDistance. Triggers count unless hitTriggers is false.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = INFINITY, bool hitTriggers = true);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY);
  // Colliders touching the sphere, in the order they were enabled.
  static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, bool hitTriggers = true);
  // Brings every collider to its Transform now (queries do this once per frame on their own).
  static void SyncTransforms();

  // --- Runtime side. ---
  // Number of colliders in the world (for tests and diagnostics).
  static size_t colliderCount();
  // Boxes turned about Y, spheres and upright capsules meet the mover, rays and trigger volumes
  // through closed-form tests; everything else through Bullet. On: Bullet for all (to compare).
  static void UseBulletNarrowPhase(bool on);
};

// ---- Shared by the 3D and 2D worlds ---------------------------------------------------------

namespace physics_detail {

// Which trigger pairs touch, which of them began, stayed or ended in a step, and the exits owed
// by colliders that left between steps. Pairs are kept sorted by the colliders' enable order so
// every run delivers in the same order.
class TriggerLedger {
 public:
  enum class Kind { Enter, Stay, Exit };
  struct Callbacks {
    // Tells every component of `self`'s object(s) about `other`.
    void (*deliver)(Kind kind, Component* self, Component* other);
    // `c`'s side still wants to hear (not destroyed, not hidden, not going away).
    bool (*canReceive)(const Component* c);
  };
  explicit TriggerLedger(Callbacks callbacks) : cb_(callbacks) {}

  // A step: Begin, then Touching for every pair found overlapping, then End (which delivers).
  void Begin();
  void Touching(Component* a, uint32_t serialA, Component* b, uint32_t serialB);
  void End();
  // A collider stops taking part (disabled, hidden, destroyed): its pairs' exits are owed.
  void Leave(const Component* c);
  // A collider is being destroyed: owed exits that name it are delivered now, while it exists.
  void Flush(const Component* c);
  void Clear();
  bool touching(const Component* a, const Component* b) const;

 private:
  struct Pair {
    uint64_t key;
    Component* a;
    Component* b;
    bool toldA, toldB;  // which sides heard the enter, and so are owed the exit
  };
  struct Event {
    Kind kind;
    Pair pair;
    size_t at;  // the pair's place in current_ while no pair has left since the step's merge
  };
  Pair* Find(uint64_t key);
  void Exit(const Pair& p);
  void DeliverOwedNow(const Component* only);

  Callbacks cb_;
  std::vector<Pair> current_, next_;
  std::vector<Pair> owed_;  // exits waiting for the next step
  std::vector<Event> events_;
  uint64_t removals_ = 0;  // pairs taken out of current_ by Leave or Clear, ever
};

}  // namespace physics_detail

}  // namespace pt
