// The animation feed, the idle variations and slow motion.
#include <set>

#include "FloorWorld.h"
#include "player/GameController.h"
#include "player/IdleStateBehaviour.h"
#include "player/ListExtensions.h"

namespace pt {
namespace {

using player_AnimationGlue = FloorWorld;

// Walks one character through jump, fall, landing, wall and retreat, comparing the Animator's
// parameters with the motor's own values at each stage.
TEST_F(player_AnimationGlue, TheGraphSeesMeasuredSpeedsAndTheGroundedFlag) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  Animator* a = c->animator();
  EXPECT_TRUE(a->GetBool(CharacterAnimator::IS_GROUNDED));
  // Down and up both arrive before the next frame, so this relies on a tap shorter than a frame
  // still being seen as a jump.
  Press("Jump");
  Frames(3);
  EXPECT_FALSE(a->GetBool("IsGrounded"));
  EXPECT_GT(a->GetFloat("VerticalSpeed"), 5);  // rising
  EXPECT_FLOAT_EQ(a->GetFloat(CharacterAnimator::VERTICAL_SPEED), c->VerticalSpeed());
  // 3 + 25 frames make 28/60 = 0.47 s since the tap, beyond the peak at 10/27 = 0.37 s but still
  // in the air.
  Frames(25);  // past the top of the jump (10 / 27 s)
  EXPECT_FALSE(a->GetBool("IsGrounded"));
  EXPECT_LT(a->GetFloat("VerticalSpeed"), 0);  // falling
  // FramesUntil gives -1 when the limit runs out, so a positive count means it landed. The wall
  // part needs a grounded character, hence the ASSERT.
  ASSERT_GT(FramesUntil([&] { return a->GetBool("IsGrounded"); }, 60), 0);

  // Against a wall the motor still asks for speed but the graph is told what really happened.
  Box("Wall", {0, 1, 1}, {4, 2, 0.4f});
  // The wall's near face is at z = 1 - 0.2 = 0.8, so a capsule of radius 0.3 is stopped near z =
  // 0.5, well within the 60 frames.
  CrossInput::SetAxis("Vertical", 1);
  Frames(60);
  EXPECT_GT(c->currentHorizontalSpeed(), 3);
  EXPECT_LT(a->GetFloat(CharacterAnimator::HORIZONTAL_SPEED), 0.05f);
  EXPECT_EQ(a->GetCurrentStateName(0), "Idle");
  // Backing away from the wall leaves the motion unblocked, so the parameter must again match the
  // measured speed and be clearly above zero.
  CrossInput::SetAxis("Vertical", -1);
  Frames(30);
  EXPECT_NEAR(a->GetFloat("HorizontalSpeed"), c->HorizontalSpeed(), 1e-5f);
  EXPECT_GT(a->GetFloat("HorizontalSpeed"), 2);
}

TEST_F(player_AnimationGlue, AfterAFullIdleOneOfTwoVariationsPlaysAndBothComeUp) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  Animator* a = c->animator();
  std::set<std::string> seen;
  std::string last = "Idle";
  float idleTime = 0;
  // 3600 frames are one minute of game time, enough for several idles. SetUp seeds Random with 1,
  // which keeps the picks repeatable.
  for (int i = 0; i < 60 * 60; ++i) {
    Frames(1);
    const std::string now(a->GetCurrentStateName(0));
    if (now != last && now != "Idle") {
      seen.insert(now);
      EXPECT_TRUE(now == "IdleThinking" || now == "IdleRejected") << now;
      // Only ever once the idle clip has played through.
      EXPECT_GT(idleTime, 1) << now;
    }
    // Stored after the check above, so on the frame a variation appears idleTime still holds the
    // last progress seen in Idle. A value of 1 is one full pass of the clip.
    if (now == "Idle") idleTime = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    last = now;
  }
  EXPECT_EQ(seen, (std::set<std::string>{"IdleThinking", "IdleRejected"}));
}

