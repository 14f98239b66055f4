/*
 * Runs 2D physics on Box2D for Rigidbody2D and Collider2D components and reports trigger contacts
 * between them. Enabling or disabling a component adds it to or takes it out of the single
 * World2D, which holds the shared state. A physics step pulls settings and Transform poses into
 * Box2D, advances it, writes velocities and poses back, then searches for trigger overlaps and
 * hands them to a TriggerLedger that delivers enter, stay and exit. Mirrors of the last exchanged
 * values tell a script's write from the simulation's own result, so the pull has to come before
 * the step and the write-back after it.
 */
#include "platform/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/physics_common.h"
#include "platform/time.h"

namespace pt {

namespace {

bool Same(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Box2D polygons need some area; far smaller than anything drawn.
constexpr float kMinHalf = 1e-3f;
// Box2D moves a body at most this far and turns it at most this much per step; faster bodies get
// the step split so a quick arrow or a spinning wheel keeps its speed.
constexpr float kMaxMove = 0.9f * b2_maxTranslation;
constexpr float kMaxTurn = 0.9f * b2_maxRotation;
// Bounds the cost of one physics step. With Box2D's default limit of 2 units per step this still
// covers 64 * 1.8 = 115.2 units; past that Box2D's own clamp shortens the move.
constexpr int kMaxSubsteps = 64;

// Compared exactly, without a tolerance. The NAN defaults equal nothing, themselves included, so a
// pose that was never filled in always counts as changed.
struct Pose2 {
  float x = NAN, y = NAN, degrees = NAN;
  bool operator==(const Pose2& o) const { return x == o.x && y == o.y && degrees == o.degrees; }
};

Pose2 PoseOf(const Transform& t) {
  const Vector3 p = t.position();
  return {p.x, p.y, t.eulerAngles().z};
}

// Brings an angle into -180..180, both ends possible, so a difference of angles becomes the
// shortest turn: 10 - 350 = -340 comes out as 20, and 360 as 0.
float Wrap180(float degrees) {
  const float d = std::fmod(degrees, 360.0f);
  return d > 180 ? d - 360 : d < -180 ? d + 360 : d;
}

}  // namespace

namespace physics2d_detail {

// Box2D's user data holds this object's address, so it lives on the heap and must not move.
// AddBody creates it and RemoveBody deletes it.
struct BodyState {
  Rigidbody2D* owner = nullptr;
  b2Body* body = nullptr;
  // What the body was last given or last reported, to tell the owner's own writes apart.
  RigidbodyType2D type = RigidbodyType2D::Dynamic;
  // NAN differs from any number, so the first Apply pushes each of these settings to the body
  // without a separate "first time" flag.
  float mass = NAN, drag = NAN, angularDrag = NAN, gravityScale = NAN;
  bool freezeRotation = false;
  Vector2 velocity;
  float angularVelocity = 0;
  Pose2 pose;
  // Set whenever Box2D may have recomputed the mass from the shapes; Apply then puts the owner's
  // mass back. It stays set while the body is not dynamic.
  bool massDirty = true;
  bool hasMoveTarget = false, hasRotateTarget = false;
  Vector2 moveTarget;
  float rotateTarget = 0;
  static void Attach(Rigidbody2D& rb, BodyState* s) { rb.state_ = s; }
};

// Ties a collider to its Box2D fixture and to the body carrying it: a Rigidbody2D's body, or a
// static one of its own. The b2Fixture is replaced on each rebuild while this object and its
// serial stay, so trigger pairs, reported by component and serial, do not depend on it.
struct Fixture {
  Collider2D* owner = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // host body; nullptr: on its own static body
  b2Body* ownBody = nullptr;         // the static body of a collider without a Rigidbody2D
  b2Fixture* fixture = nullptr;
  uint32_t serial = 0;
  // What the fixture was built from.
  bool isTrigger = false;
  Vector2 offset, size, scale;
  float radius = 0;
  Pose2 ownPose;      // static: the object's pose the body was placed at
  Pose2 relative;     // on a parent's body: the collider's pose in the body's frame
  // A non-null fixture_ is how the rest of the code tells that a collider is in the world.
  static void Attach(Collider2D& c, Fixture* f) { c.fixture_ = f; }
  b2Body* host() const { return rigidbody && rigidbody->state() ? rigidbody->state()->body : ownBody; }
};

}  // namespace physics2d_detail

using physics2d_detail::BodyState;
using physics2d_detail::Fixture;
using physics_detail::TriggerLedger;

namespace {

// Searches from the collider's own object upwards, so the nearest enabled body wins over one
// further up. `leaving` is skipped because a body being removed may still count as enabled.
Rigidbody2D* FindRigidbody2D(const Collider2D& c, const Rigidbody2D* leaving) {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()))
        if (rb != leaving && !rb->destroyed() && rb->enabled()) return rb;
  return nullptr;
}

// There is no default case: Dynamic, and a value outside the enum, both end as a dynamic body.
b2BodyType B2Type(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    case RigidbodyType2D::Dynamic: break;
  }
  return b2_dynamicBody;
}

