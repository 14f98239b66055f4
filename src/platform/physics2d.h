#pragma once
// 2D physics on the XY plane: bodies, box and circle colliders, trigger overlaps.
//
// A Rigidbody2D carries the colliders on its object and under it; a collider without one is
// static. Each physics step takes every body's pose from its Transform when someone moved it,
// simulates, and writes dynamic and kinematic bodies' positions and Z rotations back. The fields of
// Rigidbody2D are live: writing `velocity`, `angularVelocity` or `bodyType` takes effect at the
// next step, and after each step they read what the simulation did.
//
// Trigger overlaps report OnTriggerEnter2D / Stay2D / Exit2D to every component of both objects
// whenever a trigger collider overlaps another collider and at least one of the two bodies is not
// static; making a body static ends its overlaps with static triggers (exits follow).
//
// Simulation runs on Box2D behind this header.
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class Rigidbody2D;

namespace physics2d_detail {
struct Fixture;
struct BodyState;
}  // namespace physics2d_detail

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger = false;
  Vector2 offset;

  // The Rigidbody2D on this object or the nearest parent holding one; nullptr when static.
  Rigidbody2D* attachedRigidbody() const;
  // Whether this collider overlaps `other` as of the last physics step.
  bool IsTouching(const Collider2D& other) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  physics2d_detail::Fixture* fixture() const { return fixture_; }

 protected:
  Collider2D() = default;

 private:
  friend struct physics2d_detail::Fixture;
  physics2d_detail::Fixture* fixture_ = nullptr;
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size = Vector2::one();
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
};

class Rigidbody2D : public Component {
 public:
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float mass = 1;
  float drag = 0;          // linear damping
  float angularDrag = 0.05f;
  float gravityScale = 1;
  bool freezeRotation = false;
  Vector2 velocity;        // units per second
  float angularVelocity = 0;  // degrees per second, counter-clockwise positive

  Vector2 position() const;  // as of the last step or teleport
  float rotation() const;    // degrees
  // Kinematic bodies travel there during the next step (their velocity is not changed).
  void MovePosition(const Vector2& position);
  void MoveRotation(float degrees);
  void AddForce(const Vector2& force);  // an impulse spread over the next step
  void AddTorque(float torque);

  void OnEnable() override;
  void OnDisable() override;

  physics2d_detail::BodyState* state() const { return state_; }

 private:
  friend struct physics2d_detail::BodyState;
  physics2d_detail::BodyState* state_ = nullptr;
};

class Physics2D {
 public:
  static inline Vector2 gravity{0, -9.81f};

  // Colliders whose shape holds the point, in the order they were enabled.
  static std::vector<Collider2D*> OverlapPointAll(const Vector2& point);

  // --- Runtime side. ---
  static size_t colliderCount();
  static size_t bodyCount();  // Box2D bodies: one per Rigidbody2D plus one per static collider
};

}  // namespace pt