TEST_F(player_AnimationGlue, LeavingIdleBeforeItsEndFiresNoVariation) {
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  Settle(c);
  Animator* a = c->animator();
  ASSERT_EQ(a->GetCurrentStateName(0), "Idle");
  Frames(60);  // half the clip
  CrossInput::SetAxis("Vertical", 1);
  Frames(30);
  // Without proof that Idle was really left, the two false flags below would say nothing about an
  // early exit.
  ASSERT_NE(a->GetCurrentStateName(0), "Idle");
  EXPECT_FALSE(a->GetBool("IdleThinking"));
  EXPECT_FALSE(a->GetBool("IdleRejected"));
}

// The behaviour is called by hand with a made-up state info. No frame runs between the calls, so
// the graph cannot react to the flags before they are read.
TEST_F(player_AnimationGlue, IdleBehaviourBuildsItsListOnceAndResetsItsPickOnExit) {
  GameObject* o = scene.CreateObject("Probe");
  Animator* a = o->AddComponent<Animator>();
  a->controller = Resources::LoadAnimationGraph("Animations/player.json");
  scene.Awaken();
  Frames(1);
  IdleStateBehaviour b;
  AnimatorStateInfo info;
  b.OnStateEnter(*a, info, 0);
  ASSERT_EQ(b.idleStates, (std::vector<int>{CharacterAnimator::IDLE_THINKING, CharacterAnimator::IDLE_REJECTED}));
  // 0.99 and 1.01 bracket the end of the first pass: no flag just before it, the picked flag just
  // after.
  info.normalizedTime = 0.99f;
  b.OnStateUpdate(*a, info, 0);
  EXPECT_FALSE(a->GetBool(b.nextIdleState));
  info.normalizedTime = 1.01f;
  b.OnStateUpdate(*a, info, 0);
  EXPECT_TRUE(a->GetBool(b.nextIdleState));
  b.OnStateExit(*a, info, 0);
  EXPECT_FALSE(a->GetBool(b.nextIdleState));
  // A second entry must reuse the list; appending again would give 4 entries.
  b.OnStateEnter(*a, info, 0);
  EXPECT_EQ(b.idleStates.size(), 2u);

  EXPECT_EQ(ListExtensions::GetRandomElement(std::vector<int>{}), 0);  // error line, default value
  EXPECT_TRUE(Log::Captured().back().error);
  std::set<int> picks;
  // With 200 draws from three values, missing one by chance is practically impossible.
  for (int i = 0; i < 200; ++i) picks.insert(ListExtensions::GetRandomElement(std::vector<int>{1, 2, 3}));
  EXPECT_EQ(picks, (std::set<int>{1, 2, 3}));
}

TEST_F(player_AnimationGlue, SlowMotionTogglesTheTimeScaleAndSlowsTheWholeGame) {
  GameObject* o = scene.CreateObject("Game");
  auto* gc = o->AddComponent<GameController>();
  // Set before Awaken, since the rate is expected in Time before any frame has run. The test's own
  // steps stay at 1/60 s.
  gc->targetFrameRate = 30;
  Character* c = MakeCharacter({0, 0, 0});
  scene.Awaken();
  EXPECT_EQ(Time::targetFrameRate(), 30);
  Settle(c);
  CrossInput::SetAxis("Vertical", 1);
  // The first second brings the character up to speed, so the next one measures steady travel.
  Frames(60);
  const float z0 = c->transform().position().z;
  Frames(60);
  const float fullSpeed = c->transform().position().z - z0;

  Press("Slow Motion");
  Frames(1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
  // Read after the frame that takes the press, so all 60 measured frames run at scale 0.2: 0.2 s
  // of game time and a fifth of the distance.
  const float z1 = c->transform().position().z;
  Frames(60);
  EXPECT_NEAR(c->transform().position().z - z1, fullSpeed * 0.2f, 0.05f);

  Press("Slow Motion");
  Frames(1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  // Set elsewhere to something else: one press brings it back to 1, not to slow motion.
  Time::setTimeScale(0.5f);
  Press("Slow Motion");
  Frames(1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

}  // namespace
}  // namespace pt