// Valid for fixtures made by Build, which stores the Fixture's address in the user data; nothing
// else here creates fixtures in the world.
Fixture* FixtureOf(b2Fixture* f) { return reinterpret_cast<Fixture*>(f->GetUserData().pointer); }

// The casts hold because FindOverlaps gives the ledger nothing but Collider2D owners. The
// callbacks are listed in the order enter, stay, exit.
void DeliverTrigger2D(TriggerLedger::Kind kind, Component* self, Component* other) {
  physics_detail::DeliverTriggerEvent(
      kind, *static_cast<Collider2D*>(self), *static_cast<Collider2D*>(other),
      {&Component::OnTriggerEnter2D, &Component::OnTriggerStay2D, &Component::OnTriggerExit2D, true});
}

// RemoveCollider clears fixture_, so the second argument is false for a side that has already left
// the world.
bool CanReceive2D(const Component* c) {
  return physics_detail::CanReceiveTrigger(*c, static_cast<const Collider2D*>(c)->fixture() != nullptr);
}

// Owns the Box2D world and the BodyState and Fixture records. Both lists keep enable order,
// because additions go to the end and removals preserve the order of the rest.
class World2D : public FrameSystem {
 public:
  static World2D& Get() {
    static World2D* world = new World2D();  // outlives every scene torn down at exit
    return *world;
  }

  World2D() : world_(b2Vec2(Physics2D::gravity.x, Physics2D::gravity.y)) { Scene::AddSystem(this); }

  // --- Bodies ---

  void AddBody(Rigidbody2D& rb) {
    // The body may already be here: AddCollider adds it early when a collider is enabled before
    // its Rigidbody2D.
    if (rb.state()) return;
    auto s = std::make_unique<BodyState>();
    s->owner = &rb;
    b2BodyDef def;
    s->pose = PoseOf(rb.transform());
    def.position.Set(s->pose.x, s->pose.y);
    def.angle = s->pose.degrees * Mathf::Deg2Rad;
    def.type = b2_staticBody;  // the first sync gives it its type and settings
    def.userData.pointer = reinterpret_cast<uintptr_t>(s.get());
    s->body = world_.CreateBody(&def);
    // BodyState starts as Dynamic but the Box2D body was created static. The mirror has to say so,
    // or Apply would see no change for a dynamic owner and leave it static.
    s->type = RigidbodyType2D::Static;
    BodyState* raw = s.release();
    BodyState::Attach(rb, raw);
    bodies_.push_back(raw);
    Apply(*raw);
    // Colliders already in the world that belong to it move onto its body.
    for (Fixture* f : fixtures_)
      if (FindRigidbody2D(*f->owner, nullptr) == &rb) Rehome(*f, &rb);
  }

  void RemoveBody(Rigidbody2D& rb) {
    BodyState* s = rb.state();
    if (!s) return;
    // Fixtures move off before the body goes, since DestroyBody also destroys the fixtures still
    // on it and would leave dangling pointers in the Fixture records. They go to the next body up
    // the hierarchy, or to a static body of their own.
    for (Fixture* f : fixtures_)
      if (f->rigidbody == &rb) Rehome(*f, FindRigidbody2D(*f->owner, &rb));
    world_.DestroyBody(s->body);
    std::erase(bodies_, s);
    BodyState::Attach(rb, nullptr);
    delete s;
  }

  // --- Colliders ---

  void AddCollider(Collider2D& c) {
    if (c.fixture()) return;
    std::string why;
    // A refused collider never enters fixtures_, so later syncs do not look at it again; only
    // another OnEnable retries.
    if (!Valid(c, why)) {
      Log::Error("2D collider on '" + c.gameObject().Path() + "' is left out of physics: " + why);
      return;
    }
    Rigidbody2D* rb = FindRigidbody2D(c, nullptr);
    // This runs before the new Fixture is listed, so AddBody's own rehoming loop does not see it
    // and the Rehome below places it once.
    if (rb && !rb->state()) AddBody(*rb);  // would be enabled later in the same wave; join it now
    auto f = std::make_unique<Fixture>();
    f->owner = &c;
    // Serials only grow and a re-enabled collider gets a new one, so fixtures_ stays sorted by
    // serial. FindOverlaps uses the serial to decide which side reports a pair.
    f->serial = nextSerial_++;
    Fixture* raw = f.release();
    Fixture::Attach(c, raw);
    fixtures_.push_back(raw);
    Rehome(*raw, rb);
  }

