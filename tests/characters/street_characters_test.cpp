// The street characters on the real town: their circuits, the animation speed they report,
// meeting the player, school and following.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/AICharacter.h"
#include "characters/SpeakSystem.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

// Each test opens the real town and finds its characters by their path in the scene. They are then
// watched through their public state, the animator's parameters and the captured log.
class StreetCharacterTest : public TownTest {
 protected:
  // The town with Mia chosen; the school clock is stopped so school never starts on its own.
  void Open(bool withAvatar = true) {
    // Written before the scene loads, so that the town already finds the choice, or its absence,
    // when it starts.
    Store::SetInt("Miaselected", withAvatar ? 1 : 0);
    ASSERT_TRUE(SceneManager::LoadScene("town"));
    // Switched off before the test's first frame is run.
    if (GameObject* clock = Find("Town/School/Classroom/SchoolClock")) clock->SetActive(false);
    Frames(1);
  }
  // Null both when the object is missing and when it has no AICharacter.
  static AICharacter* Street(const char* name) {
    GameObject* o = Find(std::string("StreetLife/People/") + name);
    return o ? o->GetComponent<AICharacter>() : nullptr;
  }
  // The value handed to the animator, which is not the walking speed itself; the test of the speed
  // parameter shows how the two relate.
  static float Speed(AICharacter* c) { return c->GetComponent<Animator>()->GetFloat("speed"); }
  static Vector3 Pos(const Component* c) { return c->transform().position(); }
  static int Count(std::string_view line) {
    int n = 0;
    for (const LogLine& l : Log::Captured()) n += l.text == line;
    return n;
  }
  // Moves the avatar to `at` (the mover collides, so it is set directly and synced).
  static void PutAvatar(const Vector3& at) {
    GameObject* avatar = Runtime::scene().FindWithTag("Player");
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_NE(avatar, nullptr);
    avatar->transform().setPosition(at);
    Physics::SyncTransforms();
  }
};

// The footprints of every solid box in the town (houses, the school, fences, stands).
struct Footprint {
  // Half is measured along the box's own axes with the scale already applied; turn leads from
  // those axes to the world's.
  Vector3 centre, half;
  Quaternion turn;
  // Undoes the box's turn, so that a rotated house can be tested like an upright one. The margin
  // shrinks the sides, so brushing a wall does not count: with a half width of 2 and a margin of
  // 0.05, a point 1.97 from the centre is still outside. Only the top bounds the height, so a body
  // above it is clear.
  bool Inside(const Vector3& p, float margin) const {
    const Vector3 l = Quaternion::Inverse(turn) * (p - centre);
    return std::fabs(l.x) < half.x - margin && std::fabs(l.z) < half.z - margin && p.y < centre.y + half.y;
  }
};
// A snapshot: a box that moves afterwards is still tested where it stood. Triggers and inactive
// objects are left out, since they block nobody.
std::vector<Footprint> Solids() {
  std::vector<Footprint> out;
  for (const auto& o : Runtime::scene().objects())
    for (const auto& c : o->components())
      if (auto* box = dynamic_cast<BoxCollider*>(c.get()); box && !box->isTrigger && o->activeInHierarchy()) {
        const Transform& t = o->transform();
        out.push_back({t.TransformPoint(box->center), Vector3::Scale(box->size, t.lossyScale()) * 0.5f, t.rotation()});
      }
  return out;
}

