// The pet and the hop they share with the street characters, on small worlds of their own: the
// fence hop, the off-mesh link crossing, the racing mode and the state names.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "characters/AICharacter.h"
#include "characters/AgentLinkMover.h"
#include "characters/ControllerVorla.h"
#include "platform/animation.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

// Runs a scene of its own, stepped by hand through Frames, with no town loaded. Gravity, the
// clock, the current scene and the captured log are shared by the whole process, so SetUp puts
// them in a known state before each test.
class PetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Physics::gravity = {0, -9.81f, 0};
    Scene::SetCurrent(&scene);
    scene.Awaken();
    // Several tests count error lines from zero, so lines left by an earlier test must go.
    Log::ClearCaptured();
    GameObject* floor = scene.CreateObject("Floor");
    floor->transform().setLocalScale({4, 1, 4});
    floor->AddComponent<MeshCollider>()->shape = MeshCollider::Shape::Plane;
  }
  void TearDown() override {
    scene.Unload();
    Scene::SetCurrent(nullptr);
    // One test changes gravity; putting it back here covers a test that stops early too.
    Physics::gravity = {0, -9.81f, 0};
  }

  // A pet that finds no avatar logs an error, so tests about other things still create one and
  // park it out of the way at (10, 0, 10).
  GameObject* Avatar(Vector3 at) {
    GameObject* o = scene.CreateObject("Avatar");
    o->setTag("Player");
    o->transform().setPosition(at);
    auto* cc = o->AddComponent<CharacterController>();
    cc->radius = 0.35f;
    cc->center = {0, 1, 0};
    return o;
  }
  // The town's pet, as the hub makes it.
  ControllerVorla* Pet(Vector3 at) {
    const Template* tpl = Resources::LoadTemplate("templates/characters/Unicorn.json");
    EXPECT_NE(tpl, nullptr);
    GameObject* o = scene.Instantiate(*tpl->root(), at, Quaternion::identity());
    return o->GetComponent<ControllerVorla>();
  }
  // The position is the centre of the box: with the default size, an area at y 0 reaches from -1
  // to 1. It is a trigger, so it reports contact without blocking the way.
  GameObject* Area(const char* tag, Vector3 at, Vector3 size = {2, 2, 2}) {
    GameObject* o = scene.CreateObject(tag);
    o->setTag(tag);
    o->transform().setPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    return o;
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
  // Puts a fence on the pet now and counts the frames of the hop it starts (the frame of the
  // contact included) and its highest lift.
  template <typename T>
  void Hop(T* who, float dt, int& frames, float& peak) {
    // One unit high and centred half a unit above the body's position, the box spans from there up
    // to 1, across the spot where the character already stands.
    GameObject* fence = Area("Fence", who->transform().position() + Vector3(0, 0.5f, 0), {2, 1, 0.4f});
    frames = 0;
    peak = 0;
    // Waits at most 10 frames for the contact. These frames are thrown away below, so a late
    // contact does not lengthen the measured hop.
    while (who->baseHeight() == 0 && frames < 10) {
      Frames(1, dt);
      ++frames;
    }
    // The frame that first showed a lift is frame 1 of the hop. If no hop began, the lift is still
    // 0, the next loop is skipped, and the caller gets 1 frame and a peak of 0.
    frames = 1;
    peak = who->baseHeight();
    // The limit of 400 keeps a hop that does not land from hanging the test.
    while (who->baseHeight() > 0 && frames < 400) {
      Frames(1, dt);
      ++frames;
      peak = std::max(peak, who->baseHeight());
    }
    // The fence goes, and one more frame runs without it, so the caller carries on one frame after
    // the landing.
    scene.DestroyImmediate(fence);
    Frames(1, dt);
  }

  Scene scene{"pets"};
};