  void RemoveCollider(Collider2D& c) {
    Fixture* f = c.fixture();
    if (!f) return;
    // Leave only records the exits as owed. They are delivered in a later step, or by Flush if the
    // collider is destroyed first.
    ledger_.Leave(&c);
    DropFixture(*f);
    std::erase(fixtures_, f);
    Fixture::Attach(c, nullptr);
    delete f;
  }

  void Flush(Collider2D& c) { ledger_.Flush(&c); }

  bool Touching(const Collider2D& a, const Collider2D& b) const { return ledger_.touching(&a, &b); }

  size_t colliders() const { return fixtures_.size(); }
  // Counts Box2D bodies, so it includes the static body made for each collider without a
  // Rigidbody2D.
  size_t bodies() const { return static_cast<size_t>(world_.GetBodyCount()); }

  std::vector<Collider2D*> AtPoint(const Vector2& p) {
    // Objects may have moved since the last step; without this sync the test would use their old
    // places. Triggers are returned as well as solid colliders.
    Sync();
    std::vector<Fixture*> found;
    for (Fixture* f : fixtures_)
      if (f->fixture && f->fixture->TestPoint(b2Vec2(p.x, p.y))) found.push_back(f);
    std::vector<Collider2D*> out;
    for (Fixture* f : found) out.push_back(f->owner);
    return out;
  }

  // --- The physics step ---

  void FixedStep() override {
    ledger_.Begin();
    const float dt = Time::fixedDeltaTime();
    Sync();
    if (dt > 0 && !bodies_.empty()) {
      world_.SetGravity(b2Vec2(Physics2D::gravity.x, Physics2D::gravity.y));
      std::vector<b2Vec2>& saved = savedVelocities_;
      saved.resize(bodies_.size());
      for (size_t i = 0; i < bodies_.size(); ++i) {
        BodyState& s = *bodies_[i];
        // Saved for static bodies too, so that index i means the same body in the restoring loop
        // after the step.
        saved[i] = s.body->GetLinearVelocity();
        if (s.body->GetType() == b2_staticBody) continue;
        // A requested move is a velocity for one step that lands exactly on the target.
        if (s.hasMoveTarget) {
          const b2Vec2 at = s.body->GetPosition();
          s.body->SetLinearVelocity(b2Vec2((s.moveTarget.x - at.x) / dt, (s.moveTarget.y - at.y) / dt));
        }
        if (s.hasRotateTarget) {
          // The body's angle counts past 360, so the difference is wrapped to turn the short way:
          // from 350 to 10 is +20 degrees, not -340.
          const float turn = Wrap180(s.rotateTarget - s.body->GetAngle() * Mathf::Rad2Deg);
          s.body->SetAngularVelocity(turn * Mathf::Deg2Rad / dt);
        }
      }
      int steps = 1;
      // The fastest body sets the split for the whole world. At Box2D's default limits a part may
      // cover 1.8 units or 81 degrees: 100 units per second with a 0.02 s step is 2 units, so 2
      // parts; a requested half turn needs ceil(180 / 81) = 3.
      for (BodyState* s : bodies_) {
        if (s->body->GetType() == b2_staticBody) continue;
        const float move = s->body->GetLinearVelocity().Length() * dt;
        const float turn = std::fabs(s->body->GetAngularVelocity()) * dt;
        steps = std::max({steps, static_cast<int>(std::ceil(move / kMaxMove)), static_cast<int>(std::ceil(turn / kMaxTurn))});
      }
      steps = std::min(steps, kMaxSubsteps);
      for (int i = 0; i < steps; ++i) world_.Step(dt / static_cast<float>(steps), 8, 3);
      for (size_t i = 0; i < bodies_.size(); ++i) {
        BodyState& s = *bodies_[i];
        // Without this the one-step velocity would live on: a 5 unit move in 0.02 s would leave
        // the body flying at 250 units per second. The angular value needs no saved copy, as the
        // mirror still holds what the owner had before the step.
        if (s.hasMoveTarget) s.body->SetLinearVelocity(saved[i]);
        if (s.hasRotateTarget) s.body->SetAngularVelocity(s.angularVelocity * Mathf::Deg2Rad);
        WriteBack(s);
      }
    }
    // Comes after the write-back so overlaps are judged at the final poses. It also runs when
    // nothing was simulated, so pairs that came apart still get their exit from End.
    FindOverlaps();
    ledger_.End();
  }