TEST_F(StreetCharacterTest, EveryCircuitStaysOnTheWalkableGroundAndOutOfTheHousesForAMinute) {
  Open();
  const std::vector<Footprint> solids = Solids();
  const char* names[] = {"Poppy", "Milo", "Luna", "Tiko", "Bea", "Kai"};
  std::vector<AICharacter*> people;
  for (const char* n : names) {
    people.push_back(Street(n));
    ASSERT_NE(people.back(), nullptr) << n;
  }
  std::vector<float> walked(people.size(), 0);
  std::vector<Vector3> last;
  for (auto* p : people) last.push_back(Pos(p));
  // 60 frames a second for 60 seconds, with both checks made on every frame so that even a short
  // cut through a corner is caught.
  for (int frame = 0; frame < 60 * 60; ++frame) {
    Frames(1);
    for (size_t i = 0; i < people.size(); ++i) {
      const Vector3 at = Pos(people[i]);
      // Adds up the steps instead of measuring from the start, so a circuit that comes back near
      // its beginning still counts in full.
      walked[i] += Vector3::Distance(at, last[i]);
      last[i] = at;
      Vector3 onMesh;
      // Measured at the feet: a hop lifts the body, not the character off its ground.
      ASSERT_TRUE(NavMesh::SamplePosition({at.x, 0, at.z}, onMesh, 0.4f)) << names[i] << " left the walkable ground at frame " << frame;
      for (const Footprint& s : solids)
        ASSERT_FALSE(s.Inside(at, 0.05f)) << names[i] << " is inside a solid at frame " << frame;
    }
  }
  // A minute at the street pace of 1.5 would be 90 units; asking for 40 leaves room for slower
  // stretches while still catching a character that is stuck.
  for (size_t i = 0; i < people.size(); ++i) EXPECT_GT(walked[i], 40.0f) << names[i] << " walked its circuit";
}

TEST_F(StreetCharacterTest, ACircuitEndsAtItsLastWaypointAndTheCharacterStaysThere) {
  Open();
  AICharacter* tiko = Street("Tiko");  // the shortest circuit
  GameObject* last = tiko->targetrace.back();
  int frames = 0;
  while (tiko->Player != last && frames++ < 60 * 90) Frames(1);
  // Player is the character's present goal, here a waypoint, and not necessarily the avatar.
  ASSERT_EQ(tiko->Player, last);
  // The last waypoint has only become the goal; this gives the character time to reach it and to
  // show that no other goal follows.
  Seconds(20);
  EXPECT_EQ(tiko->Player, last) << "it never loops back to the first waypoint";
  EXPECT_TRUE(Logged("target reachet"));
  const Vector3 end = last->transform().position();
  // Measured on the ground plane, so a difference in height between waypoint and body does not
  // matter.
  EXPECT_LT(std::hypot(Pos(tiko).x - end.x, Pos(tiko).z - end.z), 1.0f);
  const Vector3 before = Pos(tiko);
  Seconds(5);
  EXPECT_LT(Vector3::Distance(Pos(tiko), before), 0.05f);
  EXPECT_FLOAT_EQ(Speed(tiko), -1) << "standing still on the street reads -1";
}

// On the street the parameter is the squared speed less 1: 1.5 gives 2.25 - 1 = 1.25, and standing
// still gives -1. On the way to school nothing is taken off, so 3 gives 9.
TEST_F(StreetCharacterTest, TheSpeedParameterIsTheSquaredSpeedShiftedOnTheStreetOnly) {
  Open();
  AICharacter* kai = Street("Kai");  // a long straight first leg
  Seconds(3);
  EXPECT_NEAR(Speed(kai), 1.25f, 0.02f) << "walking at 1.5 on the street";
  kai->GoToSchool();
  Seconds(3);
  EXPECT_NEAR(kai->agent->speed, 3, 1e-6f);
  EXPECT_NEAR(Speed(kai), 9, 0.1f) << "walking at 3 to school";
}