// The hop depends on the frame rate: 28 frames at 60 are about 0.47 seconds and 13 at 30 about
// 0.43, with a lower peak at the coarser step. A change to how the hop is stepped shows up here.
TEST_F(PetTest, AHopLastsTwentyEightFramesAtSixtyAndThirteenAtThirty) {
  Avatar({10, 0, 10});
  struct Case {
    float fps;
    int frames;
    float peak;
  };
  for (const Case& c : {Case{60, 28, 0.81f}, Case{30, 13, 0.68f}}) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps");
    ControllerVorla* pet = Pet({0, 0, 0});
    Frames(2, 1 / c.fps);
    int frames;
    float peak;
    Hop(pet, 1 / c.fps, frames, peak);
    EXPECT_EQ(frames, c.frames);
    EXPECT_NEAR(peak, c.peak, 0.01f);
    // Each rate gets a fresh pet on the same spot, so the second case starts with no hop behind
    // it.
    scene.DestroyImmediate(&pet->gameObject());
    Frames(1);
  }
}

// The second is counted from the start of the first hop, not from its landing. That hop and its
// closing frame take 29 frames, so the second fence is tested up to frame 39, about 0.65 seconds
// in; 30 frames later, at about 1.15 seconds, a hop is allowed again.
TEST_F(PetTest, AFenceWithinASecondOfAHopIsWalkedThrough) {
  Avatar({10, 0, 10});
  ControllerVorla* pet = Pet({0, 0, 0});
  Frames(2);
  int frames;
  float peak;
  Hop(pet, 1.0f / 60, frames, peak);
  // Without a real first hop the check below would prove nothing.
  ASSERT_GT(peak, 0.5f);
  GameObject* second = Area("Fence", {0, 0.5f, 0}, {2, 1, 0.4f});
  Frames(10);
  EXPECT_EQ(pet->baseHeight(), 0) << "no second hop inside the second";
  scene.DestroyImmediate(second);
  Frames(30);
  Hop(pet, 1.0f / 60, frames, peak);
  EXPECT_EQ(frames, 28) << "a hop again once the second is over";
}

// With no gravity, or with gravity pointing up as 9.81 does here, nothing pulls the body down, so
// the hop has to end by time. Two seconds are 120 frames at 60, and the contact frame makes 121.
TEST_F(PetTest, AHopLandsWithinTwoSecondsWhateverTheGravity) {
  Avatar({10, 0, 10});
  for (float g : {0.0f, 9.81f}) {
    SCOPED_TRACE("gravity " + std::to_string(g));
    Physics::gravity = {0, g, 0};
    ControllerVorla* pet = Pet({0, 0, 0});
    Frames(2);
    int frames;
    float peak;
    Hop(pet, 1.0f / 60, frames, peak);
    EXPECT_LE(frames, 121);
    EXPECT_EQ(pet->baseHeight(), 0);
    EXPECT_EQ(pet->agent->baseOffset, 0) << "the body is back on the ground";
    scene.DestroyImmediate(&pet->gameObject());
    Frames(1);
  }
}

// Put together by hand instead of from a template, so its agent has to be assigned here. The
// expected numbers are those of the pet at 60 frames a second.
TEST_F(PetTest, AStreetCharacterHopsTheSameWay) {
  Avatar({10, 0, 10});
  GameObject* o = scene.CreateObject("Walker");
  o->AddComponent<Rigidbody>()->isKinematic = true;
  auto* trigger = o->AddComponent<SphereCollider>();
  trigger->isTrigger = true;
  auto* ai = o->AddComponent<AICharacter>();
  ai->agent = o->AddComponent<NavMeshAgent>();
  Frames(2);
  int frames;
  float peak;
  Hop(ai, 1.0f / 60, frames, peak);
  EXPECT_EQ(frames, 28);
  EXPECT_NEAR(peak, 0.81f, 0.01f);
}

TEST_F(PetTest, ThePetWithRaceZeroStandsStillAndWithOneKeepsToItsPlayer) {
  GameObject* avatar = Avatar({0, 0, 8});
  ControllerVorla* still = Pet({-6, 0, 0});
  still->race = 0;
  // This pet keeps the race value its template gives it; only the other one is set to 0.
  ControllerVorla* pet = Pet({6, 0, 0});
  Frames(1);
  EXPECT_EQ(pet->Player, avatar);
  // The avatar walks off at 2 units a second; the pet trots after it.
  float farthest = 0;
  // Six seconds at 2 units a second take the avatar 12 units along x.
  for (int i = 0; i < 360; ++i) {
    avatar->transform().setPosition(avatar->transform().position() + Vector3(2.0f / 60, 0, 0));
    Frames(1);
    // The first two seconds are left out, because the pet starts 10 units away and needs time to
    // catch up.
    if (i > 120) farthest = std::max(farthest, Vector3::Distance(pet->transform().position(), avatar->transform().position()));
  }
  EXPECT_LT(farthest, 3.0f);
  Frames(180);
  const float d = Vector3::Distance(pet->transform().position(), avatar->transform().position());
  EXPECT_LT(d, pet->agent->stoppingDistance + 0.4f) << "it stops at its stopping distance";
  EXPECT_GT(d, 0.6f) << "and never walks into the player";
  // Compared exactly: the idle pet may not drift at all.
  EXPECT_EQ(still->transform().position(), Vector3(-6, 0, 0));
}