  void OnObjectDestroyed(GameObject& o) override {
    // Walks backwards because RemoveCollider erases from the list being walked. Colliders go
    // before bodies, otherwise RemoveBody would first rehome fixtures that are about to be
    // dropped.
    for (size_t i = fixtures_.size(); i-- > 0;)
      if (&fixtures_[i]->owner->gameObject() == &o) RemoveCollider(*fixtures_[i]->owner);
    for (size_t i = bodies_.size(); i-- > 0;)
      if (&bodies_[i]->owner->gameObject() == &o) RemoveBody(*bodies_[i]->owner);
  }

  void OnSceneUnloaded(Scene& scene) override {
    for (size_t i = fixtures_.size(); i-- > 0;)
      if (&fixtures_[i]->owner->gameObject().scene() == &scene) RemoveCollider(*fixtures_[i]->owner);
    for (size_t i = bodies_.size(); i-- > 0;)
      if (&bodies_[i]->owner->gameObject().scene() == &scene) RemoveBody(*bodies_[i]->owner);
    // The ledger is shared between scenes, so it is wiped only when no scene has a collider left
    // in the world.
    if (fixtures_.empty()) ledger_.Clear();
  }

 private:
  // Zero sizes and negative scales pass: Build takes the absolute scale and raises tiny shapes to
  // kMinHalf. `why` is written only when the result is false.
  static bool Valid(const Collider2D& c, std::string& why) {
    const Vector3 s = c.transform().lossyScale();
    if (!Finite(c.offset) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
      why = "its offset or scale is not a finite number";
      return false;
    }
    if (const auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
      if (!Finite(box->size) || box->size.x < 0 || box->size.y < 0) {
        why = "its size is negative or not a number";
        return false;
      }
    } else if (const auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
      if (!Finite(circle->radius) || circle->radius < 0) {
        why = "its radius is negative or not a number";
        return false;
      }
    }
    return true;
  }

