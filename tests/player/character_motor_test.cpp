// The motor on real collision: speed bands, ramps, gravity, ledges, ceilings, gait modes.
#include <cmath>

#include "FloorWorld.h"
#include "player/CharacterStateBase.h"

namespace pt {
namespace {

using player_Motor = FloorWorld;

TEST_F(player_Motor, StickValuesPickTheSpeedBandOfTheGait) {
  enum Gait { Jog, Walk, Sprint };
  struct Case {
    Gait gait;
    float stick;
    float target;
  };
  const Case cases[] = {
      {Jog, 0.5f, 2},     {Jog, 0.51f, 4},    {Jog, 1, 4},        {Walk, 0.2f, 2},  {Walk, 1, 2},
      {Sprint, 0.33f, 2}, {Sprint, 0.6f, 4},  {Sprint, 0.7f, 6},  {Sprint, 1, 6},
      // Below 0.01 units/s of asked speed the band is left as it was (here: the 4 of the warm-up).
      {Jog, 0.002f, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "gait " << k.gait << " stick " << k.stick);
    scene.Unload();
    Floor();
    Character* c = MakeCharacter({0, 0, 0});
    scene.Awaken();
    Settle(c);
    CrossInput::SetAxis("Vertical", 1);
    Frames(2);
    // The gait changes after the frame's stick reading, so the band follows a frame later.
    if (k.gait == Walk) Press("Toggle Walk");
    if (k.gait == Sprint) CrossInput::SetButtonDown("Sprint");
    Frames(1);
    CrossInput::SetAxis("Vertical", k.stick);
    Frames(1);
    EXPECT_EQ(c->IsWalking(), k.gait == Walk);
    EXPECT_EQ(c->IsSprinting(), k.gait == Sprint);
    EXPECT_FLOAT_EQ(c->targetHorizontalSpeed(), k.target);
    CrossInput::SetButtonUp("Sprint");
  }
}

TEST_F(player_Motor, SpeedRampsUpThenSlowsAlongTheLastDirectionAndStopsBelowOneTenth) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  CrossInput::SetAxis("Horizontal", 1);
  Frames(1);
  EXPECT_NEAR(c->currentHorizontalSpeed(), 10 * kFrame, 1e-4f);
  Frames(59);
  EXPECT_FLOAT_EQ(c->currentHorizontalSpeed(), 4);
  EXPECT_NEAR(c->HorizontalSpeed(), 4, 0.05f);  // measured by the mover, on open ground
  EXPECT_NEAR(c->transform().forward().x, 1, 1e-3f);  // turned to face +X

  CrossInput::SetAxis("Horizontal", 0);
  float last = c->currentHorizontalSpeed();
  float lastX = c->transform().position().x;
  int frames = 0;
  while (c->currentHorizontalSpeed() > 0 && frames < 100) {
    Frames(1);
    ++frames;
    const float now = c->currentHorizontalSpeed();
    // Slows by 10 units/s² until it is within 0.1 of standing, then stands at once.
    if (now > 0) EXPECT_NEAR(last - now, 10 * kFrame, 1e-3f);
    else EXPECT_LT(last, 0.1f + 10 * kFrame);
    EXPECT_GE(c->transform().position().x, lastX);  // still going the way it went
    last = now;
    lastX = c->transform().position().x;
  }
  EXPECT_EQ(frames, 24);  // 4 / (10/60) = 24, the last step snapping the rest
  EXPECT_NEAR(c->transform().forward().x, 1, 1e-3f);
  EXPECT_FLOAT_EQ(c->MoveVector().x, 1);
}

TEST_F(player_Motor, OnTheGroundTheVerticalSpeedIsTheGroundHoldEveryFrame) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  CrossInput::SetAxis("Vertical", 1);
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_FLOAT_EQ(c->CurrentVerticalSpeed(), -9);
    EXPECT_EQ(c->CurrentState(), CharacterStateBase::GROUNDED_STATE);
  }
  EXPECT_TRUE(c->IsGrounded());
  EXPECT_NEAR(c->transform().position().y, 0, 0.1f);
}

TEST_F(player_Motor, AFallNeverExceedsTheFallLimit) {
  Character* c = MakeCharacter({500, 400, 0});  // far off the floor
  scene.Awaken();
  float lowest = 0;
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    lowest = std::min(lowest, c->VerticalSpeed());
    EXPECT_GE(c->CurrentVerticalSpeed(), -38);
  }
  EXPECT_FLOAT_EQ(c->CurrentVerticalSpeed(), -38);
  EXPECT_NEAR(lowest, -38, 0.01f);
  EXPECT_EQ(c->CurrentState(), CharacterStateBase::IN_AIR_STATE);
}

TEST_F(player_Motor, WalkingOffALedgeStartsTheFallFromRest) {
  scene.Unload();
  Box("Ledge", {0, -0.5f, 0}, {4, 1, 4});  // ends at z = 2, nothing below
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  CrossInput::SetAxis("Vertical", 1);
  const int n = FramesUntil([&] { return c->CurrentState() == CharacterStateBase::IN_AIR_STATE; }, 120);
  ASSERT_GT(n, 0);
  EXPECT_FLOAT_EQ(c->CurrentVerticalSpeed(), 0);  // not the ground hold of -9
  Frames(1);
  EXPECT_NEAR(c->CurrentVerticalSpeed(), -27 * kFrame, 1e-3f);
}

