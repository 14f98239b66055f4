#include "platform/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"
#include "trigger_events.h"

namespace pt {
namespace {

constexpr float kDt = 1.0f / 60;

// Writes every trigger callback as "enter Gate" / "stay Gate" / "exit Gate", into its own list or
// into one that outlives it.
class TriggerLog : public Component {
 public:
  std::vector<std::string> events;
  std::vector<std::string>* out = &events;
  void OnTriggerEnter(Collider& c) override { out->push_back("enter " + c.name()); }
  void OnTriggerStay(Collider& c) override { out->push_back("stay " + c.name()); }
  void OnTriggerExit(Collider& c) override { out->push_back("exit " + c.name()); }
  std::string Summary() const { return pt::Summary(*out); }
  size_t Count(const std::string& e) const { return static_cast<size_t>(std::count(out->begin(), out->end(), e)); }
};

// Walks its controller by `speed` units per second with a steady downward push, as the player's
// motor does while grounded.
class Walker : public Component {
 public:
  Vector3 speed;
  float fall = -2;
  void Update() override {
    if (auto* cc = GetComponent<CharacterController>()) cc->Move((speed + Vector3(0, fall, 0)) * Time::deltaTime());
  }
};

// A 100 x 100 plane at y = 0.
GameObject* AddFloor(Scene& scene) {
  GameObject* o = scene.CreateObject("Floor");
  o->transform().setLocalScale({10, 1, 10});
  o->AddComponent<MeshCollider>()->shape = MeshCollider::Shape::Plane;
  return o;
}

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Time::setFixedStep(0.02f);
    Scene::SetCurrent(&scene);
    Physics::gravity = {0, -9.81f, 0};
    Log::ClearCaptured();
  }
  void TearDown() override {
    scene.Unload();
    EXPECT_EQ(Physics::colliderCount(), 0u) << "every collider leaves the world with its scene";
    Scene::SetCurrent(nullptr);
  }