TEST_F(StreetCharacterTest, ThePlayerIsFacedOnlyInTheNormalMode) {
  Open();
  AICharacter* poppy = Street("Poppy");
  Seconds(1);
  PutAvatar(Pos(poppy) + poppy->transform().forward() * 1.0f);
  Frames(3);
  ASSERT_TRUE(poppy->lookATPlayer);
  const Vector3 avatar = Runtime::scene().FindWithTag("Player")->transform().position();
  const Vector3 toAvatar = avatar - Pos(poppy);
  // A dot product above 0.95 means facing within about 18 degrees. Height is dropped from the
  // direction, because the character turns only on the ground plane.
  EXPECT_GT(Vector3::Dot(poppy->transform().forward(), Vector3(toAvatar.x, 0, toAvatar.z).normalized()), 0.95f);
  // Exactly 0 while facing the player, unlike the -1 of standing still on the street.
  EXPECT_FLOAT_EQ(Speed(poppy), 0);
  EXPECT_TRUE(poppy->GetComponent<Animator>()->GetBool("resting"));

  // Walking away ends it, and the rest pose goes with the player (no bench under her).
  PutAvatar({0, 0, 30});
  Frames(3);
  EXPECT_FALSE(poppy->lookATPlayer);
  EXPECT_FALSE(poppy->GetComponent<Animator>()->GetBool("resting"));

  // Following, she does not stop to face the player; the contact is only logged.
  poppy->FollowthePlayer(true);
  // The first meeting may have logged the same line, so the log is emptied to make sure the one
  // found below belongs to this contact.
  Log::ClearCaptured();
  PutAvatar(Pos(poppy) + poppy->transform().forward() * 1.0f);
  Frames(3);
  EXPECT_FALSE(poppy->lookATPlayer);
  EXPECT_TRUE(Logged("Player"));
}

TEST_F(StreetCharacterTest, AFollowerKeepsUpWithTheAvatarAndStopsFollowingOnRequest) {
  Open();
  AICharacter* milo = Street("Milo");
  milo->FollowthePlayer(true);
  EXPECT_EQ(milo->characterPosition, AICharacter::CharacterPosition::follow);
  GameObject* avatar = Runtime::scene().FindWithTag("Player");
  Seconds(12);
  EXPECT_LT(Vector3::Distance(Pos(milo), avatar->transform().position()), 2.5f);
  milo->FollowthePlayer(false);
  EXPECT_EQ(milo->characterPosition, AICharacter::CharacterPosition::normal);
}

// Following replaces the goal for a while, so the school mode and the waypoint both have to
// survive it and come back together.
TEST_F(StreetCharacterTest, FollowingStopsAtSchoolBackToTheSchoolWaypointItWasHeadingFor) {
  Open();
  AICharacter* luna = Street("Luna");
  luna->GoToSchool();
  ASSERT_TRUE(luna->schoolTime);
  EXPECT_EQ(luna->Player, luna->schooltarget[0]);
  luna->FollowthePlayer(true);
  Seconds(2);
  luna->FollowthePlayer(false);
  EXPECT_TRUE(luna->schoolTime);
  EXPECT_EQ(luna->Player, luna->schooltarget[0]);
  // The agent's own destination is checked two frames later, since a restored goal is of no use if
  // the agent still heads for the avatar.
  Frames(2);
  const Vector3 gate = luna->schooltarget[0]->transform().position();
  EXPECT_LT(Vector3::Distance(luna->agent->destination(), gate), 1e-3f);
}

TEST_F(StreetCharacterTest, SchoolSeatsEveryoneAndLeavingGlidesOneSecondBeforeTheCircuit) {
  Open();
  std::vector<AICharacter*> all = Runtime::scene().FindObjectsOfType<AICharacter>();
  ASSERT_EQ(all.size(), 6u);
  for (auto* c : all) c->GoToSchool();
  int frames = 0;
  // True only when all six sit at the same time, so those who arrive early have to stay seated
  // until the last one is there.
  auto seated = [&] {
    for (auto* c : all)
      if (c->characterPosition != AICharacter::CharacterPosition::sitDawn) return false;
    return true;
  };
  while (!seated() && frames++ < 60 * 90) Frames(1);
  ASSERT_TRUE(seated()) << "every character reaches its desk";
  // The sitting state is entered before the glide onto the seat is over, so the position is
  // checked only after a few seconds.
  Seconds(4);
  AICharacter* bea = Street("Bea");
  EXPECT_LT(Vector3::Distance(Pos(bea), bea->setPosition1->transform().position()), 0.3f) << "glided onto the seat";

  for (auto* c : all) c->LeaveSchool();
  EXPECT_EQ(bea->characterPosition, AICharacter::CharacterPosition::sitstop);
  const Vector3 seat = Pos(bea);
  const Vector3 stand = bea->setPosition2->transform().position();
  // The glide lasts 60 frames. Checking after 59 and again after 61 pins its length without
  // depending on rounding in the frame that ends it.
  Frames(59);
  EXPECT_EQ(bea->characterPosition, AICharacter::CharacterPosition::sitstop) << "still getting up after 59 frames";
  EXPECT_LT(Vector3::Distance(Pos(bea), stand), Vector3::Distance(seat, stand)) << "gliding toward the stand-up pose";
  Frames(2);
  EXPECT_EQ(bea->characterPosition, AICharacter::CharacterPosition::normal);
  EXPECT_FALSE(bea->schoolTime);
  EXPECT_EQ(bea->Player, bea->targetrace[0]);
}