TEST_F(player_Motor, JumpRisesLandsAndCannotJumpAgainInTheAir) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  Press("Jump");
  Frames(1);
  EXPECT_EQ(c->CurrentState(), CharacterStateBase::JUMPING_STATE);
  EXPECT_FLOAT_EQ(c->CurrentVerticalSpeed(), 10);
  EXPECT_EQ(c->animator()->GetCurrentStateName(0), "JumpRun");
  Frames(10);
  const float before = c->CurrentVerticalSpeed();
  Press("Jump");
  Frames(1);
  EXPECT_LT(c->CurrentVerticalSpeed(), before);  // no second take-off
  float peak = 0;
  const int n = FramesUntil(
      [&] {
        peak = std::max(peak, c->transform().position().y);
        return c->CurrentState() == CharacterStateBase::GROUNDED_STATE;
      },
      120);
  ASSERT_GT(n, 0);
  EXPECT_NEAR(peak, 10 * 10 / (2 * 27.0f), 0.25f);  // v² / 2g
}

TEST_F(player_Motor, ACeilingEndsTheRiseAtOnce) {
  // Head at 1.6; the ceiling's underside at 1.9.
  Box("Ceiling", {0, 2.4f, 0}, {4, 1, 4});
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  Press("Jump");
  Frames(1);
  const int n = FramesUntil([&] { return c->CurrentVerticalSpeed() < 0; }, 60);
  // Free, the rise would last 10 / 27 s = 22 frames; under the ceiling it ends within a few.
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 4);
  EXPECT_LE(c->transform().position().y + 1.6f, 1.9f + 1e-3f);
}

TEST_F(player_Motor, SprintIsReadOnlyOnTheGroundAndLettingGoJogsEvenAfterWalking) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  Press("Toggle Walk");
  Frames(1);
  ASSERT_TRUE(c->IsWalking());
  Press("Jump");
  Frames(1);
  CrossInput::SetButtonDown("Sprint");
  Frames(5);
  EXPECT_FALSE(c->IsSprinting());  // in the air the gait stays
  EXPECT_TRUE(c->IsWalking());
  ASSERT_GT(FramesUntil([&] { return c->CurrentState() == CharacterStateBase::GROUNDED_STATE; }, 120), 0);
  Frames(1);
  EXPECT_TRUE(c->IsSprinting());
  EXPECT_FLOAT_EQ(c->maxHorizontalSpeed(), 6);
  CrossInput::SetButtonUp("Sprint");
  Frames(1);
  EXPECT_TRUE(c->IsJogging());
  EXPECT_FALSE(c->IsWalking());
  EXPECT_FLOAT_EQ(c->maxHorizontalSpeed(), 4);
}

TEST_F(player_Motor, GaitPropertiesFollowTheirRules) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  EXPECT_TRUE(c->IsJogging());
  c->ToggleWalk();
  EXPECT_TRUE(c->IsWalking());
  c->ToggleWalk();
  EXPECT_TRUE(c->IsJogging());
  c->IsSprinting(true);
  c->ToggleWalk();  // sprinting becomes walking
  EXPECT_TRUE(c->IsWalking());
  EXPECT_FALSE(c->IsSprinting());
  // A mode change alone does not move the band: that waits for the next stick reading.
  c->MoveVector({0, 0, 1});
  EXPECT_FLOAT_EQ(c->targetHorizontalSpeed(), 2);
  c->IsJogging(true);
  EXPECT_FLOAT_EQ(c->targetHorizontalSpeed(), 2);
  c->MoveVector({0, 0, 1});
  EXPECT_FLOAT_EQ(c->targetHorizontalSpeed(), 4);
  // A tiny input is kept as it is, not normalised.
  c->MoveVector({0, 0, 0.001f});
  EXPECT_FLOAT_EQ(c->MoveVector().z, 0.001f);
}

TEST_F(player_Motor, FacingModesExcludeEachOtherOnlyThroughTheirSetters) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  RotationSettings& r = c->RotationSettings();
  r.UseControlRotation(true);
  EXPECT_FALSE(r.OrientRotationToMovement());
  r.UseControlRotation(false);
  EXPECT_FALSE(r.OrientRotationToMovement());
  r.OrientRotationToMovement(true);
  EXPECT_FALSE(r.UseControlRotation());

  // With the look heading in charge the body turns with "Mouse X" at once.
  r.UseControlRotation(true);
  CrossInput::SetAxis("Mouse X", 10);  // 30 degrees a frame
  Frames(2);
  EXPECT_NEAR(c->transform().eulerAngles().y, 60, 1e-3f);
  EXPECT_NEAR(PlayerInput::lookAngle, 60, 1e-3f);
}

TEST_F(player_Motor, AWallStopsTheCapsule) {
  Box("Wall", {0, 1, 3}, {6, 2, 0.5f});  // its near face at z = 2.75
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  CrossInput::SetAxis("Vertical", 1);
  Frames(180);
  EXPECT_LE(c->transform().position().z, 2.75f - 0.3f + 1e-3f);
  EXPECT_NEAR(c->HorizontalSpeed(), 0, 0.05f);  // pushing, not moving
  EXPECT_FLOAT_EQ(c->currentHorizontalSpeed(), 4);
}

}  // namespace
}  // namespace pt
