// The avatar against every kind of obstacle the town has, each met head-on and at a slant: it
// goes round or stops, steps onto what is low enough, never sticks while it could slide, never
// ends up inside, and never floats above the ground it stands on. Also the town's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/physics.h"
#include "player/Character.h"
#include "player/PlayerInput.h"
#include "town/ManagerScene.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

enum class Kind { Wall, Step, StepDown };

struct Obstacle {
  const char* path;
  Kind kind;
  bool round;  // a cylinder: judged by the distance from its axis
  float outX, outZ;  // the open side it is met from (StepDown: the way off it from its middle)
};

class town_Obstacles : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    Store::SetInt("Leoselected", 1);
    Store::SetString("MyPosition", "Home");
    ASSERT_TRUE(SceneManager::LoadScene("town"));
    Frames(2);
    avatar = ManagerScene::Instance->Player->GetComponent<Character>();
    ASSERT_NE(avatar, nullptr);
    controller = avatar->GetComponent<CharacterController>();
    // Only the avatar walks here: whoever else is about would get in the way of the measure.
    for (CharacterController* other : Runtime::scene().FindObjectsOfType<CharacterController>())
      if (other != controller) other->gameObject().SetActive(false);
  }
  void TearDown() override {
    CrossInput::SetAxis("Vertical", 0);
    TownTest::TearDown();
  }

  // Puts the avatar down at `feet`, lets the camera turn to `heading` and settle.
  void Place(Vector3 feet, float heading) {
    CrossInput::SetAxis("Vertical", 0);
    avatar->transform().setPosition(feet);
    PlayerInput::lookAngle = heading;
    Frames(60);
    ASSERT_TRUE(avatar->IsGrounded()) << "at " << feet.x << ", " << feet.z;
  }
  // The ground's height straight under a point (the ray starts inside the avatar's own capsule,
  // which it does not see).
  static float GroundAt(Vector3 p) {
    RaycastHit hit;
    if (!Physics::Raycast(p + Vector3(0, 0.5f, 0), Vector3::down(), hit, 2, false)) return -INFINITY;
    return hit.point.y;
  }
  // The highest ground under the avatar's footprint (its shell, skin included): at a ledge the
  // round bottom rests on the rim, a little above the ground under its centre.
  float HighestUnderFoot(Vector3 p) const {
    float best = GroundAt(p);
    for (int i = 0; i < 8; ++i) {
      const float a = i * 45 * Mathf::Deg2Rad;
      best = std::max(best, GroundAt(p + Vector3(std::sin(a), 0, std::cos(a)) * (controller->radius + controller->skinWidth)));
    }
    return best;
  }

  Character* avatar = nullptr;
  CharacterController* controller = nullptr;
};

TEST_F(town_Obstacles, WalkingIntoEachKindGoesRoundStopsOrStepsUpNeverSticksSinksOrFloats) {
  const Obstacle obstacles[] = {
      {"Town/PinkHouse/Walls", Kind::Wall, false, 1, 0},        // a house: a turned box
      {"Town/GardenFence", Kind::Wall, false, 0, -1},           // a fence: a box collider of its own size
      {"Town/School/Building", Kind::Wall, false, 0, -1},       // the big school wall
      {"Town/RaceTrack/Stand", Kind::Wall, false, 0, 1},        // the stand, higher than a step
      {"Town/DancePlace/Speaker", Kind::Wall, false, -1, 0},    // a small box
      {"Town/Tree/Trunk", Kind::Wall, true, 1, 0},              // a tree trunk: a thin cylinder
      {"Town/TownCentre/Fountain", Kind::Wall, true, 0, -1},    // the fountain's basin: a wide one
      {"Town/School/FlagPole", Kind::Wall, true, 0, -1},        // a pole: a very thin one
      {"Town/DancePlace/Stage", Kind::Step, true, 0, 1},        // the stage's rim, lower than a step
      {"Town/DancePlace/Stage", Kind::StepDown, true, 0, 1},    // and off it again, from the middle
  };
  const float radius = controller->radius;
  for (const Obstacle& o : obstacles) {
    GameObject* object = Find(o.path);
    ASSERT_NE(object, nullptr) << o.path;
    Collider* collider = object->GetComponent<Collider>();
    ASSERT_NE(collider, nullptr) << o.path;
    Vector3 centre, extents;
    ASSERT_TRUE(collider->GetWorldBounds(centre, extents));
    const float top = centre.y + extents.y;
    const Vector3 out(o.outX, 0, o.outZ);
    struct Approach {
      float slant;  // degrees off straight at it
      bool sprint;
    };
    const Approach approaches[] = {{0, false}, {10, false}, {35, false}, {70, false},
                                   {0, true},  {10, true},  {35, true},  {70, true}};
    for (const auto [slant, sprint] : approaches) {
      SCOPED_TRACE(std::string(o.path) + (o.kind == Kind::StepDown ? " (off it)" : "") + " at " +
                   std::to_string(static_cast<int>(slant)) + " degrees" + (sprint ? ", sprinting" : ""));
      const float reach = o.round ? extents.x : std::fabs(out.x) * extents.x + std::fabs(out.z) * extents.z;
      Vector3 start = Vector3(centre.x, 0, centre.z) + out * (reach + radius + 2.5f);
      Vector3 in = -out;
      if (o.kind == Kind::StepDown) {
        start = Vector3(centre.x, top, centre.z);
        in = out;
      }
      const float heading = std::atan2(in.x, in.z) * Mathf::Rad2Deg + slant;
      Place(start, heading);
      CrossInput::SetAxis("Vertical", 1);
      if (sprint) CrossInput::SetButtonDown("Sprint");
      Vector3 last = avatar->transform().position();
      float stillFor = 0;
      bool onTop = false;
      for (int frame = 0; frame < 150; ++frame) {
        Frames(1);
        const Vector3 p = avatar->transform().position();
        // Never inside a wall: the centre stays out of it grown by most of the radius.
        if (o.kind == Kind::Wall) {
          const Vector3 d = p - centre;
          if (o.round) {
            EXPECT_GE(std::hypot(d.x, d.z), extents.x + radius * 0.8f) << "inside at frame " << frame;
          } else {
            // The town's boxes are turned by quarter turns only, so their bounds are the boxes.
            const bool inside = std::fabs(d.x) < extents.x + radius * 0.8f && std::fabs(d.z) < extents.z + radius * 0.8f;
            EXPECT_FALSE(inside) << "inside at frame " << frame << " (" << p.x << ", " << p.z << ")";
          }
        }
        if (o.kind != Kind::Wall && std::hypot(p.x - centre.x, p.z - centre.z) < extents.x - radius &&
            avatar->IsGrounded()) {
          onTop = true;
          EXPECT_NEAR(p.y, top, 0.01f) << "stands on it at frame " << frame;
        }
        // Never floats, never sinks: standing, the feet are on the ground under them.
        if (avatar->IsGrounded()) {
          EXPECT_LE(p.y, HighestUnderFoot(p) + 0.01f) << "floating at frame " << frame;
          EXPECT_GE(p.y, GroundAt(p) - 0.01f) << "sunk in at frame " << frame;
        }
        // Never sticks: pushed at a slant, or at something to climb or step off, it keeps going.
        const float moved = Vector3(p.x - last.x, 0, p.z - last.z).magnitude();
        stillFor = moved < 0.2f * kFrame ? stillFor + kFrame : 0;
        if (slant > 0 || o.kind != Kind::Wall) {
          EXPECT_LT(stillFor, 0.25f) << "stuck at frame " << frame;
        }
        last = p;
      }
      CrossInput::SetAxis("Vertical", 0);
      CrossInput::SetButtonUp("Sprint");
      const Vector3 end = avatar->transform().position();
      if (o.kind == Kind::Step && slant < 50) {
        EXPECT_TRUE(onTop) << "stepped up onto it";
      }
      if (o.kind == Kind::StepDown) {
        EXPECT_GT(std::hypot(end.x - centre.x, end.z - centre.z), extents.x + radius) << "walked off it";
        EXPECT_NEAR(end.y, GroundAt(end), 0.01f) << "and stands on the ground";
      }
    }
  }
}