  // Settings and the owner's writes since the last step reach the body.
  void Apply(BodyState& s) {
    Rigidbody2D& rb = *s.owner;
    b2Body* b = s.body;
    if (rb.bodyType != s.type) {
      s.type = rb.bodyType;
      b->SetType(B2Type(rb.bodyType));  // a static body's contacts end here, so do its overlaps
      s.massDirty = true;
      if (rb.bodyType == RigidbodyType2D::Static) {
        rb.velocity = s.velocity = Vector2::zero();
        rb.angularVelocity = s.angularVelocity = 0;
      }
    }
    // The fallback is written into the component itself, so a bad value is logged once and not at
    // each sync.
    auto number = [&](float& field, float fallback, const char* what) {
      if (Finite(field)) return;
      Log::Error("Rigidbody2D on '" + rb.gameObject().Path() + "': " + what + " is not a number; using " +
                 std::to_string(fallback));
      field = fallback;
    };
    number(rb.gravityScale, 1, "gravityScale");
    number(rb.drag, 0, "drag");
    number(rb.angularDrag, 0.05f, "angularDrag");
    number(rb.mass, 1, "mass");
    number(rb.angularVelocity, 0, "angularVelocity");
    if (!Finite(rb.velocity)) {
      Log::Error("Rigidbody2D on '" + rb.gameObject().Path() + "': velocity is not a number; using zero");
      rb.velocity = Vector2::zero();
    }
    if (rb.gravityScale != s.gravityScale) b->SetGravityScale(s.gravityScale = rb.gravityScale);
    if (rb.drag != s.drag) b->SetLinearDamping(s.drag = std::max(rb.drag, 0.0f));
    if (rb.angularDrag != s.angularDrag) b->SetAngularDamping(s.angularDrag = std::max(rb.angularDrag, 0.0f));
    if (rb.freezeRotation != s.freezeRotation) {
      b->SetFixedRotation(s.freezeRotation = rb.freezeRotation);
      s.massDirty = true;
    }
    if (rb.mass != s.mass) {
      if (rb.mass <= 0) {
        Log::Error("Rigidbody2D on '" + rb.gameObject().Path() + "': mass must be above zero; using 0.0001");
        rb.mass = 0.0001f;
      }
      s.mass = rb.mass;
      s.massDirty = true;
    }
    if (s.massDirty && b->GetType() == b2_dynamicBody) {
      s.massDirty = false;
      // ResetMassData drops the earlier override and derives mass, centre and inertia from the
      // shapes again, which gives the ratio below a clean base.
      b->ResetMassData();
      b2MassData md;
      b->GetMassData(&md);
      // The owner's mass is the body's mass whatever its shapes; their shape sets the inertia.
      const float shapeMass = b->GetFixtureList() ? md.mass : 0;
      // Box2D gives inertia about the body's origin, while scaling by mass has to be done about
      // the centre of mass. A 1x1 box at (2, 0) reports 1/6 + 4; taking off 4 leaves 1/6. For an
      // owner mass of 3 that becomes 0.5, and moving back to the origin gives 0.5 + 3 * 4 = 12.5.
      const float around = md.I - md.mass * b2Dot(md.center, md.center);
      const float inertia = shapeMass > 0 ? around * (s.mass / shapeMass) : 0.1f * s.mass;
      md.mass = s.mass;
      md.I = inertia + s.mass * b2Dot(md.center, md.center);
      b->SetMassData(&md);
    }
    if (b->GetType() != b2_staticBody) {
      // WriteBack leaves both copies equal, so a difference means a script wrote the field. If the
      // step reported (3, 0) and nobody touched it, the body keeps its own velocity; if a script
      // set (0, 0), that is pushed.
      if (!Same(rb.velocity, s.velocity)) {
        s.velocity = rb.velocity;
        b->SetLinearVelocity(b2Vec2(rb.velocity.x, rb.velocity.y));
      }
      if (rb.angularVelocity != s.angularVelocity) {
        s.angularVelocity = rb.angularVelocity;
        b->SetAngularVelocity(rb.angularVelocity * Mathf::Deg2Rad);
      }
    } else if (!Same(rb.velocity, Vector2::zero()) || rb.angularVelocity != 0) {
      rb.velocity = s.velocity = Vector2::zero();  // static bodies do not move
      rb.angularVelocity = s.angularVelocity = 0;
    }
    const Pose2 pose = PoseOf(rb.transform());
    // The Transform no longer reads what was last exchanged, so something else moved it: the body
    // is teleported there and woken, as a sleeping one would not react to its new surroundings.
    if (!(pose == s.pose)) {
      s.pose = pose;
      b->SetTransform(b2Vec2(pose.x, pose.y), pose.degrees * Mathf::Deg2Rad);
      b->SetAwake(true);
    }
  }

  void WriteBack(BodyState& s) {
    // Cleared before the static check, so a request made on a static body is dropped and cannot
    // fire later when its type changes.
    s.hasMoveTarget = s.hasRotateTarget = false;
    Rigidbody2D& rb = *s.owner;
    b2Body* b = s.body;
    if (b->GetType() == b2_staticBody) return;
    const b2Vec2 v = b->GetLinearVelocity();
    rb.velocity = s.velocity = {v.x, v.y};
    rb.angularVelocity = s.angularVelocity = b->GetAngularVelocity() * Mathf::Rad2Deg;
    const b2Vec2 p = b->GetPosition();
    const float degrees = b->GetAngle() * Mathf::Rad2Deg;
    const bool moved = p.x != s.pose.x || p.y != s.pose.y;
    // Compared as a wrapped difference because the Transform may read 10 degrees where the body
    // stands at 370; that is 360 apart, wraps to 0 and is no turn.
    const bool turned = Wrap180(degrees - s.pose.degrees) != 0;
    if (!moved && !turned) return;
    Transform& t = rb.transform();
    if (moved) {
      const Vector3 at = t.position();
      // The object's own z, and below its x and y turns, are read back and kept, since Box2D knows
      // nothing of them.
      t.setPosition({p.x, p.y, at.z});
    }
    if (turned) {
      const Vector3 e = t.eulerAngles();
      t.setRotation(Quaternion::Euler(e.x, e.y, degrees));
    }
    // Compared with what the transform reads back, so only someone else's move counts as a
    // teleport at the next step. The body's own angle keeps counting past 360.
    s.pose = PoseOf(t);
  }

  void Sync() {
    // Bodies go first so that types and poses are up to date before fixtures are checked against
    // them.
    for (size_t i = 0; i < bodies_.size(); ++i) Apply(*bodies_[i]);
    for (size_t i = 0; i < fixtures_.size(); ++i) SyncFixture(*fixtures_[i]);
  }

