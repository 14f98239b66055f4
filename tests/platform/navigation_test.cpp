/*
 * Runs navigation through whole scene frames: a test builds colliders, creates agents, sends them
 * off and then judges the positions and speeds it reads back. The fixture makes its scene current
 * before waking it, and unloads it before clearing the current scene. Where obstacles are added,
 * NavMesh::Rebuild follows before an agent or a path query uses the mesh. Agents created by the
 * helper get one frame before their first destination.
 */
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"

namespace pt {
namespace {

constexpr float kDt = 1.0f / 60;

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Scene::SetCurrent(&scene);
    scene.Awaken();
    Log::ClearCaptured();
  }
  void TearDown() override {
    scene.Unload();
    Scene::SetCurrent(nullptr);
  }

  // The scale is size / 10, so the plane shape counts as 10 units wide at scale 1; the default of
  // 40 gives scale 4 and a floor reaching from -20 to 20.
  GameObject* Floor(float size = 40) {
    GameObject* o = scene.CreateObject("Floor");
    o->transform().setLocalScale({size / 10, 1, size / 10});
    o->AddComponent<MeshCollider>()->shape = MeshCollider::Shape::Plane;
    return o;
  }
  GameObject* Box(const std::string& name, Vector3 center, Vector3 size, float turn = 0) {
    GameObject* o = scene.CreateObject(name);
    o->transform().setPosition(center);
    o->transform().setEulerAngles({0, turn, 0});
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // Radius and acceleration are set here because the tests' limits are derived from them; changing
  // either means checking the distances and braking times below.
  NavMeshAgent* Agent(Vector3 at, float speed = 3) {
    GameObject* o = scene.CreateObject("Agent");
    o->transform().setPosition(at);
    auto* a = o->AddComponent<NavMeshAgent>();
    a->speed = speed;
    a->radius = 0.4f;
    a->acceleration = 20;
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(kDt);
  }
  // Whether a point is inside the box footprint (turned about Y by `turn` degrees).
  static bool Inside(Vector3 p, Vector3 center, Vector3 size, float turn = 0) {
    // Undoing the turn brings the point into the box's own axes, where half sizes can be compared
    // directly. Height is ignored, and a point exactly on a wall counts as outside.
    const Vector3 local = Quaternion::Inverse(Quaternion::Euler(0, turn, 0)) * (p - center);
    return std::fabs(local.x) < size.x / 2 && std::fabs(local.z) < size.z / 2;
  }

  Scene scene{"nav"};
};

TEST_F(NavigationTest, AnAgentWalksRoundAHouseToItsDestination) {
  Floor();
  const Vector3 house{0, 2, 0}, size{6, 4, 6};
  // The turned house makes sure that the mesh follows the collider's rotation and not just an
  // upright bounding box.
  for (float turn : {0.f, 30.f}) {
    SCOPED_TRACE("house turned " + std::to_string(turn));
    GameObject* h = Box("House", house, size, turn);
    NavMesh::Rebuild();
    NavMeshAgent* a = Agent({0, 0, -8});
    Frames(1);
    ASSERT_TRUE(a->SetDestination({0, 0, 8}));
    bool entered = false;
    // At most 600 frames, or 10 seconds: at speed 3 that is room for 30 units, against 16 in a
    // straight line.
    for (int i = 0; i < 600 && Vector3::Distance(a->transform().position(), {0, 0, 8}) > 0.1f; ++i) {
      Frames(1);
      // One frame inside is enough to fail, even if the agent comes out again.
      entered |= Inside(a->transform().position(), house, size, turn);
    }
    EXPECT_FALSE(entered) << "the agent never walks through the walls";
    // Braking from speed 3 at 20 per second squared takes about 0.15 seconds, so one more second
    // is ample.
    Frames(60);
    EXPECT_LT(Vector3::Distance(a->transform().position(), {0, 0, 8}), 0.1f);
    EXPECT_NEAR(a->velocity().magnitude(), 0, 0.05f) << "it brakes to a stop at the destination";
    // Clears the way for the next round, which places a house with another turn and rebuilds the
    // mesh around it.
    scene.DestroyImmediate(&a->gameObject());
    scene.DestroyImmediate(h);
    Frames(1);
  }
}

TEST_F(NavigationTest, SteadyWalkingIsExactlyTheAgentSpeedAndStopsAtTheStoppingDistance) {
  Floor();
  NavMeshAgent* a = Agent({-10, 0, 0}, 1.5f);
  a->stoppingDistance = 2;
  Frames(1);
  a->SetDestination({10, 0, 0});
  // After 2 seconds it has covered roughly 3 of the 20 units, so it is past speeding up and far
  // from braking.
  Frames(120);
  EXPECT_FLOAT_EQ(a->velocity().magnitude(), 1.5f);
  EXPECT_NEAR(a->transform().rotation().eulerAngles().y, 90, 1) << "it faces where it walks";
  // 20 seconds at 1.5 would cover 30 units, more than the way needs. It must stop 2 short of x =
  // 10, at 8.
  Frames(1200);
  EXPECT_NEAR(a->transform().position().x, 8, 0.15f);
  EXPECT_EQ(a->velocity().magnitude(), 0);
}

TEST_F(NavigationTest, AgentsPassEachOtherAndThePlayerWithoutOverlapping) {
  Floor();
  GameObject* player = scene.CreateObject("Avatar");
  // The object has no collider and no agent; the tag is what sets it apart as something to walk
  // around.
  player->setTag("Player");
  player->transform().setPosition({0, 0, 4});
  NavMeshAgent* a = Agent({-8, 0, 0});
  NavMeshAgent* b = Agent({8, 0, 0});
  NavMeshAgent* c = Agent({0, 0, -2});
  Frames(1);
  a->SetDestination({8, 0, 0});
  b->SetDestination({-8, 0, 0});
  c->SetDestination({0, 0, 8});  // straight through where the player stands
  // Starts above any distance possible on a floor 40 wide, whose diagonal is about 57.
  float closest = 100, closestToPlayer = 100;
  for (int i = 0; i < 600; ++i) {
    Frames(1);
    closest = std::min(closest, Vector3::Distance(a->transform().position(), b->transform().position()));
    closestToPlayer = std::min(closestToPlayer, Vector3::Distance(c->transform().position(), {0, 0, 4}));
  }
  // Two radii add up to 0.8, so the limit leaves 0.2 of slack for agents brushing past each other.
  EXPECT_GT(closest, 0.6f) << "two agents of radius 0.4 keep apart";
  EXPECT_GT(closestToPlayer, 0.6f) << "nor do they walk into the player";
  EXPECT_LT(Vector3::Distance(a->transform().position(), {8, 0, 0}), 0.5f);
  EXPECT_LT(Vector3::Distance(b->transform().position(), {-8, 0, 0}), 0.5f);
}

TEST_F(NavigationTest, AnOffMeshLinkIsTakenByHandAndCompleted) {
  Floor();
  // A wall the mesh cannot cross, with a hop over it.
  Box("Wall", {0, 1, 0}, {40, 2, 0.4f});
  // The wall is as wide as the floor, so the link is the one way across. Its ends stand 0.8 from
  // the wall's faces, twice the agent's radius, where the mesh still exists.
  GameObject* from = scene.CreateObject("From");
  from->transform().setPosition({0, 0, -1});
  GameObject* to = scene.CreateObject("To");
  to->transform().setPosition({0, 0, 1});
  auto* link = scene.CreateObject("Hop")->AddComponent<OffMeshLink>();
  link->startTransform = from;
  link->endTransform = to;
  // Comes after both the wall and the link are set up, so that the bake sees them.
  NavMesh::Rebuild();

  NavMeshAgent* a = Agent({0, 0, -6});
  // With this off the agent waits at the link until CompleteOffMeshLink is called.
  a->autoTraverseOffMeshLink = false;
  a->baseOffset = 0.25f;
  Frames(1);
  ASSERT_TRUE(a->SetDestination({0, 0, 6}));
  int frames = 0;
  while (!a->isOnOffMeshLink() && frames++ < 600) Frames(1);
  ASSERT_TRUE(a->isOnOffMeshLink());
  // A copy, because endPos is still needed after the agent has left the link.
  const OffMeshLinkData d = a->currentOffMeshLinkData();
  ASSERT_TRUE(d.valid);
  // The agent comes from negative z, so the end must be the far side, near the To marker.
  EXPECT_NEAR(d.endPos.z, 1, 0.3f);
  // While on the link the Transform is the caller's: the agent leaves it where it is put.
  a->transform().setPosition({0, 3, 0});
  Frames(5);
  EXPECT_EQ(a->transform().position(), Vector3(0, 3, 0));
  // Puts the agent at the link's end itself, whatever place the caller last gave the Transform,
  // and lets it walk on to its destination.
  a->CompleteOffMeshLink();
  EXPECT_FALSE(a->isOnOffMeshLink());
  EXPECT_NEAR(a->transform().position().z, d.endPos.z, 1e-4f);
  EXPECT_NEAR(a->transform().position().y, d.endPos.y + 0.25f, 1e-4f) << "raised by the base offset";
  Frames(300);
  EXPECT_LT(Vector3::Distance(a->transform().position(), {0, 0.25f, 6}), 0.2f);
}

TEST_F(NavigationTest, ABadSceneOrAFarAwayAgentIsAnErrorLineNotACrash) {
  // No colliders at all: nothing to bake.
  NavMeshAgent* a = Agent({0, 0, 0});
  Frames(1);
  EXPECT_FALSE(a->SetDestination({5, 0, 5}));
  // A NaN coordinate must be refused like an unreachable one and must not find its way into the
  // Transform.
  EXPECT_FALSE(a->SetDestination({NAN, 0, 0}));
  Frames(2);
  EXPECT_EQ(a->transform().position(), Vector3(0, 0, 0));
  bool logged = false;
  for (const auto& l : Log::Captured()) logged |= l.text.find("no static colliders") != std::string::npos;
  EXPECT_TRUE(logged);
  Vector3 hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1));
  Vector3 corners[4];
  EXPECT_EQ(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, corners), 0u);
}

TEST_F(NavigationTest, PathsGoRoundObstaclesAndSampleFindsTheMesh) {
  Floor();
  Box("House", {0, 2, 0}, {6, 4, 6});
  NavMesh::Rebuild();
  EXPECT_GT(NavMesh::polygonCount(), 0);
  Vector3 corners[16];
  const size_t n = NavMesh::CalculatePath({0, 0, -8}, {0, 0, 8}, corners);
  // The count includes start and end, so three corners mean at least one bend.
  ASSERT_GE(n, 3u) << "a straight line would go through the house";
  EXPECT_NEAR(corners[n - 1].z, 8, 0.01f);
  Vector3 hit;
  // The point is 1 above the floor and clear of the house, so a search distance of 2 reaches the
  // mesh.
  EXPECT_TRUE(NavMesh::SamplePosition({5, 1, 5}, hit, 2));
  EXPECT_NEAR(hit.y, 0, 0.15f);
  // The centre is 3 units from the nearest wall, so a search distance of 1 cannot get out of the
  // house.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1)) << "inside the house is not walkable: " << hit.x << " " << hit.y << " " << hit.z;
}

}  // namespace
}  // namespace pt