  GameObject* Floor() { return AddFloor(scene); }
  GameObject* Block(const std::string& name, const Vector3& center, const Vector3& size,
                    const Quaternion& rotation = Quaternion::identity()) {
    GameObject* o = scene.CreateObject(name);
    o->transform().SetPositionAndRotation(center, rotation);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // A standard capsule (radius 0.5, height 2, skin 0.08) resting with its feet at `feet`.
  CharacterController* Capsule(const Vector3& feet, const std::string& name = "Player") {
    GameObject* o = scene.CreateObject(name);
    o->transform().setPosition(feet + Vector3(0, 1, 0));
    return o->AddComponent<CharacterController>();
  }
  // The skin widens the shell sideways only: the feet themselves rest on the ground.
  static float Feet(const CharacterController* cc) { return cc->transform().position().y - 1; }
  static void Moves(CharacterController* cc, const Vector3& motion, int n) {
    for (int i = 0; i < n; ++i) cc->Move(motion);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(kDt);
  }

  Scene scene{"physics"};
};

// ---- The character mover ----------------------------------------------------------------------

TEST_F(PhysicsTest, WalkingIntoAWallStopsAtItAndAnAngledWalkSlidesAlongIt) {
  Floor();
  Block("Wall", {2.5f, 1, 0}, {1, 2, 20});  // face at x = 2
  CharacterController* cc = Capsule({0, 0, 0});
  scene.Awaken();

  Moves(cc, {0.1f, -0.05f, 0}, 40);
  EXPECT_NEAR(cc->transform().position().x, 2 - 0.5f - 0.08f, 0.01f) << "stops a skin's width off the face";
  EXPECT_TRUE(HasFlag(cc->Move({0.1f, -0.05f, 0}), CollisionFlags::Sides));
  EXPECT_TRUE(cc->isGrounded()) << "pressed against a wall it still stands on the floor";
  EXPECT_NEAR(Feet(cc), 0, 0.01f);

  // At 45 degrees into the face the sideways share keeps it moving along the wall.
  const float z0 = cc->transform().position().z;
  Moves(cc, {0.1f, -0.05f, 0.1f}, 20);
  EXPECT_NEAR(cc->transform().position().x, 2 - 0.58f, 0.01f);
  EXPECT_NEAR(cc->transform().position().z - z0, 2.0f, 0.05f);
}

TEST_F(PhysicsTest, SlidesAlongAWallThatIsTurnedAgainstTheWalk) {
  Floor();
  // A wall turned 45 degrees about Y; walking straight along +X meets it at a slant and is turned
  // aside along its face instead of stopping dead.
  Block("Wall", {3, 1, 0}, {0.5f, 2, 20}, Quaternion::Euler(0, 45, 0));
  CharacterController* cc = Capsule({0, 0, 0});
  scene.Awaken();
  Moves(cc, {0.05f, -0.05f, 0}, 80);
  const Vector3 p = cc->transform().position();
  EXPECT_GT(std::fabs(p.z), 0.5f) << "turned aside along the face";
  // Still clear of the face: distance from the wall's mid-plane at least half its thickness plus radius.
  const Vector3 normal = Quaternion::Euler(0, 45, 0) * Vector3::right();
  EXPECT_GE(std::fabs(Vector3::Dot(p - Vector3(3, p.y, 0), normal)), 0.25f + 0.5f - 0.001f);
}

TEST_F(PhysicsTest, FallsUnderItsOwnMovesAndBecomesGroundedOnTheFloor) {
  Floor();
  CharacterController* cc = Capsule({0, 3, 0});
  cc->gameObject().AddComponent<Walker>()->fall = -3;
  scene.Awaken();

  Frames(10);
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_NEAR(cc->velocity().y, -3, 1e-3f) << "velocity is the displacement over the frame time";
  Frames(80);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Below));
  EXPECT_NEAR(Feet(cc), 0, 0.01f) << "rests on the floor itself, not a skin above it";
  EXPECT_NEAR(cc->velocity().y, 0, 1e-3f) << "standing still once it landed";

  // A move with nothing downward does not touch the ground, so it is not grounded.
  cc->Move({0.1f, 0, 0});
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(PhysicsTest, StepsUpALedgeNoHigherThanTheStepOffset) {
  struct Case {
    float ledge;
    float perFrame;  // walking distance per move
    bool climbs;
  };
  const Case cases[] = {
      {0.15f, 0.1f, true}, {0.25f, 0.1f, true},  {0.28f, 0.03f, true}, {0.25f, 0.02f, true},
      {0.35f, 0.1f, false}, {0.45f, 0.1f, false}, {0.8f, 0.05f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ledge " + std::to_string(c.ledge) + " at " + std::to_string(c.perFrame) + " per move");
    Scene s("steps");
    Scene::SetCurrent(&s);
    AddFloor(s);
    GameObject* ledge = s.CreateObject("Ledge");
    ledge->transform().setPosition({4, c.ledge / 2, 0});
    ledge->AddComponent<BoxCollider>()->size = {4, c.ledge, 4};  // near face at x = 2
    GameObject* o = s.CreateObject("Player");
    o->transform().setPosition({0, 1.08f, 0});
    auto* cc = o->AddComponent<CharacterController>();
    s.Awaken();
    cc->Move({0, -0.1f, 0});  // settle: stepping needs ground under the feet
    for (int i = 0; i < static_cast<int>(3.5f / c.perFrame); ++i) cc->Move({c.perFrame, -0.15f, 0});
    const Vector3 p = cc->transform().position();
    if (c.climbs) {
      EXPECT_GT(p.x, 3.0f);
      EXPECT_NEAR(Feet(cc), c.ledge, 0.01f);
      EXPECT_TRUE(cc->isGrounded());
    } else {
      EXPECT_LT(p.x, 2 - 0.4f) << "held at the ledge";
      EXPECT_NEAR(Feet(cc), 0, 0.01f);
    }
    s.Unload();
  }
  Scene::SetCurrent(&scene);
}

TEST_F(PhysicsTest, ASlopeSteeperThanTheLimitBlocksAndAGentlerOneIsClimbed) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c : {Case{20, true}, Case{40, true}, Case{50, false}, Case{65, false}}) {
    SCOPED_TRACE("slope " + std::to_string(c.degrees));
    Scene s("slope");
    Scene::SetCurrent(&s);
    AddFloor(s);
    // A ramp whose top face rises along +X from the floor at x = 2.
    Quaternion tilt = Quaternion::Euler(0, 0, c.degrees);
    if ((tilt * Vector3::right()).y < 0) tilt = Quaternion::Euler(0, 0, -c.degrees);
    const Vector3 along = tilt * Vector3::right(), up = tilt * Vector3::up();
    ASSERT_NEAR(up.y, std::cos(c.degrees * Mathf::Deg2Rad), 1e-4f);
    GameObject* ramp = s.CreateObject("Ramp");
    ramp->transform().SetPositionAndRotation(Vector3(2, 0, 0) + along * 5 - up * 0.5f, tilt);
    ramp->AddComponent<BoxCollider>()->size = {10, 1, 6};
    GameObject* o = s.CreateObject("Player");
    o->transform().setPosition({0, 1.08f, 0});
    auto* cc = o->AddComponent<CharacterController>();
    cc->slopeLimit = 45;
    s.Awaken();
    cc->Move({0, -0.1f, 0});
    for (int i = 0; i < 60; ++i) cc->Move({0.1f, -0.15f, 0});
    if (c.climbs) {
      EXPECT_GT(Feet(cc), 1.0f) << "walked up the ramp";
      EXPECT_TRUE(cc->isGrounded());
    } else {
      EXPECT_LT(cc->transform().position().x, 2.0f);
      EXPECT_LT(Feet(cc), 0.2f) << "held at the foot of the ramp";
    }
    s.Unload();
  }
  Scene::SetCurrent(&scene);
}