  void SyncFixture(Fixture& f) {
    const Collider2D& c = *f.owner;
    const Vector3 s3 = c.transform().lossyScale();
    const Vector2 scale{std::fabs(s3.x), std::fabs(s3.y)};
    Vector2 size;
    float radius = 0;
    if (const auto* box = dynamic_cast<const BoxCollider2D*>(&c)) size = box->size;
    if (const auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) radius = circle->radius;
    // Box2D shapes are fixed once attached, so a change in what they were built from means a new
    // fixture. A static collider that only moved is handled below by moving its body.
    bool rebuild = !f.fixture || c.isTrigger != f.isTrigger || !Same(c.offset, f.offset) || !Same(size, f.size) ||
                   radius != f.radius || !Same(scale, f.scale);
    if (f.ownBody) {
      const Pose2 pose = PoseOf(c.transform());
      if (!(pose == f.ownPose)) {
        f.ownPose = pose;
        f.ownBody->SetTransform(b2Vec2(pose.x, pose.y), pose.degrees * Mathf::Deg2Rad);
      }
    } else if (f.rigidbody && &f.rigidbody->gameObject() != &c.gameObject()) {
      // A child's place is baked into its shape, so moving it relative to the body also needs a
      // rebuild; moving along with the body does not.
      rebuild = rebuild || !(Relative(f) == f.relative);
    }
    if (!rebuild) return;
    std::string why;
    if (!Valid(c, why)) {
      Log::Error("2D collider on '" + c.gameObject().Path() + "' keeps its old shape: " + why);
      f.offset = c.offset;  // said once, not every step
      f.size = size;
      f.radius = radius;
      f.scale = scale;
      return;
    }
    Build(f);
  }

