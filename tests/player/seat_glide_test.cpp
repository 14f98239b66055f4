// The seat glide and the O / P keys, and the master switch that silences everything.
#include "PlayerWorld.h"

namespace pt {
namespace {

using Position = Character::CharacterPosition;

class player_Seat : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    Floor();
    seat = scene.CreateObject("Seat");
    seat->transform().SetPositionAndRotation({3, 0, 4}, Quaternion::Euler(0, 90, 0));
    stand = scene.CreateObject("Stand");
    stand->transform().SetPositionAndRotation({3, 0, 2}, Quaternion::Euler(0, 180, 0));
    c = MakeCharacter({0, 0, 4});
    c->setPosition1 = seat;
    c->setPosition2 = stand;
    scene.Awaken();
    Settle(c);
  }
  float ToSeat() const { return Vector3::Distance(c->transform().position(), seat->transform().position()); }

  GameObject* seat = nullptr;
  GameObject* stand = nullptr;
  Character* c = nullptr;
};

TEST_F(player_Seat, SittingDownEasesIntoTheSeatWithoutInputOrGravity) {
  CrossInput::SetAxis("Vertical", 1);  // ignored while gliding
  c->SitStart();
  EXPECT_EQ(c->characterPosition(), Position::sitDawn);
  float before = ToSeat();
  const float y = c->transform().position().y;
  Frames(1);
  // About a sixtieth of the way each frame at 60 frames a second.
  EXPECT_NEAR(ToSeat(), before * (1 - kFrame), before * 0.01f);
  for (int i = 0; i < 300; ++i) {
    before = ToSeat();
    Frames(1);
    EXPECT_LT(ToSeat(), before);  // never passes it, never stops short of closing in
    EXPECT_NEAR(c->transform().position().y, y, 1e-4f);
  }
  EXPECT_LT(ToSeat(), 0.05f);  // (59/60)^300 of the way left
  EXPECT_LT(Quaternion::Angle(c->transform().rotation(), seat->transform().rotation()), 1.0f);
  EXPECT_EQ(c->animator()->GetCurrentStateName(0), "Sitting");
}

TEST_F(player_Seat, GettingUpReturnsToNormalOneSecondOfGameTimeLaterEvenIfSatDownAgain) {
  c->SitStart();
  Frames(30);
  c->SitStop();
  EXPECT_EQ(c->characterPosition(), Position::sitstop);
  Frames(30);
  c->SitStart();  // within the second: the wait still runs out
  EXPECT_EQ(c->characterPosition(), Position::sitDawn);
  const int n = FramesUntil([&] { return c->characterPosition() == Position::normal; }, 120);
  EXPECT_NEAR(n, 30, 1);

  // Slow motion stretches the wait: a fifth of the speed, five times the frames.
  Time::setTimeScale(0.2f);
  c->SitStop();
  EXPECT_NEAR(FramesUntil([&] { return c->characterPosition() == Position::normal; }, 600), 300, 2);
}

TEST_F(player_Seat, HoldingOSitsAndHoldingPGetsUp) {
  InputFeed::KeyDown("o");
  Frames(3);
  EXPECT_EQ(c->characterPosition(), Position::sitDawn);
  EXPECT_TRUE(c->animator()->GetCurrentStateName(0) == "SitDown");
  InputFeed::KeyUp("o");
  InputFeed::KeyDown("p");
  Frames(1);
  EXPECT_EQ(c->characterPosition(), Position::sitstop);
  InputFeed::KeyUp("p");
  Frames(1);
  EXPECT_EQ(c->animator()->GetCurrentStateName(0), "StandUp");
  ASSERT_GT(FramesUntil([&] { return c->characterPosition() == Position::normal; }, 120), 0);
  // Back on its feet it walks again, in the state it left.
  CrossInput::SetAxis("Vertical", 1);
  const float z = c->transform().position().z;
  Frames(30);
  EXPECT_GT(c->transform().position().z, z + 0.5f);
  // The sit request made while O was held does not replay once the graph is back in idle.
  CrossInput::SetAxis("Vertical", 0);
  for (int i = 0; i < 200; ++i) {
    Frames(1);
    ASSERT_NE(c->animator()->GetCurrentStateName(0), "SitDown") << "frame " << i;
  }
}

TEST_F(player_Seat, WithStartmoveOffNothingMovesAndTheKeysDoNothing) {
  c->Startmove = false;
  const Vector3 p = c->transform().position();
  CrossInput::SetAxis("Vertical", 1);
  InputFeed::KeyDown("o");
  Frames(30);
  EXPECT_EQ(c->characterPosition(), Position::normal);
  EXPECT_TRUE(c->transform().position() == p);
  EXPECT_FLOAT_EQ(c->currentHorizontalSpeed(), 0);
  InputFeed::KeyUp("o");
  // Switched on, it goes.
  c->Startmove = true;
  Frames(30);
  EXPECT_GT(c->transform().position().z, p.z + 0.5f);
}

TEST_F(player_Seat, WithoutASeatPoseOStaysOnTheGroundAndKeepsWalking) {
  c->setPosition1 = nullptr;
  const Vector3 p = c->transform().position();
  InputFeed::KeyDown("o");
  Frames(10);
  InputFeed::KeyUp("o");
  EXPECT_EQ(c->characterPosition(), Position::normal);
  EXPECT_TRUE(c->transform().position() == p);
  int traces = 0;
  for (const LogLine& l : Log::Captured()) traces += !l.error && l.text.find("no seat pose") != std::string::npos;
  EXPECT_EQ(traces, 1) << "one line for the whole hold, not one a frame";
  CrossInput::SetAxis("Vertical", 1);
  Frames(30);
  EXPECT_GT(c->transform().position().z, p.z + 0.5f) << "O froze the character";
}

TEST_F(player_Seat, AStandUpWithoutAStandPoseStaysPutWithOneErrorLine) {
  c->setPosition2 = nullptr;
  const Vector3 p = c->transform().position();
  c->SitStop();
  Frames(10);
  EXPECT_TRUE(c->transform().position() == p);
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error && l.text.find("seat pose") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace pt