TEST_F(PhysicsTest, ACeilingStopsTheRiseAndReportsAbove) {
  Floor();
  Block("Ceiling", {0, 3, 0}, {4, 1, 4});  // underside at y = 2.5
  CharacterController* cc = Capsule({0, 0, 0});
  scene.Awaken();
  const CollisionFlags f = cc->Move({0, 1, 0});
  EXPECT_TRUE(HasFlag(f, CollisionFlags::Above));
  EXPECT_FALSE(HasFlag(f, CollisionFlags::Below));
  EXPECT_NEAR(cc->transform().position().y + 1, 2.5f, 0.01f) << "the head right under it";

  // The measured rise of a frame-driven jump ends at the ceiling.
  auto* w = cc->gameObject().AddComponent<Walker>();
  w->fall = 5;
  Frames(3);
  EXPECT_NEAR(cc->velocity().y, 0, 1e-3f);
  EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Above));
}

TEST_F(PhysicsTest, MoversBlockEachOther) {
  Floor();
  CharacterController* a = Capsule({0, 0, 0}, "A");
  CharacterController* b = Capsule({3, 0, 0}, "B");
  scene.Awaken();
  Moves(a, {0.1f, -0.05f, 0}, 40);
  EXPECT_LT(a->transform().position().x, 3 - 1.0f) << "stopped short of the other capsule";
  EXPECT_NEAR(b->transform().position().x, 3, 1e-5f) << "the other one is not pushed";
}