// The glide between seat and stand-up pose ignores walls, so it must not start from the street.
// Leaving after one second, long before the desk, has to return to the normal mode at once.
TEST_F(StreetCharacterTest, LeavingSchoolOnTheWayToTheDeskWalksBackInsteadOfGliding) {
  Open();
  AICharacter* kai = Street("Kai");
  kai->GoToSchool();
  Seconds(1);
  kai->LeaveSchool();
  EXPECT_EQ(kai->characterPosition, AICharacter::CharacterPosition::normal) << "no glide from the street";
  const std::vector<Footprint> solids = Solids();
  // Seventy frames are longer than the one-second glide, so a glide started by mistake would be
  // seen over its whole length.
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    for (const Footprint& s : solids) ASSERT_FALSE(s.Inside(Pos(kai), 0.05f));
  }
  EXPECT_FALSE(kai->schoolTime);
  EXPECT_EQ(kai->Player, kai->targetrace[0]);
}

TEST_F(StreetCharacterTest, WithoutAnAvatarTheyKeepToTheirCircuitsAndFollowingIsIgnored) {
  Open(/*withAvatar=*/false);
  AICharacter* poppy = Street("Poppy");
  EXPECT_EQ(poppy->Player, poppy->targetrace[0]);
  int errors = 0;
  // Only lines that name AICharacter are counted, because other parts of the town may report the
  // missing avatar as well.
  for (const LogLine& l : Log::Captured()) errors += l.error && l.text.find("AICharacter") != std::string::npos;
  EXPECT_EQ(errors, 6) << "one line for each street character";
  poppy->FollowthePlayer(true);
  EXPECT_EQ(poppy->characterPosition, AICharacter::CharacterPosition::normal);
  const Vector3 start = Pos(poppy);
  Seconds(3);
  // Three seconds at 1.5 are 4.5 units in a straight line; 3 leaves room for a bend.
  EXPECT_GT(Vector3::Distance(Pos(poppy), start), 3.0f) << "still walking its circuit";
}

