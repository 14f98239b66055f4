/*
 * Plays small 2D scenes one physics step per frame and checks trigger events, body motion and the
 * traffic between bodies and transforms in both directions. Objects are built first, then the
 * scene is awakened, then Steps advances it. TriggerLog2D components turn callbacks into strings,
 * and the fixture keeps pointers to the logs of the zone and arrow made last. After each test the
 * scene is unloaded and the physics world must be empty.
 */
#include "platform/physics2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"
#include "trigger_events.h"

namespace pt {
namespace {

constexpr float kStep = 0.02f;

// Keeps the callbacks as text in the order they arrive, such as "enter Arrow", so a whole run can
// be compared with one string. The name is that of the other collider, not of the object carrying
// the log.
class TriggerLog2D : public Component {
 public:
  std::vector<std::string> events;
  void OnTriggerEnter2D(Collider2D& c) override { events.push_back("enter " + c.name()); }
  void OnTriggerStay2D(Collider2D& c) override { events.push_back("stay " + c.name()); }
  void OnTriggerExit2D(Collider2D& c) override { events.push_back("exit " + c.name()); }
  size_t Count(const std::string& e) const { return static_cast<size_t>(std::count(events.begin(), events.end(), e)); }
  // The pt:: is needed because this member hides the free function of the same name. Repeats come
  // out shortened, as in "stay Arrow x5".
  std::string Summary() const { return pt::Summary(events); }
};

class Physics2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    // The same length as the frames in Steps, so that step counts in the tests translate directly
    // into time.
    Time::setFixedStep(kStep);
    Scene::SetCurrent(&scene);
    // Gravity is static and outlives a test, so it is set again before each one.
    Physics2D::gravity = {0, -9.81f};
    Log::ClearCaptured();
  }
  void TearDown() override {
    scene.Unload();
    // Checked after the unload, so every test also proves that its colliders and bodies leave the
    // world with the scene.
    EXPECT_EQ(Physics2D::colliderCount(), 0u);
    EXPECT_EQ(Physics2D::bodyCount(), 0u) << "the world is empty once its scene is gone";
    Scene::SetCurrent(nullptr);
  }
  // Frames of exactly one physics step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(kStep);
  }

  // A dance lane's hit zone: a static 2x2 trigger at the origin.
  GameObject* Zone() {
    GameObject* o = scene.CreateObject("Zone");
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = {2, 2};
    box->isTrigger = true;
    zoneLog = o->AddComponent<TriggerLog2D>();
    return o;
  }
  // An arrow scrolling up at `speed` from y = -5, moved by its body alone.
  Rigidbody2D* Arrow(float speed, RigidbodyType2D type = RigidbodyType2D::Kinematic) {
    GameObject* o = scene.CreateObject("Arrow");
    o->transform().setPosition({0, -5, 0});
    o->AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
    o->GetComponent<BoxCollider2D>()->isTrigger = true;
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bodyType = type;
    // Without this a dynamic arrow would fall as well as scroll; the velocity alone is meant to
    // move it.
    rb->gravityScale = 0;
    rb->velocity = {0, speed};
    arrowLog = o->AddComponent<TriggerLog2D>();
    return rb;
  }

  Scene scene{"physics2d"};
  // Set by Zone and Arrow and overwritten by the next call. They point into the scene, so they are
  // good until it is unloaded.
  TriggerLog2D* zoneLog = nullptr;
  TriggerLog2D* arrowLog = nullptr;
};

TEST_F(Physics2DTest, AnArrowPassingTheHitZoneEntersStaysAndExits) {
  Zone();
  Rigidbody2D* arrow = Arrow(5);
  scene.Awaken();
  // Three seconds take the arrow from -5 to 10, right through the zone. It overlaps for about 0.5
  // seconds, or 25 steps: one brings the enter, which leaves about 24 stays.
  Steps(150);
  EXPECT_NEAR(arrow->transform().position().y, -5 + 5 * 150 * kStep, 1e-3f) << "the body moved its transform";
  // An ASSERT, because front and back on an empty vector are undefined.
  ASSERT_GE(zoneLog->events.size(), 3u);
  EXPECT_EQ(zoneLog->events.front(), "enter Arrow");
  EXPECT_EQ(zoneLog->events.back(), "exit Arrow");
  EXPECT_EQ(zoneLog->Count("enter Arrow"), 1u);
  EXPECT_EQ(zoneLog->Count("exit Arrow"), 1u);
  // Overlapping while its centre is within 1.25 of the zone's: 2.5 units at 5 per second.
  EXPECT_NEAR(static_cast<float>(zoneLog->Count("stay Arrow")), 24, 1.5f) << zoneLog->Summary();
  // Both sides must hear the same story in the same order, so the arrow's log has to equal the
  // zone's with the names swapped: "enter Arrow" becomes "enter Zone".
  std::vector<std::string> mirrored;
  for (const std::string& e : zoneLog->events) mirrored.push_back(e.substr(0, e.find(' ')) + " Zone");
  EXPECT_EQ(arrowLog->events, mirrored);
}