// Held back by another mover's side, a mover cannot climb it; sliding round it onto a ledge it
// still steps up, once the ledge is within reach.
TEST_F(PhysicsTest, AMoverHeldBackByAnotherStillStepsOntoALedgeBesideIt) {
  struct Case {
    float ledge;  // 0: none
    bool climbs;
  };
  const Case cases[] = {{0, false}, {0.2f, true}, {0.45f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ledge " + std::to_string(c.ledge));
    Scene s("crowd");
    Scene::SetCurrent(&s);
    AddFloor(s);
    if (c.ledge > 0) {
      GameObject* ledge = s.CreateObject("Ledge");
      ledge->transform().setPosition({5, c.ledge / 2, 0});
      ledge->AddComponent<BoxCollider>()->size = {4, c.ledge, 8};  // near face at x = 3
    }
    GameObject* other = s.CreateObject("Other");
    other->transform().setPosition({1.5f, 1, 0.3f});
    other->AddComponent<CharacterController>();
    GameObject* o = s.CreateObject("Player");
    o->transform().setPosition({0, 1.002f, 0});
    auto* cc = o->AddComponent<CharacterController>();
    s.Awaken();
    cc->Move({0, -0.1f, 0});
    for (int i = 0; i < 150; ++i) cc->Move({0.04f, -0.15f, 0});
    const Vector3 p = cc->transform().position();
    EXPECT_LT(std::fabs(p.z), 3.0f) << "went round the other mover";
    if (c.climbs) {
      EXPECT_GT(p.x, 3.5f);
      EXPECT_NEAR(Feet(cc), c.ledge, 0.01f);
    } else {
      EXPECT_NEAR(Feet(cc), 0, 0.01f) << "never climbed the other mover or the ledge";
    }
    EXPECT_NEAR(other->transform().position().x, 1.5f, 1e-5f) << "the other one is not pushed";
    s.Unload();
  }
  Scene::SetCurrent(&scene);
}

TEST_F(PhysicsTest, TeleportingAndResizingAreFollowed) {
  Floor();
  CharacterController* cc = Capsule({0, 0, 0});
  GameObject* wall = Block("Wall", {5, 1, 0}, {1, 2, 4});
  scene.Awaken();
  wall->transform().setPosition({1.5f, 1, 0});  // face now at x = 1
  Frames(1);
  Moves(cc, {0.1f, -0.05f, 0}, 20);
  EXPECT_NEAR(cc->transform().position().x, 1 - 0.58f, 0.01f);

  cc->transform().setPosition({-5, 1.0f, 0});  // a teleport of the mover itself
  cc->Move({0, -0.05f, 0});
  EXPECT_NEAR(cc->transform().position().x, -5, 1e-5f);
  EXPECT_TRUE(cc->isGrounded());

  wall->GetComponent<BoxCollider>()->size = {1, 2, 4};
  wall->transform().setLocalScale({3, 1, 1});  // face now at x = 0
  Physics::SyncTransforms();
  cc->transform().setPosition({-2, 1.0f, 0});
  Moves(cc, {0.1f, -0.05f, 0}, 30);
  EXPECT_NEAR(cc->transform().position().x, 0 - 0.58f, 0.01f);
}

TEST_F(PhysicsTest, BadMovesAndShapesAreRefusedWithAnErrorLine) {
  Floor();
  CharacterController* cc = Capsule({0, 0, 0});
  GameObject* bad = Block("Bad", {3, 0, 0}, {-1, 1, 1});
  scene.Awaken();
  EXPECT_EQ(bad->GetComponent<BoxCollider>()->body(), nullptr);
  const Vector3 before = cc->transform().position();
  EXPECT_EQ(cc->Move({NAN, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc->transform().position().x, before.x);
  cc->setEnabled(false);
  EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc->transform().position().x, before.x);

  // A bad size given at run time keeps the shape it had, and is reported once.
  GameObject* wall = Block("Wall", {0, 1, 5}, {2, 2, 2});
  Physics::SyncTransforms();  // takes the size set just after it joined
  wall->GetComponent<BoxCollider>()->size = {2, NAN, 2};
  Frames(5);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 4, 1e-3f);
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error;
  EXPECT_EQ(errors, 4);
}

TEST_F(PhysicsTest, TheClosedFormPathsAgreeWithBullet) {
  // Boxes turned about Y, spheres and upright capsules take closed-form paths; Bullet's narrow
  // phase is the reference. The same moves and rays through both must end in the same places.
  Floor();
  struct Obstacle {
    Vector3 center;
    GameObject* object;
  };
  std::vector<Obstacle> obstacles;
  obstacles.push_back({{6, 0.75f, 0}, Block("Box", {6, 0.75f, 0}, {2, 1.5f, 3}, Quaternion::Euler(0, 30, 0))});
  GameObject* ball = scene.CreateObject("Ball");
  ball->transform().setPosition({0, 1, 6});
  ball->AddComponent<SphereCollider>()->radius = 0.8f;
  obstacles.push_back({{0, 1, 6}, ball});
  GameObject* post = scene.CreateObject("Post");
  post->transform().SetPositionAndRotation({-6, 1.25f, 0}, Quaternion::Euler(0, 45, 0));
  auto* cap = post->AddComponent<CapsuleCollider>();
  cap->radius = 0.4f;
  cap->height = 2.5f;
  obstacles.push_back({{-6, 1.25f, 0}, post});
  CharacterController* other = Capsule({0, 0, -6}, "Other");
  obstacles.push_back({{0, 1.08f, -6}, &other->gameObject()});
  CharacterController* cc = Capsule({0, 0, 0});
  scene.Awaken();

  auto runMoves = [&](bool bullet) {
    Physics::UseBulletNarrowPhase(bullet);
    std::vector<Vector3> ends;
    for (const Obstacle& o : obstacles)
      for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785f + 0.3f;
        const Vector3 away{std::cos(a) * 3, 0, std::sin(a) * 3};
        cc->transform().setPosition(Vector3(o.center.x, 1.1f, o.center.z) + away);
        const Vector3 side{-away.z * 0.3f, 0, away.x * 0.3f};  // aimed a little off the middle
        cc->Move(-away * 1.3f + side + Vector3(0, -0.05f, 0));
        ends.push_back(cc->transform().position());
      }
    return ends;
  };
  auto runRays = [&](bool bullet) {
    Physics::UseBulletNarrowPhase(bullet);
    std::vector<RaycastHit> hits;
    cc->transform().setPosition({0, 50, 0});
    Physics::SyncTransforms();
    for (const Obstacle& o : obstacles)
      for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * 0.5236f + 0.1f, e = static_cast<float>(k % 3) * 0.3f;
        const Vector3 dir{std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)};
        RaycastHit hit;
        Physics::Raycast(o.center + dir * 5 + Vector3(0, 0.2f, 0), -dir, hit, 10);
        hits.push_back(hit);
      }
    return hits;
  };
  const std::vector<Vector3> fast = runMoves(false), reference = runMoves(true);
  const std::vector<RaycastHit> fastRays = runRays(false), referenceRays = runRays(true);
  Physics::UseBulletNarrowPhase(false);
  ASSERT_EQ(fast.size(), reference.size());
  for (size_t i = 0; i < fast.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    // Bullet rounds a box's corners by its 0.02 margin; sliding round one ends a few cm apart.
    EXPECT_LT(Vector3::Distance(fast[i], reference[i]), 0.05f);
  }
  for (size_t i = 0; i < fastRays.size(); ++i) {
    SCOPED_TRACE("ray " + std::to_string(i));
    ASSERT_EQ(fastRays[i].collider, referenceRays[i].collider);
    if (!fastRays[i].collider) continue;
    EXPECT_NEAR(fastRays[i].distance, referenceRays[i].distance, 0.01f);
    EXPECT_GT(Vector3::Dot(fastRays[i].normal, referenceRays[i].normal), 0.98f);
  }
}