  // The collider's pose in its host body's frame (for colliders under a parent's body).
  static Pose2 Relative(const Fixture& f) {
    const Pose2 body = PoseOf(f.rigidbody->transform());
    const Pose2 me = PoseOf(f.owner->transform());
    const float a = -body.degrees * Mathf::Deg2Rad;
    const float dx = me.x - body.x, dy = me.y - body.y;
    // Turns the world offset back by the body's angle. For a body at the origin turned 90 degrees,
    // a child at (0, 2) gets (2, 0). World positions are used, so the parents' scale is already
    // included.
    return {dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a), me.degrees - body.degrees};
  }

  void DropFixture(Fixture& f) {
    if (f.fixture) {
      b2Body* host = f.fixture->GetBody();
      host->DestroyFixture(f.fixture);
      f.fixture = nullptr;
      // Removing a shape makes Box2D recompute the body's mass from what is left, so the owner's
      // mass has to be applied again. A collider's own static body has no user data and no mass to
      // keep.
      if (host != f.ownBody && host->GetUserData().pointer) {
        auto* s = reinterpret_cast<BodyState*>(host->GetUserData().pointer);
        s->massDirty = true;
      }
    }
    if (f.ownBody) {
      world_.DestroyBody(f.ownBody);
      f.ownBody = nullptr;
    }
  }

  // Moves a collider onto another body, or onto a new static one when `rb` is null or not yet in
  // the world. In that last case AddBody collects the collider when the body joins.
  void Rehome(Fixture& f, Rigidbody2D* rb) {
    DropFixture(f);
    f.rigidbody = rb && rb->state() ? rb : nullptr;
    if (!f.rigidbody) {
      b2BodyDef def;
      f.ownPose = PoseOf(f.owner->transform());
      def.position.Set(f.ownPose.x, f.ownPose.y);
      def.angle = f.ownPose.degrees * Mathf::Deg2Rad;
      def.type = b2_staticBody;
      f.ownBody = world_.CreateBody(&def);
    }
    Build(f);
  }

  void Build(Fixture& f) {
    Collider2D& c = *f.owner;
    if (f.fixture) {
      b2Body* host = f.fixture->GetBody();
      host->DestroyFixture(f.fixture);
      f.fixture = nullptr;
    }
    const Vector3 s3 = c.transform().lossyScale();
    f.scale = {std::fabs(s3.x), std::fabs(s3.y)};
    f.isTrigger = c.isTrigger;
    f.offset = c.offset;
    f.size = {};
    f.radius = 0;
    // Shapes sit in the host body's frame: the offset scaled, then the collider's own place on
    // the body when it hangs under a parent's Rigidbody2D.
    b2Vec2 center(c.offset.x * f.scale.x, c.offset.y * f.scale.y);
    float angle = 0;
    // On the body's own object the two frames coincide, so the scaled offset is enough and the
    // angle stays 0.
    if (f.rigidbody && &f.rigidbody->gameObject() != &c.gameObject()) {
      f.relative = Relative(f);
      const float a = f.relative.degrees * Mathf::Deg2Rad;
      // Turns the offset by the child's angle and adds its place on the body: a child at (2, 0)
      // turned 90 degrees with a scaled offset of (1, 0) ends at (2, 1).
      center = b2Vec2(f.relative.x + center.x * std::cos(a) - center.y * std::sin(a),
                      f.relative.y + center.x * std::sin(a) + center.y * std::cos(a));
      angle = a;
    }
    b2FixtureDef def;
    def.isSensor = c.isTrigger;
    // With density 1 a shape's mass is its area, triggers included. Apply uses these masses only
    // for the proportions of the inertia.
    def.density = 1;
    def.friction = 0.4f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&f);
    b2PolygonShape polygon;
    b2CircleShape circle;
    if (const auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
      f.size = box->size;
      // SetAsBox takes half sizes: width 2 at scale 3 gives 3. A zero size becomes a half size of
      // 0.001.
      polygon.SetAsBox(std::max(box->size.x * 0.5f * f.scale.x, kMinHalf),
                       std::max(box->size.y * 0.5f * f.scale.y, kMinHalf), center, angle);
      def.shape = &polygon;
    } else {
      const auto* round = dynamic_cast<const CircleCollider2D*>(&c);
      f.radius = round ? round->radius : 0.5f;
      // A Box2D circle cannot be stretched, so the larger axis scale counts: radius 0.5 at scale
      // (1, 3) gives 1.5.
      circle.m_radius = std::max(f.radius * std::max(f.scale.x, f.scale.y), kMinHalf);
      circle.m_p = center;
      def.shape = &circle;
    }
    b2Body* host = f.host();
    f.fixture = host->CreateFixture(&def);
    // CreateFixture has just recomputed the body's mass from its shapes, so the owner's mass must
    // be applied again.
    if (f.rigidbody) f.rigidbody->state()->massDirty = true;
  }

  // Trigger pairs: every collider of a moving body against what its box reaches. Two static
  // bodies never meet, which is how a body made static leaves the volumes it was in.
  void FindOverlaps() {
    // Box2D makes contacts only where a dynamic body takes part; asking directly also finds a
    // kinematic body inside a static trigger.
    struct Query : b2QueryCallback {
      World2D* world = nullptr;
      Fixture* self = nullptr;
      bool ReportFixture(b2Fixture* other) override {
        Fixture* them = FixtureOf(other);
        // Returning true tells Box2D to go on with the query; false would end it and lose the
        // remaining candidates. Colliders on one body never pair with each other.
        if (them == self || other->GetBody() == self->fixture->GetBody()) return true;
        if (!self->fixture->IsSensor() && !other->IsSensor()) return true;
        const bool otherStatic = other->GetBody()->GetType() == b2_staticBody;
        // A pair of moving bodies is found from both sides; take it from the elder.
        if (!otherStatic && them->serial < self->serial) return true;
        // The query works on bounding boxes, so the real shapes are tested here. Boxes and circles
        // have a single child, hence index 0.
        if (b2TestOverlap(self->fixture->GetShape(), 0, other->GetShape(), 0, self->fixture->GetBody()->GetTransform(),
                          other->GetBody()->GetTransform()))
          world->ledger_.Touching(self->owner, self->serial, them->owner, them->serial);
        return true;
      }
    } query;
    query.world = this;
    for (Fixture* f : fixtures_) {
      if (!f->fixture || f->fixture->GetBody()->GetType() == b2_staticBody) continue;
      query.self = f;
      world_.QueryAABB(&query, f->fixture->GetAABB(0));
    }
  }

  b2World world_;
  std::vector<BodyState*> bodies_;  // enable order
  std::vector<Fixture*> fixtures_;  // enable order
  // Parallel to bodies_ and meaningful only during FixedStep; a member so its memory is reused
  // between steps.
  std::vector<b2Vec2> savedVelocities_;
  TriggerLedger ledger_{{&DeliverTrigger2D, &CanReceive2D}};
  uint32_t nextSerial_ = 1;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

Collider2D::~Collider2D() {
  // Does nothing when OnDisable already took the collider out.
  if (fixture_) World2D::Get().RemoveCollider(*this);
}

void Collider2D::OnEnable() { World2D::Get().AddCollider(*this); }
void Collider2D::OnDisable() { World2D::Get().RemoveCollider(*this); }
// Delivers owed exits that name this collider while it still exists to be passed to the callbacks.
void Collider2D::OnDestroy() { World2D::Get().Flush(*this); }

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // In the world this is the body the fixture was last placed on; outside it the hierarchy is
  // searched afresh.
  return fixture_ ? fixture_->rigidbody : FindRigidbody2D(*this, nullptr);
}