TEST_F(Physics2DTest, MakingTheArrowStaticStopsItAndEndsTheOverlap) {
  // What a lane does on a hit: the arrow freezes where it is and the zone hears it leave.
  class Lane : public Component {
   public:
    Rigidbody2D* arrow = nullptr;
    int stays = 0;
    void OnTriggerStay2D(Collider2D&) override {
      // The body type changes in the middle of event delivery, so the physics code has to cope
      // with writes made inside a callback.
      if (++stays == 5) arrow->bodyType = RigidbodyType2D::Static;
    }
  };
  GameObject* zone = Zone();
  Rigidbody2D* arrow = Arrow(5);
  zone->AddComponent<Lane>()->arrow = arrow;
  scene.Awaken();
  Steps(60);
  EXPECT_EQ(zoneLog->Summary(), "enter Arrow, stay Arrow x5, exit Arrow");
  const float y = arrow->transform().position().y;
  // Contact starts near y = -1.25 and each step adds 0.1, so after five stays the arrow rests at
  // about -0.7, still inside the zone. The exit therefore comes from turning static, not from
  // moving out.
  EXPECT_GT(y, -1.3f);
  EXPECT_LT(y, 0);
  Steps(20);
  EXPECT_EQ(arrow->transform().position().y, y) << "a static body stays put";
  EXPECT_EQ(arrow->velocity.y, 0);
  EXPECT_EQ(zoneLog->Count("exit Arrow"), 1u);
}

TEST_F(Physics2DTest, LeavingTheZoneByOtherMeansStillReportsTheExit) {
  enum class How { DestroyArrow, DisableCollider, HideArrow };
  for (How how : {How::DestroyArrow, How::DisableCollider, How::HideArrow}) {
    SCOPED_TRACE(static_cast<int>(how));
    // The scene is reused for each round; unloading removes the objects of the round before, and
    // Zone and Arrow then set fresh logs.
    scene.Unload();
    Zone();
    Rigidbody2D* arrow = Arrow(0);
    arrow->transform().setPosition({0, 0, 0});
    scene.Awaken();
    Steps(3);
    ASSERT_EQ(zoneLog->Summary(), "enter Arrow, stay Arrow x2");
    // Destroy takes effect after one more step, so the arrow is reported as staying a third time.
    // Disabling the collider or hiding the object counts at once, and the exit follows the two
    // stays already logged.
    switch (how) {
      case How::DestroyArrow: scene.Destroy(&arrow->gameObject()); break;
      case How::DisableCollider: arrow->GetComponent<BoxCollider2D>()->setEnabled(false); break;
      case How::HideArrow: arrow->gameObject().SetActive(false); break;
    }
    Steps(3);
    EXPECT_EQ(zoneLog->Summary(), how == How::DestroyArrow ? "enter Arrow, stay Arrow x3, exit Arrow"
                                                           : "enter Arrow, stay Arrow x2, exit Arrow");
  }
}

TEST_F(Physics2DTest, TwoStaticCollidersNeverMeetButAColliderUnderAParentBodyDoes) {
  Zone();
  GameObject* wall = scene.CreateObject("Wall");
  wall->AddComponent<BoxCollider2D>();  // static, inside the zone: never reported
  GameObject* cart = scene.CreateObject("Cart");
  cart->transform().setPosition({-6, 0, 0});
  auto* rb = cart->AddComponent<Rigidbody2D>();
  rb->bodyType = RigidbodyType2D::Kinematic;
  rb->velocity = {4, 0};
  GameObject* rider = scene.CreateObject("Rider", &cart->transform());
  rider->transform().setLocalPosition({2, 0, 0});  // rides two units ahead of the cart
  // The rider has no Rigidbody2D of its own, so its collider belongs to the cart's body and moves
  // with it.
  rider->AddComponent<CircleCollider2D>()->radius = 0.25f;
  scene.Awaken();
  EXPECT_EQ(Physics2D::bodyCount(), 3u) << "the cart's body carries the rider; zone and wall have their own";
  EXPECT_EQ(rider->GetComponent<CircleCollider2D>()->attachedRigidbody(), rb);
  Steps(34);  // the rider's rim reaches the zone (x = -1) once the cart passes x = -3.25: 34.4 steps
  EXPECT_TRUE(zoneLog->events.empty()) << zoneLog->Summary();
  // 36 steps at 0.08 each move the cart 2.88, past the 2.75 needed for contact.
  Steps(2);
  EXPECT_EQ(zoneLog->Count("enter Rider"), 1u) << zoneLog->Summary();
  EXPECT_EQ(zoneLog->Count("enter Wall"), 0u);
  EXPECT_TRUE(rider->GetComponent<CircleCollider2D>()->IsTouching(*scene.Find("Zone")->GetComponent<BoxCollider2D>()));
}