TEST_F(PhysicsTest, StandingCylindersPassedCloseByMeetTheMoverAsBulletAlone) {
  // A mover passing a standing cylinder that it provably cannot touch skips Bullet's cast; that
  // must never change where it ends. In the air, with nothing else near, the cylinder is the only
  // thing met, through Bullet either way, so the two runs must agree to the bit: past it at gaps
  // from a hair inside to clearly clear, across its side and over its top, also leaning by a
  // fraction of a degree.
  struct Case {
    const char* what;
    Quaternion turn;
    Vector3 from, motion;
  };
  // Trunk: radius 0.25, from y 0 to 2, at the origin; the mover's shell is 0.58 wide and 2 tall.
  const float side = 0.25f + 0.58f, top = 2 + 1.08f;
  std::vector<Case> cases;
  for (float gap : {-0.01f, -0.001f, 0.0f, 0.0005f, 0.001f, 0.0014f, 0.0016f, 0.002f, 0.003f, 0.01f}) {
    cases.push_back({"alongside", Quaternion::identity(), {-1, 1.5f, side + gap}, {2, 0, 0}});
    cases.push_back({"leaning", Quaternion::Euler(0.05f, 30, 0), {-1, 1.5f, side + gap}, {2, 0, 0}});
    cases.push_back({"over the top", Quaternion::identity(), {-1.5f, top + gap, 0.1f}, {3, 0, 0}});
    cases.push_back({"down onto it", Quaternion::identity(), {0.3f, top + 0.3f, 0.2f}, {0, -0.3f - gap, 0}});
  }
  GameObject* trunk = scene.CreateObject("Trunk");
  trunk->transform().setLocalScale({0.5f, 1, 0.5f});
  trunk->AddComponent<MeshCollider>()->shape = MeshCollider::Shape::Cylinder;
  CharacterController* cc = Capsule({0, 20, 0});
  scene.Awaken();
  auto run = [&](const Case& c, bool bullet) {
    Physics::UseBulletNarrowPhase(bullet);
    trunk->transform().SetPositionAndRotation({0, 1, 0}, c.turn);
    cc->transform().setPosition(c.from);
    Physics::SyncTransforms();
    for (int i = 0; i < 8; ++i) cc->Move(c.motion / 8);
    return cc->transform().position();
  };
  int stopped = 0, passed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(c.from.x) + ", " + std::to_string(c.from.y) +
                 ", " + std::to_string(c.from.z));
    const Vector3 fast = run(c, false), reference = run(c, true);
    EXPECT_EQ(fast.x, reference.x);
    EXPECT_EQ(fast.y, reference.y);
    EXPECT_EQ(fast.z, reference.z);
    (Vector3::Distance(fast, c.from + c.motion) > 1e-4f ? stopped : passed) += 1;
  }
  Physics::UseBulletNarrowPhase(false);
  EXPECT_GT(stopped, 0) << "some of the passes meet the cylinder";
  EXPECT_GT(passed, 0) << "and some pass it by";
}

// ---- Trigger volumes --------------------------------------------------------------------------

class PhysicsTriggerTest : public PhysicsTest {
 protected:
  // A 2 x 3 x 2 trigger box centred at x = 3 (spans x 2..4) and a capsule walking +X through it.
  void Build(float speed = 3) {
    Floor();
    gate = Block("Gate", {3, 1.5f, 0}, {2, 3, 2});
    gate->GetComponent<BoxCollider>()->isTrigger = true;
    gateLog = gate->AddComponent<TriggerLog>();
    player = Capsule({0, 0, 0});
    playerLog = player->gameObject().AddComponent<TriggerLog>();
    player->gameObject().AddComponent<Walker>()->speed = {speed, 0, 0};
    scene.Awaken();
  }
  GameObject* gate = nullptr;
  TriggerLog* gateLog = nullptr;
  CharacterController* player = nullptr;
  TriggerLog* playerLog = nullptr;
};

TEST_F(PhysicsTriggerTest, WalkingThroughGivesEnterStaysExitOnBothObjects) {
  Build();
  auto* second = player->gameObject().AddComponent<TriggerLog>();  // every component hears it
  Frames(150);
  ASSERT_GT(player->transform().position().x, 5.0f) << "walked right through";
  // The capsule (radius 0.58 with its skin) overlaps the box from x 1.42 to 4.58: about 1.05 s,
  // so some 52 steps of 0.02 s, all but the first a stay.
  ASSERT_GE(playerLog->events.size(), 3u);
  EXPECT_EQ(playerLog->events.front(), "enter Gate");
  EXPECT_EQ(playerLog->events.back(), "exit Gate");
  EXPECT_EQ(playerLog->Count("enter Gate"), 1u);
  EXPECT_EQ(playerLog->Count("exit Gate"), 1u);
  EXPECT_NEAR(static_cast<float>(playerLog->Count("stay Gate")), 51, 3) << playerLog->Summary();
  EXPECT_EQ(second->events, playerLog->events);
  std::vector<std::string> mirrored;
  for (const std::string& e : playerLog->events) mirrored.push_back(e.substr(0, e.find(' ')) + " Player");
  EXPECT_EQ(gateLog->events, mirrored) << "the trigger's side hears the same, naming the player";
}