// Sixty frames pass but only one error may appear, so the missing avatar is reported once and not
// on every frame.
TEST_F(PetTest, WithNoAvatarThePetWritesOneErrorAndStandsStill) {
  ControllerVorla* pet = Pet({0, 0, 0});
  Frames(60);
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(pet->Player, nullptr);
  EXPECT_EQ(pet->transform().position(), Vector3(0, 0, 0));
}

TEST_F(PetTest, RacingRunsTheCheckpointsInOrderAndReportsEveryTouchOfTheLast) {
  ControllerVorla* pet = Pet({0, 0, -12});
  GameObject* a = Area("RaceTargert", {0, 0, -4});
  GameObject* b = Area("RaceTargert", {8, 0, 0});
  GameObject* c = Area("RaceTargert", {0, 0, 8});
  // It has the same tag as the checkpoints and lies between the start and the first one, so a pet
  // that went by tag alone would count it.
  GameObject* stray = Area("RaceTargert", {0, 0, -8});  // on the way, in nobody's list
  pet->race = 5;  // a template value the race leaves alone
  pet->agent->stoppingDistance = 0;  // as the race's unicorns have it
  pet->targetrace = {a, b, c};
  Frames(1);
  pet->StartRace();
  // Player holds whatever the pet is heading for, so in a race it is a checkpoint. Race reads 2
  // here although it was 5 before the start.
  EXPECT_EQ(pet->race, 2);
  EXPECT_EQ(pet->Player, a);
  int frames = 0;
  while (pet->Player != c && frames++ < 600) Frames(1);
  ASSERT_EQ(pet->Player, c);
  frames = 0;
  while (frames++ < 600 && Vector3::Distance(pet->transform().position(), {0, 0, 8}) > 0.3f) Frames(1);
  // Half a second more inside the finish area must not add a second win.
  Frames(30);
  int wins = 0, errors = 0;
  for (const LogLine& l : Log::Captured()) {
    wins += l.text == "unicorn win";
    errors += l.error;
  }
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(errors, 1) << "no race manager in this world: one line";
  EXPECT_LT(Vector3::Distance(pet->transform().position(), {0, 0, 8}), 0.3f) << "having reached it, it stays";
  // Leaving and touching the finish again reports again.
  c->transform().setPosition({0, 0, 20});
  // The area is moved 12 units off for two frames so that the contact ends; only then is its
  // return a new touch.
  Frames(2);
  c->transform().setPosition({0, 0, 8});
  Frames(2);
  // The log was not cleared, so this counts from the start again: the first win and the new one
  // make 2.
  wins = 0;
  for (const LogLine& l : Log::Captured()) wins += l.text == "unicorn win";
  EXPECT_EQ(wins, 2);
  (void)stray;
}

TEST_F(PetTest, AStateOutsideTheTableKeepsThePreviousName) {
  Avatar({0, 0, 1});
  ControllerVorla* pet = Pet({0, 0, 0});
  std::string error;
  // The animator is given a plain pointer and is unloaded in TearDown, after the test body has
  // ended. Being static, the graph is still there by then.
  static std::unique_ptr<AnimationGraph> graph = AnimationGraph::FromJson(
      R"({"parameters": [{"name": "speed", "type": "Float"}, {"name": "jump", "type": "Trigger"},
          {"name": "eating", "type": "Bool"}, {"name": "resting", "type": "Bool"}],
         "layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1}, {"name": "Roll", "length": 1}]}]})",
      "roll.json", error);
  ASSERT_NE(graph, nullptr) << error;
  Animator* anim = pet->GetComponent<Animator>();
  anim->controller = graph.get();
  Frames(3);
  EXPECT_EQ(pet->GetCurrentState(), "Idle");
  // Roll exists in the graph, so the animator does play it; the pet has no name for it and goes on
  // answering with the last one it knew.
  ASSERT_TRUE(anim->Play("Roll"));
  Frames(3);
  EXPECT_EQ(pet->GetCurrentState(), "Idle");
}

