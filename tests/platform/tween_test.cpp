/*
 * Tests the easing curves as plain functions, then the tweens that move and scale objects with
 * them. The curve tests need no scene. The others run on a fixture that makes its scene the
 * current one, starts a tween on an object and steps frames of a quarter second, so positions and
 * callback counts can be worked out by hand. Tweens, game time and the current scene are static
 * state, which the fixture resets around each test.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene.h"
#include "platform/time.h"

namespace pt {
namespace {

// The three variants of one curve shape, grouped so that the symmetry test can derive two of them
// from the third. Linear has no variants and is in no family.
struct Family {
  Ease in, out, inOut;
};
constexpr Family kFamilies[] = {
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},       {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},       {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},       {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic}, {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndIsContinuousThere) {
  // Walks the enum by number, so its values have to run from 0 to kEaseCount - 1 without gaps.
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = static_cast<Ease>(i);
    EXPECT_EQ(Tween::Evaluate(e, 0), 0.0f) << Tween::Name(e);
    EXPECT_EQ(Tween::Evaluate(e, 1), 1.0f) << Tween::Name(e);
    // Progress outside 0..1 is clamped to the nearer end; without that a late frame would run past
    // the target.
    EXPECT_EQ(Tween::Evaluate(e, -3), 0.0f) << Tween::Name(e);
    EXPECT_EQ(Tween::Evaluate(e, 7), 1.0f) << Tween::Name(e);
    // The exact ends must not hide a jump: the formula itself has to arrive there.
    EXPECT_NEAR(Tween::Evaluate(e, 1e-5f), 0.0f, 0.01f) << Tween::Name(e);
    EXPECT_NEAR(Tween::Evaluate(e, 1 - 1e-5f), 1.0f, 0.01f) << Tween::Name(e);
  }
}

TEST(TweenEase, OutMirrorsInAndInOutJoinsHalvesOfBoth) {
  for (const Family& f : kFamilies) {
    for (float t = 0.05f; t < 1; t += 0.05f) {
      EXPECT_NEAR(Tween::Evaluate(f.out, t), 1 - Tween::Evaluate(f.in, 1 - t), 1e-4f) << Tween::Name(f.out) << " " << t;
      // InOut plays In at half size up to the middle, then Out. For the quadratic family t = 0.25
      // gives In(0.5) / 2 = 0.125, and t = 0.75 gives 0.5 + Out(0.5) / 2 = 0.875.
      const float expectInOut =
          t < 0.5f ? Tween::Evaluate(f.in, 2 * t) / 2 : 0.5f + Tween::Evaluate(f.out, 2 * t - 1) / 2;
      // InOutBack and InOutElastic use their own constants for each half; the others are exact.
      if (f.inOut != Ease::InOutBack && f.inOut != Ease::InOutElastic) {
        EXPECT_NEAR(Tween::Evaluate(f.inOut, t), expectInOut, 1e-4f) << Tween::Name(f.inOut) << " " << t;
      }
    }
    // Back and Elastic are checked here too: their own constants must still meet at the middle.
    EXPECT_NEAR(Tween::Evaluate(f.inOut, 0.5f), 0.5f, 1e-4f) << Tween::Name(f.inOut);
  }
}

TEST(TweenEase, KnownValuesOfThePublishedCurves) {
  struct Case {
    Ease ease;
    float t, value;
  };
  // The negative values are right: Back and Elastic swing below the start. InOutBack at 0.25 is
  // -0.0997, not half of InBack at 0.5 (-0.0438), which shows its separate constant.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},       {Ease::InCubic, 0.5f, 0.125f},
      {Ease::InQuart, 0.5f, 0.0625f},     {Ease::InQuint, 0.5f, 0.03125f},   {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::InExpo, 0.5f, 0.03125f},     {Ease::InCirc, 0.5f, 0.1339746f},  {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::InElastic, 0.5f, -0.015625f}, {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InOutElastic, 0.25f, 0.0119694f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Tween::Evaluate(c.ease, c.t), c.value, 1e-5f) << Tween::Name(c.ease) << " at " << c.t;
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Tween::Clear();
    Scene::SetCurrent(&scene);
    coin = scene.CreateObject("Coin");
    scene.Awaken();
  }
  // Runs before the scene member is destroyed, so no tween and no current-scene pointer outlives
  // the objects it refers to.
  void TearDown() override {
    Tween::Clear();
    Scene::SetCurrent(nullptr);
  }
  // 0.25 is exact in binary, so four frames add up to exactly one second and a tween ends on the
  // expected frame, with no rounding to push it to the next.
  void Frames(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
  Scene scene{"tweens"};
  GameObject* coin = nullptr;
};

TEST_F(TweenTest, AMoveEndsExactlyOnItsTargetAndCallsBackOnce) {
  coin->transform().setPosition({1, 1, 1});
  const Vector3 target{3.1f, -2.7f, 7.3f};
  int done = 0;
  const TweenId id = Tween::Move(*coin, target, 1.0f, Ease::OutBack, [&] { ++done; });
  ASSERT_NE(id, 0u);
  Frames(2);
  EXPECT_TRUE(Tween::IsRunning(id));
  EXPECT_EQ(done, 0);
  const Vector3 half = coin->transform().position();
  // Two frames are half of the one-second move: the start, 1, plus the eased share of the distance
  // 3.1 - 1 = 2.1.
  EXPECT_NEAR(half.x, 1 + 2.1f * Tween::Evaluate(Ease::OutBack, 0.5f), 1e-4f);
  Frames(2);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(Tween::IsRunning(id));
  const Vector3 p = coin->transform().position();
  // Compared exactly: the last step has to land on the target itself, since start + (target -
  // start) can be off by a rounding error.
  EXPECT_EQ(p.x, target.x);
  EXPECT_EQ(p.y, target.y);
  EXPECT_EQ(p.z, target.z);
  Frames(3);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, ACallbackMayStartTheNextMoveOfTheSameObject) {
  int legs = 0;
  Tween::Move(*coin, {4, 0, 0}, 0.5f, Ease::Linear, [&] {
    ++legs;
    // Adds a tween while the finished one is still calling back, so the step must cope with its
    // set of tweens changing under it.
    Tween::Move(*coin, {4, 4, 0}, 0.5f, Ease::Linear, [&] { ++legs; });
  });
  Frames(2);
  EXPECT_EQ(legs, 1);
  EXPECT_EQ(coin->transform().position(), Vector3(4, 0, 0));  // the new leg starts next frame
  EXPECT_EQ(Tween::runningCount(), 1);
  Frames(1);
  // One frame is half of the 0.5 s leg, so y is 2 of 4.
  EXPECT_EQ(coin->transform().position(), Vector3(4, 2, 0));
  Frames(1);
  EXPECT_EQ(legs, 2);
  EXPECT_EQ(Tween::runningCount(), 0);
}

TEST_F(TweenTest, DestroyedObjectsAndUnloadedScenesEndTheirTweensQuietly) {
  GameObject* star = scene.CreateObject("Star");
  GameObject* gem = scene.CreateObject("Gem");
  int calls = 0;
  const TweenId a = Tween::Move(*coin, {5, 0, 0}, 1, Ease::Linear, [&] { ++calls; });
  const TweenId b = Tween::Scale(*star, {2, 2, 2}, 1, Ease::Linear, [&] { ++calls; });
  const TweenId c = Tween::MoveLocal(*gem, {0, 3, 0}, 1, Ease::Linear, [&] { ++calls; });
  Frames(1);
  // Covers both ways to go: for the immediate destroy the tween is checked at once, for the other
  // one after further frames.
  scene.Destroy(coin);
  scene.DestroyImmediate(star);
  EXPECT_FALSE(Tween::IsRunning(b));
  Frames(5);
  EXPECT_FALSE(Tween::IsRunning(a));
  EXPECT_EQ(calls, 1);  // only the gem arrived
  EXPECT_FALSE(Tween::IsRunning(c));

  GameObject* pearl = scene.CreateObject("Pearl");
  const TweenId d = Tween::Move(*pearl, {1, 1, 1}, 1, Ease::Linear, [&] { ++calls; });
  scene.Unload();
  EXPECT_FALSE(Tween::IsRunning(d));
  EXPECT_EQ(Tween::runningCount(), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, CancelStopsWhereItIsWithoutTheCallback) {
  bool called = false;
  const TweenId id = Tween::Move(*coin, {8, 0, 0}, 1, Ease::Linear, [&] { called = true; });
  Frames(1);
  Tween::Cancel(id);
  Frames(4);
  EXPECT_FALSE(called);
  EXPECT_FALSE(Tween::IsRunning(id));
  // One frame of 0.25 s out of 1 s covers 2 of the 8 units, and the object stays there.
  EXPECT_EQ(coin->transform().position(), Vector3(2, 0, 0));
  Tween::Cancel(id);  // twice, and unknown ids, are harmless
  Tween::Cancel(0);
}

TEST_F(TweenTest, ZeroDurationLandsOnTheNextStepAndGameTimeDrivesIt) {
  int done = 0;
  Tween::Move(*coin, {0, 9, 0}, 0, Ease::InOutQuad, [&] { ++done; });
  // Even with no duration the callback waits for a frame and is not run inside Move.
  EXPECT_EQ(done, 0);
  Frames(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(coin->transform().position(), Vector3(0, 9, 0));

  Tween::Move(*coin, {0, 9, 4}, 1, Ease::Linear);
  Time::setTimeScale(0.5f);
  // Two frames of 0.25 s at half speed are 0.25 s of game time, a quarter of the way from z 0 to
  // 4.
  Frames(2);
  Time::setTimeScale(1);
  EXPECT_EQ(coin->transform().position(), Vector3(0, 9, 1));
}

}  // namespace
}  // namespace pt