// An object whose components all ignore stays is passed over for them; one that gains a
// listener while standing in the volume hears the rest of the stays and the exit.
TEST_F(PhysicsTriggerTest, AListenerAddedInsideTheVolumeHearsItsStays) {
  Floor();
  gate = Block("Gate", {0, 1.5f, 0}, {4, 3, 4});
  gate->GetComponent<BoxCollider>()->isTrigger = true;
  player = Capsule({0, 0, 0});
  scene.Awaken();
  Frames(30);  // stays nobody takes
  auto* late = player->gameObject().AddComponent<TriggerLog>();
  gateLog = gate->AddComponent<TriggerLog>();
  Frames(6);
  player->transform().setPosition({10, 0, 0});
  Frames(3);
  EXPECT_EQ(late->Summary(), "stay Gate x5, exit Gate");
  EXPECT_EQ(gateLog->Summary(), "stay Player x5, exit Player");
}

TEST_F(PhysicsTriggerTest, StaticCollidersDoNotTriggerButKinematicBodiesDo) {
  Floor();
  gate = Block("Gate", {0, 1, 0}, {2, 2, 2});
  gate->GetComponent<BoxCollider>()->isTrigger = true;
  gateLog = gate->AddComponent<TriggerLog>();
  Block("Rock", {0.5f, 1, 0}, {1, 1, 1});  // static, inside the volume: never reported
  GameObject* agent = scene.CreateObject("Agent");
  agent->transform().setPosition({5, 0.5f, 0});
  agent->AddComponent<CapsuleCollider>();
  agent->AddComponent<Rigidbody>()->isKinematic = true;
  scene.Awaken();
  Frames(3);
  EXPECT_TRUE(gateLog->events.empty()) << gateLog->Summary();
  agent->transform().setPosition({0, 0.5f, 0});  // a navigation agent moves its transform
  Frames(3);
  agent->transform().setPosition({5, 0.5f, 0});
  Frames(3);
  EXPECT_EQ(gateLog->Summary(), "enter Agent, stay Agent x2, exit Agent");
}

// The broadphase files scenery, movers and trigger volumes apart: what changes kind while it
// lives must still be met as what it has become.
TEST_F(PhysicsTriggerTest, ACollidersNewKindIsMetAsSuchAfterItChanges) {
  Build();
  gate->GetComponent<BoxCollider>()->isTrigger = false;  // a wall for now: the walk stops at it
  Frames(60);
  EXPECT_LT(player->transform().position().x, 2.0f);
  EXPECT_TRUE(gateLog->events.empty()) << gateLog->Summary();
  gate->GetComponent<BoxCollider>()->isTrigger = true;  // a doorway again: walked through, reported
  Frames(150);
  EXPECT_GT(player->transform().position().x, 5.0f);
  EXPECT_EQ(gateLog->Count("enter Player"), 1u) << gateLog->Summary();
  EXPECT_EQ(gateLog->Count("exit Player"), 1u) << gateLog->Summary();
  // A still box that gains a kinematic body moves with its transform and reaches the volume.
  GameObject* crate = Block("Crate", {8, 0.5f, 0}, {1, 1, 1});
  Frames(2);
  crate->AddComponent<Rigidbody>()->isKinematic = true;
  Frames(2);
  crate->transform().setPosition({3, 1, 0});
  Frames(3);
  EXPECT_EQ(gateLog->Count("enter Crate"), 1u) << gateLog->Summary();
}

TEST_F(PhysicsTriggerTest, LeavingWhileInsideStillDeliversTheExit) {
  enum class How { DisableController, HideObject, DestroyObject, DestroyTrigger, DisableTrigger };
  for (How how : {How::DisableController, How::HideObject, How::DestroyObject, How::DestroyTrigger,
                  How::DisableTrigger}) {
    SCOPED_TRACE(static_cast<int>(how));
    Scene s("leave");
    Scene::SetCurrent(&s);
    GameObject* g = s.CreateObject("Gate");
    g->transform().setPosition({0, 1, 0});
    auto* box = g->AddComponent<BoxCollider>();
    box->size = {3, 3, 3};
    box->isTrigger = true;
    std::vector<std::string> gateHeard, playerHeard;  // outlive the objects
    g->AddComponent<TriggerLog>()->out = &gateHeard;
    GameObject* p = s.CreateObject("Player");
    p->transform().setPosition({0, 1.08f, 0});
    auto* cc = p->AddComponent<CharacterController>();
    p->AddComponent<TriggerLog>()->out = &playerHeard;
    s.Awaken();
    for (int i = 0; i < 3; ++i) s.Frame(kDt);
    ASSERT_EQ(gateHeard.front(), "enter Player");
    ASSERT_EQ(playerHeard.front(), "enter Gate");
    gateHeard.clear();
    playerHeard.clear();

    switch (how) {
      case How::DisableController: cc->setEnabled(false); break;
      case How::HideObject: p->SetActive(false); break;
      case How::DestroyObject: s.DestroyImmediate(p); break;
      case How::DestroyTrigger: s.DestroyImmediate(g); break;
      case How::DisableTrigger: box->setEnabled(false); break;
    }
    for (int i = 0; i < 3; ++i) s.Frame(kDt);
    const bool playerGone = how == How::HideObject || how == How::DestroyObject;
    const bool gateGone = how == How::DestroyTrigger;
    EXPECT_EQ(Summary(gateHeard), gateGone ? "" : "exit Player");
    EXPECT_EQ(Summary(playerHeard), playerGone ? "" : "exit Gate");
    s.Unload();
  }
  Scene::SetCurrent(&scene);
}