// The panel has to tell the character it shows from the one that follows. After Milo is met it
// shows Milo, yet stopping must release Poppy.
TEST_F(StreetCharacterTest, TheTalkPanelOffersFollowAndStopAlwaysReleasesTheFollower) {
  Open();
  SpeakSystem* speak = Runtime::scene().FindObjectOfType<SpeakSystem>();
  ASSERT_NE(speak, nullptr);
  AICharacter* poppy = Street("Poppy");
  AICharacter* milo = Street("Milo");
  Seconds(1);
  PutAvatar(Pos(poppy) + poppy->transform().forward() * 1.0f);
  Frames(3);
  EXPECT_TRUE(speak->speakButton->activeSelf());
  EXPECT_EQ(speak->nameText->text(), "Poppy");
  EXPECT_EQ(speak->aiplayer, &poppy->gameObject());
  speak->FollowPlayer(true);
  EXPECT_EQ(poppy->characterPosition, AICharacter::CharacterPosition::follow);
  EXPECT_TRUE(speak->unfollow->activeSelf());

  // Meeting Milo while Poppy follows: the panel shows Milo, the button stays as it was.
  const bool buttonBefore = speak->speakButton->activeSelf();
  PutAvatar(Pos(milo) + milo->transform().forward() * 1.0f);
  Frames(3);
  EXPECT_EQ(speak->aiplayer, &milo->gameObject());
  EXPECT_EQ(speak->speakButton->activeSelf(), buttonBefore);
  speak->FollowPlayer(false);
  EXPECT_EQ(poppy->characterPosition, AICharacter::CharacterPosition::normal) << "the follower is the one released";
  EXPECT_FALSE(speak->unfollow->activeSelf());

  // During school nobody offers to talk.
  speak->ShowButton(false);
  // The button is hidden and the selection dropped first, so that a button seen at the end can
  // only come from the meeting during school.
  speak->deselectAICharacter();
  for (auto* c : Runtime::scene().FindObjectsOfType<AICharacter>()) c->GoToSchool();
  // Taking the avatar away for a few frames ends the contact with Milo, so putting it back is a
  // new meeting.
  PutAvatar({0, 0, 30});
  Frames(3);
  PutAvatar(Pos(milo) + milo->transform().forward() * 1.0f);
  Frames(3);
  EXPECT_FALSE(speak->speakButton->activeSelf());
}

// Limbs are posed only where a camera can see them, and a character walking back into view is
// posed in that same frame.
TEST_F(StreetCharacterTest, LimbsSwingInViewAndKeepStillOutOfIt) {
  Open();
  AICharacter* c = Street("Poppy");
  ASSERT_NE(c, nullptr);
  const Transform* leg = c->transform().Find("LegL");
  ASSERT_NE(leg, nullptr);
  // The town's cameras follow the avatar; this test aims its own.
  const std::vector<Camera*> town = Camera::allCameras();
  ASSERT_FALSE(town.empty());
  for (Camera* k : town) k->setEnabled(false);
  Transform& eye = Runtime::scene().CreateObject("TestEye")->AddComponent<Camera>()->transform();
  // The eye stays in the same place relative to her in both cases and only its direction changes:
  // at her, or at a point 60 units above, which leaves her out of view.
  auto aim = [&](bool atHer) {
    const Vector3 at = Pos(c) + Vector3(0, 1, 0);
    eye.setPosition(at + Vector3(0, 2, -6));
    eye.LookAt(atHer ? at : at + Vector3(0, 60, 0));
  };
  // The greatest turn of her left leg over a third of a second, the camera kept where it aims.
  auto swing = [&](bool atHer) {
    float most = 0;
    aim(atHer);
    Frames(1);
    // Taken after one frame with the new aim, so a pose left over from the earlier view is not
    // counted as a swing.
    const Quaternion first = leg->localRotation();
    for (int i = 0; i < 20; ++i) {
      // She walks on, so the eye is moved along before each of the 20 frames.
      aim(atHer);
      Frames(1);
      most = std::max(most, Quaternion::Angle(first, leg->localRotation()));
    }
    return most;
  };
  Frames(30);
  // Standing still she would not swing her legs, and the comparison would say nothing about the
  // camera.
  ASSERT_GT(Speed(c), 0.1f) << "she walks her circuit";
  EXPECT_GT(swing(true), 10) << "seen, her legs swing";
  EXPECT_EQ(swing(false), 0) << "seen by nobody, they keep still";
  // Back in view: posed in the very frame, as her left leg swings opposite to her right.
  const Transform* right = c->transform().Find("LegR");
  aim(true);
  Frames(1);
  const Quaternion rest = Quaternion::identity();
  // The angle from rest has no sign, so legs at 20 degrees forward and 20 back compare as equal.
  EXPECT_NEAR(Quaternion::Angle(rest, leg->localRotation()), Quaternion::Angle(rest, right->localRotation()), 0.5f);
  EXPECT_GT(swing(true), 10);
}

}  // namespace
}  // namespace pt