TEST_F(town_Obstacles, NoJumpLeavesTheTownAndAFallFarBelowComesBackToTheSpawnPoint) {
  // Jumping again and again into the north hedge from right in front of it.
  Place({10, 0, 40.5f}, 0);
  CrossInput::SetAxis("Vertical", 1);
  float highest = 0;
  for (int frame = 0; frame < 240; ++frame) {
    if (frame % 40 == 0) CrossInput::SetButtonDown("Jump");
    Frames(1);
    CrossInput::SetButtonUp("Jump");
    const Vector3 p = avatar->transform().position();
    highest = std::max(highest, p.y);
    ASSERT_LT(p.z, 42.3f - controller->radius + 0.01f) << "over the hedge at frame " << frame;
  }
  EXPECT_GT(highest, 1.5f) << "the jumps went higher than the hedge";

  // Something that still ends up under the ground is put back where the player arrived.
  CrossInput::SetAxis("Vertical", 0);
  avatar->transform().setPosition({60, -40, 60});
  Frames(40);
  const Vector3 spawn = Find("SpawnPoints/CityCenter")->transform().position();
  const Vector3 p = avatar->transform().position();
  EXPECT_NEAR(p.x, spawn.x, 0.01f);
  EXPECT_NEAR(p.z, spawn.z, 0.01f);
  EXPECT_NEAR(p.y, spawn.y, 0.05f);
  EXPECT_TRUE(Logged("FallReset: 'Leo' fell out of the town; back at the spawn point"));
}

TEST_F(town_Obstacles, BodiesThatComeLaterAreCaughtToo) {
  // The town has been watched for a while before these two appear far below the ground.
  Frames(90);
  Scene& scene = Runtime::scene();
  GameObject* crate = scene.CreateObject("LateCrate");
  crate->AddComponent<BoxCollider>();
  Rigidbody* body = crate->AddComponent<Rigidbody>();
  GameObject* hidden = scene.CreateObject("HiddenCrate");
  hidden->AddComponent<BoxCollider>();
  hidden->AddComponent<Rigidbody>();
  crate->transform().setPosition({60, -40, 60});
  hidden->transform().setPosition({60, -40, 60});
  hidden->SetActive(false);
  Frames(31);
  const Vector3 spawn = Find("SpawnPoints/CityCenter")->transform().position();
  const Vector3 p = crate->transform().position();
  EXPECT_GT(p.y, spawn.y - 1) << "the late crate was not put back";
  EXPECT_NEAR(p.x, spawn.x, 0.5f);
  EXPECT_NEAR(p.z, spawn.z, 0.5f);
  EXPECT_LT(body->velocity.y, 0.5f);
  EXPECT_TRUE(Logged("FallReset: 'LateCrate' fell out of the town; back at the spawn point"));
  EXPECT_LT(hidden->transform().position().y, -30) << "a hidden body is left where it is";

  // One destroyed after the movers were looked up is skipped, and the next one made is found.
  scene.Destroy(crate);
  Frames(1);
  GameObject* again = scene.CreateObject("LaterCrate");
  again->AddComponent<BoxCollider>();
  again->AddComponent<Rigidbody>();
  again->transform().setPosition({60, -40, 60});
  Frames(31);
  EXPECT_GT(again->transform().position().y, spawn.y - 1);
}

}  // namespace
}  // namespace pt