TEST_F(PhysicsTriggerTest, CallbacksMayDestroyWhatTheyTouch) {
  // Picking up a coin: the coin removes itself the moment it is entered.
  class Coin : public Component {
   public:
    bool now = false;
    void OnTriggerEnter(Collider&) override {
      if (now)
        gameObject().scene().DestroyImmediate(&gameObject());
      else
        gameObject().scene().Destroy(&gameObject());
    }
  };
  for (bool now : {false, true}) {
    SCOPED_TRACE(now ? "at once" : "at the end of the frame");
    scene.Unload();
    Build();
    gate->AddComponent<Coin>()->now = now;
    const ObjectRef coin = gate->Ref();
    Frames(150);
    EXPECT_FALSE(coin) << "picked up";
    if (!now) {
      EXPECT_EQ(playerLog->Summary(), "enter Gate, exit Gate");
    } else {
      // Gone in the middle of telling the two sides: the player hears both ends or neither.
      EXPECT_EQ(playerLog->Count("enter Gate"), playerLog->Count("exit Gate")) << playerLog->Summary();
      EXPECT_EQ(playerLog->Count("stay Gate"), 0u);
    }
  }
}

// ---- Queries ------------------------------------------------------------------------------------

TEST_F(PhysicsTest, RaysHitTheNearestColliderOfEachPrimitiveShape) {
  struct Case {
    MeshCollider::Shape shape;
    Vector3 scale;
    float top;  // height of the top surface above the object's origin
  };
  const Case cases[] = {
      {MeshCollider::Shape::Box, {1, 1, 1}, 0.5f},       {MeshCollider::Shape::Box, {2, 3, 2}, 1.5f},
      {MeshCollider::Shape::Sphere, {1, 1, 1}, 0.5f},    {MeshCollider::Shape::Sphere, {2, 2, 2}, 1.0f},
      {MeshCollider::Shape::Capsule, {1, 1, 1}, 1.0f},   {MeshCollider::Shape::Cylinder, {1, 0.5f, 1}, 0.5f},
      {MeshCollider::Shape::Cone, {1, 1, 1}, 0.5f},      {MeshCollider::Shape::Plane, {1, 1, 1}, 0.0f},
  };
  float x = 0;
  for (const Case& c : cases) {
    GameObject* o = scene.CreateObject("Shape");
    o->transform().setPosition({x, 0, 0});
    o->transform().setLocalScale(c.scale);
    o->AddComponent<MeshCollider>()->shape = c.shape;
    x += 30;
  }
  scene.Awaken();
  x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({x, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, c.top, 2e-3f);
    EXPECT_NEAR(hit.distance, 10 - c.top, 2e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    EXPECT_EQ(hit.collider->name(), "Shape");
    x += 30;
  }
}

// Distance at which a ray enters a turned box, worked out with the engine's own rotation maths.
float EnterDistance(const Vector3& origin, const Vector3& dir, const Vector3& center, const Quaternion& rot,
                    const Vector3& half) {
  const Quaternion inv = Quaternion::Inverse(rot);
  const Vector3 o = inv * (origin - center), d = inv * dir;
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, hh[3] = {half.x, half.y, half.z};
  float enter = -INFINITY, leave = INFINITY;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dd[i]) < 1e-9f) {
      if (std::fabs(oo[i]) > hh[i]) return INFINITY;
      continue;
    }
    const float a = (-hh[i] - oo[i]) / dd[i], b = (hh[i] - oo[i]) / dd[i];
    enter = std::max(enter, std::min(a, b));
    leave = std::min(leave, std::max(a, b));
  }
  return enter <= leave ? enter : INFINITY;
}

// Cells far apart share the broadphase's buckets, and a query wider than its cells walks every
// body: neither may find the wrong thing or miss the right one.
TEST_F(PhysicsTest, FarApartBodiesAndLongRaysAreFoundExactly) {
  struct Case {
    const char* name;
    Vector3 a, b;  // two crates; the queries are about the first
  };
  const Case cases[] = {
      {"a bucket's width apart (movers' grid)", {1, 0.5f, 1}, {129, 0.5f, 1}},
      {"a bucket's width apart (scenery grid)", {1, 0.5f, 1}, {257, 0.5f, 257}},
      {"far out on both sides", {-5000, 0.5f, 3000}, {5000, 0.5f, -3000}},
  };
  scene.Awaken();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* a = Block("A", c.a, {1, 1, 1});
    GameObject* b = Block("B", c.b, {1, 1, 1});
    GameObject* walker = scene.CreateObject("Walker");  // a mover sharing the first crate's cell
    walker->transform().setPosition(c.b + Vector3(0, 0, 3));
    walker->AddComponent<CharacterController>();
    const std::vector<Collider*> near = Physics::OverlapSphere(c.a, 0.8f, true);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(&near[0]->gameObject(), a);
    // From beyond the first crate, straight through it towards the second: the first is hit.
    const Vector3 from = c.a + (c.a - c.b).normalized() * 20;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(from, (c.b - from).normalized(), hit, 1e5f));
    EXPECT_EQ(&hit.collider->gameObject(), a);
    ASSERT_TRUE(Physics::Raycast(c.b + (c.b - c.a).normalized() * 20, (c.a - c.b).normalized(), hit, 1e5f));
    EXPECT_EQ(&hit.collider->gameObject(), b);
    scene.Destroy(a);
    scene.Destroy(b);
    scene.Destroy(walker);
    Frames(1);
  }
}