TEST_F(PetTest, ALinkIsCrossedInAHalfSecondArcAndCompletedAtItsEnd) {
  // A wall across the world, a hop over it, and the player on the far side.
  GameObject* wall = scene.CreateObject("Wall");
  wall->transform().setPosition({0, 1, 0});
  wall->AddComponent<BoxCollider>()->size = {40, 2, 0.4f};
  GameObject* from = scene.CreateObject("From");
  from->transform().setPosition({0, 0, -1.2f});
  GameObject* to = scene.CreateObject("To");
  to->transform().setPosition({0, 0, 1.2f});
  auto* link = scene.CreateObject("Hop")->AddComponent<OffMeshLink>();
  link->startTransform = from;
  link->endTransform = to;
  // The wall and the link were added after the scene awoke, so the mesh is rebuilt before any
  // agent has to find a path over them.
  NavMesh::Rebuild();
  Avatar({0, 0, 8});
  ControllerVorla* pet = Pet({0, 0, -8});
  Frames(1);
  int frames = 0;
  while (!pet->agent->isOnOffMeshLink() && frames++ < 600) Frames(1);
  ASSERT_TRUE(pet->agent->isOnOffMeshLink());
  // Read while the pet is on the link, because the checks need it after the crossing is over too.
  const Vector3 end = pet->agent->currentOffMeshLinkData().endPos;
  int onLink = 0;
  float top = 0;
  while (pet->agent->isOnOffMeshLink() && onLink < 200) {
    EXPECT_FALSE(pet->transform().position() == end) << "the arc never stands on the end point";
    top = std::max(top, pet->transform().position().y);
    Frames(1);
    ++onLink;
  }
  // Half a second at 60 frames is 30; one frame either way is allowed for the frames on which the
  // link is entered and left.
  EXPECT_NEAR(onLink, 30, 1) << "half a second at 60 frames";
  EXPECT_NEAR(top, 2, 0.05f);
  EXPECT_NEAR(pet->transform().position().z, end.z, 1e-3f) << "completing puts it on the link's end";
}

// The same wall and link as for the pet, but with a street character whose only waypoint lies
// beyond the wall.
TEST_F(PetTest, TheLinkMoverTellsAStreetCharacterToJump) {
  GameObject* wall = scene.CreateObject("Wall");
  wall->transform().setPosition({0, 1, 0});
  wall->AddComponent<BoxCollider>()->size = {40, 2, 0.4f};
  GameObject* from = scene.CreateObject("From");
  from->transform().setPosition({0, 0, -1.2f});
  GameObject* to = scene.CreateObject("To");
  to->transform().setPosition({0, 0, 1.2f});
  auto* link = scene.CreateObject("Hop")->AddComponent<OffMeshLink>();
  link->startTransform = from;
  link->endTransform = to;
  NavMesh::Rebuild();
  Avatar({0, 0, 8});
  const Template* tpl = Resources::LoadTemplate("templates/characters/street/Poppy.json");
  ASSERT_NE(tpl, nullptr);
  GameObject* poppy = scene.Instantiate(*tpl->root(), {0, 0, -8}, Quaternion::identity());
  auto* ai = poppy->GetComponent<AICharacter>();
  GameObject* goal = Area("AITargert", {0, 0, 6});
  ai->targetrace = {goal};
  Frames(1);
  int frames = 0;
  while (!ai->agent->isOnOffMeshLink() && frames++ < 900) Frames(1);
  ASSERT_TRUE(ai->agent->isOnOffMeshLink());
  // Gives the animator two frames to get into the jump state after the link is entered.
  Frames(2);
  EXPECT_EQ(poppy->GetComponent<Animator>()->GetCurrentStateName(0), "Jump");
}

}  // namespace
}  // namespace pt