// Answers from the ledger, so it knows only pairs that FindOverlaps reports: at least one trigger
// and at least one moving body.
bool Collider2D::IsTouching(const Collider2D& other) const { return World2D::Get().Touching(*this, other); }

Rigidbody2D::~Rigidbody2D() {
  if (state_) World2D::Get().RemoveBody(*this);
}

void Rigidbody2D::OnEnable() { World2D::Get().AddBody(*this); }
void Rigidbody2D::OnDisable() { World2D::Get().RemoveBody(*this); }

// While in the world this is Box2D's position, which follows a hand-moved Transform only at the
// next sync.
Vector2 Rigidbody2D::position() const {
  if (!state_) return {transform().position().x, transform().position().y};
  const b2Vec2 p = state_->body->GetPosition();
  return {p.x, p.y};
}

// The body's angle is not wrapped and can read 370, while the fallback gives the Transform's Euler
// angle.
float Rigidbody2D::rotation() const {
  return state_ ? state_->body->GetAngle() * Mathf::Rad2Deg : transform().eulerAngles().z;
}

void Rigidbody2D::MovePosition(const Vector2& p) {
  if (!Finite(p)) {
    Log::Error("Rigidbody2D.MovePosition on '" + gameObject().Path() + "': the position is not a number");
    return;
  }
  if (!state_) return;
  // Only noted here and carried out by the next simulated step; a second call before then replaces
  // the first. Without a body the request is dropped.
  state_->hasMoveTarget = true;
  state_->moveTarget = p;
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (!Finite(degrees)) {
    Log::Error("Rigidbody2D.MoveRotation on '" + gameObject().Path() + "': the angle is not a number");
    return;
  }
  if (!state_) return;
  state_->hasRotateTarget = true;
  state_->rotateTarget = degrees;
}

void Rigidbody2D::AddForce(const Vector2& force) {
  if (!Finite(force)) {
    Log::Error("Rigidbody2D.AddForce on '" + gameObject().Path() + "': the force is not a number");
    return;
  }
  // `true` wakes the body; Box2D discards a force given to a sleeping one. Bodies that are not
  // dynamic ignore forces.
  if (state_) state_->body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::AddTorque(float torque) {
  if (!Finite(torque)) {
    Log::Error("Rigidbody2D.AddTorque on '" + gameObject().Path() + "': the torque is not a number");
    return;
  }
  if (state_) state_->body->ApplyTorque(torque, true);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(const Vector2& point) {
  if (!Finite(point)) {
    Log::Error("Physics2D.OverlapPointAll: the point is not a number");
    return {};
  }
  return World2D::Get().AtPoint(point);
}

size_t Physics2D::colliderCount() { return World2D::Get().colliders(); }
size_t Physics2D::bodyCount() { return World2D::Get().bodies(); }

// ---------------------------------------------------------------------------------------------
// Scene data

namespace {
// The members belong to Collider2D, so their pointers are cast to the derived T that this builder
// describes.
template <typename T>
void Collider2DFields(TypeBuilder<T>& t) {
  t.field("isTrigger", static_cast<bool T::*>(&Collider2D::isTrigger));
  t.field("offset", static_cast<Vector2 T::*>(&Collider2D::offset));
}
}  // namespace

PT_ENUM(RigidbodyType2D, "RigidbodyType2D",
        {{"Dynamic", RigidbodyType2D::Dynamic},
         {"Kinematic", RigidbodyType2D::Kinematic},
         {"Static", RigidbodyType2D::Static}});

PT_COMPONENT(BoxCollider2D) {
  Collider2DFields(t);
  t.field("size", &BoxCollider2D::size);
}

PT_COMPONENT(CircleCollider2D) {
  Collider2DFields(t);
  t.field("radius", &CircleCollider2D::radius);
}

PT_COMPONENT(Rigidbody2D) {
  t.field("bodyType", &Rigidbody2D::bodyType);
  t.field("mass", &Rigidbody2D::mass);
  t.field("drag", &Rigidbody2D::drag);
  t.field("angularDrag", &Rigidbody2D::angularDrag);
  t.field("gravityScale", &Rigidbody2D::gravityScale);
  t.field("freezeRotation", &Rigidbody2D::freezeRotation);
  t.field("velocity", &Rigidbody2D::velocity);
  t.field("angularVelocity", &Rigidbody2D::angularVelocity);
}

}  // namespace pt