TEST_F(Physics2DTest, ASpinningBodyKeepsItsSpinSlowedByDragThenStopsWhenMadeStatic) {
  // The spin wheel: driven each step from FixedUpdate, then braked by a little each step.
  class Brake : public Component {
   public:
    bool on = false;
    void FixedUpdate() override {
      auto* rb = GetComponent<Rigidbody2D>();
      // Runs once per physics step and adds while the spin is still negative, so a clockwise spin
      // is braked but not driven on in the other direction.
      if (on && rb->angularVelocity < 0) rb->angularVelocity += 100;
    }
  };
  GameObject* wheel = scene.CreateObject("Wheel");
  wheel->AddComponent<CircleCollider2D>()->radius = 2;
  auto* rb = wheel->AddComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  rb->angularDrag = 0.5f;
  rb->angularVelocity = -3000;
  auto* brake = wheel->AddComponent<Brake>();
  scene.Awaken();

  Steps(50);
  // Box2D's drag: each step w /= 1 + step * drag.
  EXPECT_NEAR(rb->angularVelocity, -3000 * std::pow(1 / (1 + kStep * 0.5f), 50.0f), 1.0f);
  EXPECT_NEAR(wheel->transform().position().x, 0, 1e-4f) << "spins in place";
  // The body's angle keeps counting past full turns, to about -2350 here, while the transform's
  // stays within one turn. DeltaAngle compares them on the circle.
  EXPECT_NEAR(Mathf::DeltaAngle(wheel->transform().eulerAngles().z, rb->rotation()), 0, 0.01f)
      << "the transform shows the body's angle";
  EXPECT_LT(rb->rotation(), -1000) << "turned clockwise, several times round";

  // With drag off, the brake alone changes the spin: 5 steps of 100 are exactly 500. The spin is
  // about -1800 by now, so the brake does not reach its cut-off.
  rb->angularDrag = 0;
  const float before = rb->angularVelocity;
  brake->on = true;
  Steps(5);
  EXPECT_NEAR(rb->angularVelocity, before + 500, 0.5f) << "writes from FixedUpdate reach the body";

  rb->bodyType = RigidbodyType2D::Static;
  // One step for the body to take on the new type; the angle read after it must then hold exactly.
  Steps(1);
  const float z = wheel->transform().eulerAngles().z;
  Steps(10);
  EXPECT_EQ(rb->angularVelocity, 0);
  EXPECT_EQ(wheel->transform().eulerAngles().z, z);
}

TEST_F(Physics2DTest, GravityTeleportsAndFastBodiesFollowTheirTransformsBothWays) {
  GameObject* ball = scene.CreateObject("Ball");
  ball->transform().setPosition({0, 0, 7});
  ball->AddComponent<CircleCollider2D>();
  auto* fall = ball->AddComponent<Rigidbody2D>();
  scene.Awaken();

  // The sum gives a fall of about 5.003 after one second, where the smooth formula g t^2 / 2 gives
  // 4.905. The tolerance tells the two apart.
  Steps(50);
  // Semi-implicit Euler: after n steps the fall is g h^2 n(n+1)/2.
  EXPECT_NEAR(ball->transform().position().y, -9.81f * kStep * kStep * 50 * 51 / 2, 1e-3f);
  EXPECT_EQ(ball->transform().position().z, 7) << "depth is left alone";
  EXPECT_NEAR(fall->velocity.y, -9.81f, 1e-3f);

  ball->transform().setPosition({3, 10, 7});  // a teleport by hand
  // A teleport changes the place and not the speed, so the old fall has to be cancelled for the
  // next step to be g h^2 alone.
  fall->velocity = {0, 0};
  Steps(1);
  EXPECT_NEAR(ball->transform().position().x, 3, 1e-5f);
  EXPECT_NEAR(ball->transform().position().y, 10 - 9.81f * kStep * kStep, 1e-4f);

  fall->gravityScale = -1;  // arrows that rise
  fall->velocity = {0, 0};
  Steps(1);
  EXPECT_GT(fall->velocity.y, 0);

  GameObject* dart = scene.CreateObject("Dart");
  // There is no collider on this object: a body by itself must still move its transform.
  auto* fast = dart->AddComponent<Rigidbody2D>();
  fast->bodyType = RigidbodyType2D::Kinematic;
  fast->velocity = {500, 0};  // 10 units a step: far beyond what one Box2D step allows
  Steps(50);
  EXPECT_NEAR(dart->transform().position().x, 500, 0.01f);
}

TEST_F(Physics2DTest, BadShapesAndNumbersGetAnErrorAndASafeValue) {
  GameObject* o = scene.CreateObject("Bad");
  o->AddComponent<BoxCollider2D>()->size = {-1, 1};
  auto* rb = o->AddComponent<Rigidbody2D>();
  scene.Awaken();
  // A negative width cannot form a shape, so the collider stays without a fixture.
  EXPECT_EQ(o->GetComponent<BoxCollider2D>()->fixture(), nullptr);
  rb->angularVelocity = NAN;
  rb->mass = 0;
  Steps(2);
  EXPECT_EQ(rb->angularVelocity, 0);
  EXPECT_GT(rb->mass, 0);
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error;
  // Three bad values, three errors. Two steps have run, so an error repeated in each step would
  // push the count over.
  EXPECT_EQ(errors, 3);
}

}  // namespace
}  // namespace pt