TEST_F(PhysicsTest, RaysSeeRotationsAndCanSkipTriggers) {
  // A long bar turned 30 degrees about Y: which way it turns decides where the ray meets it.
  const Quaternion turn = Quaternion::Euler(0, 30, 0);
  Block("Bar", {0, 0, 0}, {6, 1, 1}, turn);
  GameObject* fog = Block("Fog", {-8, 0, 0.8f}, {1, 1, 1});
  fog->GetComponent<BoxCollider>()->isTrigger = true;
  scene.Awaken();
  const Vector3 from{-10, 0, 0.8f};
  const float expected = EnterDistance(from, Vector3::right(), {}, turn, {3, 0.5f, 0.5f});
  ASSERT_GT(std::fabs(expected - EnterDistance(from, Vector3::right(), {}, Quaternion::Euler(0, -30, 0),
                                               {3, 0.5f, 0.5f})),
            0.5f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(from, Vector3::right(), hit));
  EXPECT_EQ(hit.collider->name(), "Fog");
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast(from, Vector3::right(), hit, INFINITY, false));
  EXPECT_EQ(hit.collider->name(), "Bar");
  EXPECT_NEAR(hit.distance, expected, 1e-3f);
  EXPECT_FALSE(Physics::Raycast(from, Vector3::right(), 1.4f)) << "the fog is 1.5 away";
  EXPECT_FALSE(Physics::Raycast(from, Vector3::zero(), 100));

  const std::vector<Collider*> near = Physics::OverlapSphere({-7.2f, 0, 0.8f}, 0.5f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->name(), "Fog");
  EXPECT_TRUE(Physics::OverlapSphere({-7.2f, 0, 0.8f}, 0.5f, false).empty());
}

TEST_F(PhysicsTest, CollidersUnderABodyBelongToItWhileItIsOnAndUnderIt) {
  GameObject* cart = scene.CreateObject("Cart");
  Rigidbody* rb = cart->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  GameObject* seat = scene.CreateObject("Seat", &cart->transform());
  GameObject* wheel = scene.CreateObject("Wheel", &seat->transform());
  auto* seatBox = seat->AddComponent<BoxCollider>();
  auto* wheelBall = wheel->AddComponent<SphereCollider>();
  auto* kerb = Block("Kerb", {5, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>();
  scene.Awaken();
  EXPECT_EQ(seatBox->attachedRigidbody(), rb);
  EXPECT_EQ(wheelBall->attachedRigidbody(), rb) << "a grandchild rides along too";
  EXPECT_EQ(kerb->attachedRigidbody(), nullptr);

  rb->setEnabled(false);
  EXPECT_EQ(seatBox->attachedRigidbody(), nullptr);
  EXPECT_EQ(wheelBall->attachedRigidbody(), nullptr);
  rb->setEnabled(true);
  EXPECT_EQ(wheelBall->attachedRigidbody(), rb);

  // Moved out from under the body, the wheel still counts as its part until the body changes;
  // then it is let go like the rest.
  wheel->transform().SetParent(nullptr);
  rb->setEnabled(false);
  EXPECT_EQ(wheelBall->attachedRigidbody(), nullptr);
  EXPECT_EQ(seatBox->attachedRigidbody(), nullptr);
  rb->setEnabled(true);
  EXPECT_EQ(seatBox->attachedRigidbody(), rb);
  EXPECT_EQ(wheelBall->attachedRigidbody(), nullptr) << "no longer under the cart";
}

TEST_F(PhysicsTest, ABodyThatIsNotKinematicFallsAndLands) {
  Floor();
  GameObject* ball = scene.CreateObject("Ball");
  ball->transform().setPosition({0, 5, 0});
  ball->AddComponent<SphereCollider>();
  auto* rb = ball->AddComponent<Rigidbody>();
  scene.Awaken();
  Frames(30);  // half a second: about 1.2 units of fall
  EXPECT_NEAR(ball->transform().position().y, 5 - 0.5f * 9.81f * 0.25f, 0.15f);
  Frames(120);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.01f) << "resting on the floor";
  EXPECT_NEAR(rb->velocity.y, 0, 0.2f);
}

}  // namespace
}  // namespace pt
