/*
 * Checks the platform math types against values worked out by hand: quaternions, vectors, the
 * SmoothDamp spring, scalar helpers, colours and matrices. Most tests loop over a table of cases
 * and name the failing row through SCOPED_TRACE or an index. ExpectNear compares component by
 * component with an explicit tolerance, while EXPECT_EQ on vectors and quaternions goes through
 * the type's own operator==, which for vectors accepts tiny differences. Tests of bad input run on
 * the MathLog fixture, which empties the captured log before and after, so that ErrorLogged
 * reports just what the test itself caused.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/log.h"

namespace pt {

// Found by gtest through argument lookup, so it has to live in pt itself; static keeps it private.
static void PrintTo(const Vector3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

// Loose enough for float error after a few trig calls, tight enough to catch a wrong axis.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-4f) {
  // A NaN component fails here, because the check needs a difference at or below the tolerance and
  // no comparison with NaN is true.
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Looks at everything captured since the last ClearCaptured. A test that checks several calls in a
// row has to clear in between, or the first error would satisfy the later checks too.
bool ErrorLogged() {
  for (const LogLine& l : Log::Captured())
    if (l.error) return true;
  return false;
}

class MathLog : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink(nullptr);
    // The capture is shared state outside the fixture, so an error left by an earlier test would
    // otherwise count as this one's.
    Log::ClearCaptured();
  }
  void TearDown() override { Log::ClearCaptured(); }
};

TEST(MathQuaternion, EulerRotatesAxesInZThenXThenYOrder) {
  struct Case {
    Vector3 euler, in, out;
  };
  // Worked example for {0, 90, 90} on up: Z by 90 takes up to left, X does nothing, then Y by 90
  // takes left to forward. With Y first, up would stay put and Z would leave it pointing left, so
  // a swapped order fails.
  const Case cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      // These two only come out right with Z applied first, then X, then Y.
      {{0, 90, 90}, Vector3::up(), Vector3::forward()},
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},
      {{90, 90, 0}, Vector3::up(), Vector3::right()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Euler(" << c.euler.x << "," << c.euler.y << "," << c.euler.z << ")");
    ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
  }
  // A turn about one axis must agree with AngleAxis, in sign as well as in size.
  EXPECT_EQ(Quaternion::Euler(0, 90, 0), Quaternion::AngleAxis(90, Vector3::up()));
  // A zero axis gives no direction to turn about, so the expected result is no rotation rather
  // than NaN from normalizing it.
  EXPECT_EQ(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity());
}

TEST(MathQuaternion, EulerAnglesReadBackIn0To360) {
  struct Case {
    Vector3 in, out;
  };
  // Pitches stay strictly between -90 and 90. Past that, two triples compete: (100, 0, 0) and (80,
  // 180, 180) are the same rotation, so the read-back could differ from the input without being
  // wrong.
  const Case cases[] = {
      {{-30, 400, 10}, {330, 40, 10}},
      {{10, 20, 30}, {10, 20, 30}},
      {{0, 0, 0}, {0, 0, 0}},
      {{45, -90, -45}, {45, 270, 315}},
      {{-89, 179, 181}, {271, 179, 181}},
      {{80, 720, -360}, {80, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Euler" << testing::PrintToString(c.in));
    const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    // 0 and 360 are the same angle; compare on the circle, then insist on the range.
    EXPECT_NEAR(Mathf::DeltaAngle(e.x, c.out.x), 0, 1e-2f);
    EXPECT_NEAR(Mathf::DeltaAngle(e.y, c.out.y), 0, 1e-2f);
    EXPECT_NEAR(Mathf::DeltaAngle(e.z, c.out.z), 0, 1e-2f);
    // DeltaAngle above would accept 330 and -30 alike; these bounds pin the range to 0 inclusive
    // and 360 exclusive.
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0);
      EXPECT_LT(a, 360);
    }
  }
  // Straight up or down there is no unique answer, but the angles must give the same rotation.
  for (const Vector3 gimbal : {Vector3(90, 30, 20), Vector3(-90, 10, 50)}) {
    // At a pitch of 90 or -90, yaw and roll turn about the same line and just their combination
    // survives. The test therefore rebuilds a rotation from the angles and compares rotations, not
    // triples.
    const Quaternion q = Quaternion::Euler(gimbal);
    EXPECT_EQ(Quaternion::Euler(q.eulerAngles()), q) << testing::PrintToString(gimbal);
  }
  // Wrapping -1e-5 by adding 360 rounds to exactly 360 in float, since floats just below 360 are
  // about 3e-5 apart. The result has to be brought back under 360 after that rounding.
  const Vector3 tiny = Quaternion::Euler(0, -1e-5f, 0).eulerAngles();
  EXPECT_LT(tiny.y, 360);
}

TEST(MathQuaternion, LookRotationAimsForwardAndKeepsUp) {
  struct Case {
    Vector3 forward, up;
  };
  const Case cases[] = {
      {Vector3::right(), Vector3::up()},
      {Vector3::back(), Vector3::up()},
      {{1, 1, 0}, Vector3::up()},
      {{0, -2, 3}, Vector3::up()},
      {{1, 0, 1}, {0.3f, 1, 0}},  // up not at right angles to forward
      {Vector3::forward(), Vector3::right()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "forward " << testing::PrintToString(c.forward));
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    // Several inputs are not unit length, such as (0, -2, 3), while a rotated unit axis is, hence
    // the normalized expectation.
    ExpectNear(q * Vector3::forward(), c.forward.normalized());
    // Aiming forward correctly still leaves the roll about that direction open; the three checks
    // on up settle it.
    const Vector3 up = q * Vector3::up();
    EXPECT_NEAR(Vector3::Dot(up, c.forward), 0, 1e-4f);
    // The new up lies in the plane of forward and the wanted up, on the wanted side.
    EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(c.forward, c.up)), 0, 1e-4f);
    EXPECT_GT(Vector3::Dot(up, c.up), 0);
  }
  EXPECT_EQ(Quaternion::LookRotation(Vector3::back()), Quaternion::Euler(0, 180, 0));
  // With forward unchanged, asking for up to point right is a pure roll: Z by -90 takes up to
  // right.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::forward(), Vector3::right()), Quaternion::Euler(0, 0, -90));
  // Without a direction to look in, the expected result is identity.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  // Forward parallel to up: still aims forward.
  ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
  // Just the aim is checked in these parallel cases. Up gives no hint about roll there, so many
  // rotations are equally right and the test does not tie the code to one.
  ExpectNear(Quaternion::LookRotation({0, -3, 0}) * Vector3::forward(), Vector3::down());
}

TEST(MathQuaternion, FromToRotationIncludingOpposites) {
  // For opposite vectors such as up and down the cross product is zero, so the turn axis has to
  // come from somewhere else. Any perpendicular axis will do, which is why the test checks where
  // the vector lands and not the quaternion.
  const Vector3 pairs[][2] = {
      {Vector3::forward(), Vector3::right()},
      {{1, 2, 3}, {-2, 0.5f, 1}},
      {Vector3::up(), Vector3::down()},
      {Vector3::right(), {-5, 0, 0}},
      {Vector3::forward(), Vector3::forward()},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::PrintToString(p[0]) + " -> " + testing::PrintToString(p[1]));
    // A rotation cannot change length, so both ends are normalized: right to (-5, 0, 0) is
    // expected to land on (-1, 0, 0).
    ExpectNear(Quaternion::FromToRotation(p[0], p[1]) * p[0].normalized(), p[1].normalized());
  }
}

TEST(MathQuaternion, SlerpTakesShortestPathAndClamps) {
  const Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
  EXPECT_EQ(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
  EXPECT_EQ(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0));
  // Slerp clamps t to 0..1, so 2 and -1 give the two ends. SlerpUnclamped with t = 2 carries on
  // past b to 2 * 90 = 180 degrees.
  EXPECT_EQ(Quaternion::Slerp(a, b, 2), b);
  EXPECT_EQ(Quaternion::Slerp(a, b, -1), a);
  EXPECT_EQ(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 180, 0));
  // -b is the same turn as b; the halfway point must not swing the long way round.
  const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  EXPECT_EQ(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0));
  // The short way from 10 to 350 crosses 0, so halfway is no rotation; the long way would end at
  // 180.
  EXPECT_EQ(Quaternion::Slerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f), a);
  // Lerp needs the same sign handling. At t = 0.5 a normalized straight blend matches the slerp by
  // symmetry; at 0.25 it would not, so the expected value holds for the midpoint.
  EXPECT_EQ(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0));
  // Nearly equal inputs take the straight-blend branch and must stay unit length.
  const Quaternion close = Quaternion::Slerp(a, Quaternion::Euler(0, 0.01f, 0), 0.5f);
  EXPECT_NEAR(Quaternion::Dot(close, close), 1, 1e-6f);

  EXPECT_NEAR(Quaternion::Angle(a, b), 90, 1e-3f);
  // The angle between rotations must ignore the quaternion's sign as well; taken literally, negB
  // would look much farther away than 90 degrees.
  EXPECT_NEAR(Quaternion::Angle(a, negB), 90, 1e-3f);
  EXPECT_EQ(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0));
  // A step limit larger than the remaining 90 degrees stops at b instead of turning past it.
  EXPECT_EQ(Quaternion::RotateTowards(a, b, 500), b);
}

TEST(MathQuaternion, InverseAndComposition) {
  const Quaternion q = Quaternion::Euler(20, -70, 35);
  const Vector3 v(1, -2, 3);
  EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity());
  ExpectNear(Quaternion::Inverse(q) * (q * v), v);
  const Quaternion r = Quaternion::Euler(-5, 15, 100);
  // The right-hand factor of a product acts first: r turns v, then q turns the result. The two
  // rotations use unrelated angles about three axes, so a swapped product would not pass by
  // symmetry.
  ExpectNear((q * r) * v, q * (r * v));
  // Rotation keeps length.
  EXPECT_NEAR((q * v).magnitude(), v.magnitude(), 1e-4f);
}

TEST(MathVector, AnglesAndSlerp) {
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(), {1, 0, 1}), 45, 1e-3f);
  // A zero vector has no direction; the answer must be exactly 0, not NaN from dividing by its
  // length.
  EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0);
  // The sign is taken about the third argument: seen with up as the axis, forward to right is
  // positive and forward to left negative.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90, 1e-3f);

  // Direction swings by angle, length goes 2 -> 4 linearly.
  ExpectNear(Vector3::Slerp(Vector3::right() * 2, Vector3::forward() * 4, 0.5f),
             Vector3(1, 0, 1).normalized() * 3);
  // A third of the 90 degrees is 30, or PI / 6, so x is cos 30 and z is sin 30. A straight blend
  // would give (2/3, 0, 1/3), which is neither unit length nor at that angle.
  ExpectNear(Vector3::Slerp(Vector3::right(), Vector3::forward(), 1.0f / 3),
             Vector3(std::cos(Mathf::PI / 6), 0, std::sin(Mathf::PI / 6)));
  ExpectNear(Vector3::Slerp(Vector3::right(), Vector3::forward(), 5), Vector3::forward());
  // Between opposite vectors the swing could go through any plane. The test asks for unit length
  // and a right angle to the start, and leaves the plane to the implementation.
  const Vector3 opposite = Vector3::Slerp(Vector3::right(), Vector3::left(), 0.5f);
  EXPECT_NEAR(opposite.magnitude(), 1, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(opposite, Vector3::right()), 0, 1e-4f);
  // Zero has no direction to swing from, so the result is the plain halfway point of 0 and 2 along
  // up.
  ExpectNear(Vector3::Slerp(Vector3::zero(), Vector3::up() * 2, 0.5f), Vector3::up());

  // A length of 1e-6 counts as too short to have a direction, so the result is zero rather than
  // right.
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
  EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
  // This fixes the handedness: up cross forward is right, and swapping the operands would give
  // left.
  EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
}

TEST(MathVector, MovesProjectionsAndEquality) {
  EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), {10, 0, 0}, 3), Vector3(3, 0, 0));
  // The step of 3 is longer than the distance of 1, so it lands on the target instead of passing
  // it.
  EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), {1, 0, 0}, 3), Vector3(1, 0, 0));
  EXPECT_EQ(Vector3::ClampMagnitude({0, 3, 4}, 1), Vector3(0, 0.6f, 0.8f));
  // A length of 0.5 is under the limit of 1 and stays as it is; the clamp shortens but does not
  // stretch.
  EXPECT_EQ(Vector3::ClampMagnitude({0, 0.3f, 0.4f}, 1), Vector3(0, 0.3f, 0.4f));
  // The axis is not unit length, so the division by its squared length matters: the dot product is
  // 8, 8 / 4 = 2, and 2 * (0, 2, 0) gives (0, 4, 0).
  EXPECT_EQ(Vector3::Project({3, 4, 5}, {0, 2, 0}), Vector3(0, 4, 0));
  EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), Vector3(3, 0, 5));
  // Projecting on a zero vector would divide by zero; the expected answer is zero.
  EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero());
  EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), Vector3(2, 4, 6));
  // Equality is a squared distance below 1e-10, i.e. closer than 1e-5.
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3 + 5e-6f));
  // Squared, the 5e-6 above is 2.5e-11 and under the limit, while 2e-5 gives 4e-10 and is over it.
  EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3 + 2e-5f));
  EXPECT_TRUE(Vector2(1, 2) == Vector2(1, 2 + 5e-6f));
  EXPECT_FALSE(Vector2(1, 2) == Vector2(1, 2.001f));
  EXPECT_NEAR(Vector2(3, 4).normalized().y, 0.8f, 1e-6f);
  EXPECT_TRUE(Vector2::Lerp({0, 0}, {2, 2}, -1) == Vector2(0, 0));
}

TEST(MathSmoothDamp, OneStepMatchesTheSpringFormula) {
  // smoothTime 1, dt 0.1: omega 2, x 0.2, exp = 1 / (1 + 0.2 + 0.48*0.04 + 0.235*0.008).
  const double exp = 1 / 1.22108;
  float v = 0;
  // With change = 0 - 10 and temp = (0 + 2 * -10) * 0.1 = -2, the position is 10 + (-10 - 2) *
  // exp, and the velocity is (0 - 2 * -2) * exp = 4 * exp.
  EXPECT_NEAR(Mathf::SmoothDamp(0, 10, v, 1, 0.1f), 10 - 12 * exp, 1e-4);
  EXPECT_NEAR(v, 4 * exp, 1e-4);
  // maxSpeed 1 limits the change to maxSpeed * smoothTime = 1, as if the target were at 1.
  v = 0;
  // The limited change is -1 and temp is -0.2, which gives 1 - 1.2 * exp and a velocity of 0.4 *
  // exp.
  EXPECT_NEAR(Mathf::SmoothDamp(0, 100, v, 1, 0.1f, 1), 1 - 1.2 * exp, 1e-4);
  EXPECT_NEAR(v, 0.4 * exp, 1e-4);
  // A zero-length frame changes nothing.
  v = 3;
  EXPECT_EQ(Mathf::SmoothDamp(5, 10, v, 1, 0), 5);
  EXPECT_EQ(v, 3);
}

TEST(MathSmoothDamp, ConvergesWithoutOvershootCarryingVelocity) {
  float x = 0, v = 0, last = 0;
  // 240 frames are 4 seconds, over 13 times the smooth time, so the spring has settled by the end.
  // The ASSERTs stop at the first frame that moves back or passes the target.
  for (int i = 0; i < 240; ++i) {
    x = Mathf::SmoothDamp(x, 10, v, 0.3f, 1.0f / 60);
    ASSERT_GE(x, last);
    ASSERT_LE(x, 10);
    last = x;
  }
  EXPECT_NEAR(x, 10, 1e-3f);
  EXPECT_NEAR(v, 0, 1e-2f);

  // Velocity carries over: the same step from rest and from a run-up lands in different places.
  float rest = 0, moving = 20;
  // The velocity is passed by reference and changed by the call, so the two calls need a variable
  // each.
  EXPECT_GT(Mathf::SmoothDamp(0, 10, moving, 0.3f, 0.02f), Mathf::SmoothDamp(0, 10, rest, 0.3f, 0.02f));
  // Even on the target, momentum carries it off (and back later).
  float coast = 5;
  // Starting on the target is not an overshoot, so the clamp expected further down must not
  // trigger here.
  EXPECT_GT(Mathf::SmoothDamp(10, 10, coast, 0.3f, 0.02f), 10);

  // Coming in fast from close by: clamp on the target and stop dead instead of passing it.
  float fast = 100;
  // 0.1 from the target at speed 100, the step would go past. Position and velocity are both
  // pinned; leftover velocity would carry the next step beyond the target. The pair after this
  // mirrors it from above.
  EXPECT_EQ(Mathf::SmoothDamp(9.9f, 10, fast, 0.3f, 0.1f), 10);
  EXPECT_EQ(fast, 0);
  float fastDown = -100;
  EXPECT_EQ(Mathf::SmoothDamp(10.1f, 10, fastDown, 0.3f, 0.1f), 10);
  EXPECT_EQ(fastDown, 0);

  Vector3 vel(0, 0, 100);
  EXPECT_EQ(Vector3::SmoothDamp({0, 0, 9.9f}, {0, 0, 10}, vel, 0.3f, 0.1f), Vector3(0, 0, 10));
  EXPECT_EQ(vel, Vector3::zero());

  // The vector form moves along the line to the target like the scalar one does along an axis.
  Vector3 p, pv;
  float s = 0, sv = 0;
  // (1, 2, 2) has length 3, so dir is a unit vector and dir * 6 lies exactly as far away as the
  // scalar target 6.
  const Vector3 dir = Vector3(1, 2, 2) / 3;
  for (int i = 0; i < 30; ++i) {
    // The limit of 4 with smooth time 0.5 caps the change at 2, well under the starting distance
    // of 6. It has to apply to the vector's length: capping x, y and z separately would bend the
    // path off the line and break the comparison.
    p = Vector3::SmoothDamp(p, dir * 6, pv, 0.5f, 1.0f / 30, 4);
    s = Mathf::SmoothDamp(s, 6, sv, 0.5f, 1.0f / 30, 4);
  }
  ExpectNear(p, dir * s);

  // Angles go the short way across 0.
  float av = 0;
  // From 350 the target 10 is treated as 370, a change of +20 rather than -340, so both the angle
  // and the velocity go up.
  const float a = Mathf::SmoothDampAngle(350, 10, av, 0.3f, 0.1f);
  EXPECT_GT(a, 350);
  EXPECT_GT(av, 0);
}

TEST(MathScalar, RemaindersAndAngles) {
  struct Case {
    float got, want;
  };
  // Fmod keeps the sign of its first argument, while Repeat wraps into 0 up to but not including
  // the length. PingPong folds a period of twice the length: 3 with length 2 gives 2 - |3 - 2| =
  // 1. DeltaAngle lies above -180 and up to 180, so -180 and 540 both become 180. LerpAngle does
  // not wrap its result, hence 360. SmoothStep at 0.25 is 10 * 0.0625 * 2.5 = 1.5625.
  const Case cases[] = {
      {Mathf::Fmod(-30, 360), -30},
      {Mathf::Fmod(390, 360), 30},
      {Mathf::Fmod(30, -360), 30},
      {Mathf::Repeat(-30, 360), 330},
      {Mathf::Repeat(720, 360), 0},
      {Mathf::Repeat(-720, 360), 0},
      {Mathf::Repeat(2.5f, 1), 0.5f},
      {Mathf::PingPong(3, 2), 1},
      {Mathf::PingPong(4, 2), 0},
      {Mathf::PingPong(-1, 2), 1},
      {Mathf::DeltaAngle(350, 10), 20},
      {Mathf::DeltaAngle(10, 350), -20},
      {Mathf::DeltaAngle(0, 180), 180},
      {Mathf::DeltaAngle(0, -180), 180},
      {Mathf::DeltaAngle(0, 540), 180},
      {Mathf::DeltaAngle(-720, 45), 45},
      {Mathf::LerpAngle(350, 10, 0.5f), 360},
      {Mathf::MoveTowardsAngle(350, 10, 5), 355},
      {Mathf::MoveTowardsAngle(350, 10, 50), 10},
      {Mathf::MoveTowards(0, -10, 3), -3},
      {Mathf::Lerp(2, 4, 3), 4},
      {Mathf::LerpUnclamped(2, 4, 3), 8},
      {Mathf::InverseLerp(2, 4, 3), 0.5f},
      {Mathf::InverseLerp(2, 2, 3), 0},
      {Mathf::SmoothStep(0, 10, 0.5f), 5},
      {Mathf::SmoothStep(0, 10, 0.25f), 1.5625f},
      {Mathf::Sign(0), 1},
      {Mathf::Sign(-0.1f), -1},
  };
  // The calls have already run while the table was built, so the index, counted from 0, is what
  // identifies a failing row.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(cases[i].got, cases[i].want, 1e-4f) << "case " << i;
  // A value a hair below 0 must not come back as `length` itself.
  EXPECT_LT(Mathf::Repeat(-1e-6f, 360), 360);
  // Adding 360 to -1e-6 rounds to 360 itself in float. The lower bound rules out the other
  // shortcut, handing back the negative input.
  EXPECT_GE(Mathf::Repeat(-1e-6f, 360), 0);
  // 1.0f + 1e-7f rounds to the next float above 1, so the two arguments really differ.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
}

TEST(MathScalar, IntegerRounding) {
  struct Case {
    int got, want;
  };
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4. Values outside the int range
  // stop at INT_MAX or INT_MIN and NaN becomes 0, because a plain cast of such floats is undefined
  // behaviour in C++.
  const Case cases[] = {
      {Mathf::RoundToInt(2.5f), 2},   {Mathf::RoundToInt(3.5f), 4},    {Mathf::RoundToInt(-2.5f), -2},
      {Mathf::RoundToInt(-3.5f), -4}, {Mathf::RoundToInt(0.5f), 0},    {Mathf::RoundToInt(2.51f), 3},
      {Mathf::RoundToInt(-0.4f), 0},  {Mathf::RoundToInt(1e20f), INT_MAX}, {Mathf::RoundToInt(NAN), 0},
      {Mathf::FloorToInt(-0.5f), -1}, {Mathf::CeilToInt(-0.5f), 0},    {Mathf::CeilToInt(1.01f), 2},
      {Mathf::FloorToInt(-1e20f), INT_MIN}, {Mathf::Clamp(7, 0, 5), 5}, {Mathf::Clamp(-7, 0, 5), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST_F(MathLog, BadScalarArgumentsLogAndStayFinite) {
  EXPECT_EQ(Mathf::Fmod(1, 0), 0);
  EXPECT_TRUE(ErrorLogged());
  // Cleared after each check, so that the next call has to log an error of its own.
  Log::ClearCaptured();
  EXPECT_EQ(Mathf::Repeat(5, 0), 0);
  EXPECT_TRUE(ErrorLogged());
  Log::ClearCaptured();
  EXPECT_EQ(Mathf::PingPong(5, -1), 0);
  EXPECT_TRUE(ErrorLogged());
}

TEST(MathColor, FromHexAcceptsOnlyHashSixOrEightHexDigits) {
  struct Good {
    const char* text;
    Color want;
  };
  // Six digits imply an alpha of 1. Hex 80 is 128, so the channel is 128 / 255, about 0.502, and
  // not 0.5. Case does not matter, even when mixed.
  const Good good[] = {
      {"#ff8000", {1, 128 / 255.0f, 0, 1}},
      {"#FF8000", {1, 128 / 255.0f, 0, 1}},
      {"#00000000", {0, 0, 0, 0}},
      {"#aBcDeF80", {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 0x80 / 255.0f}},
  };
  for (const Good& g : good) {
    Color c;
    ASSERT_TRUE(Color::FromHex(g.text, c)) << g.text;
    EXPECT_TRUE(c == g.want) << g.text;
  }
  // Some entries have the right length and fail on content alone: "#-f8000" and "#ff 800" are
  // seven characters like a good colour, and a number parser that accepts signs or blanks would
  // let them through. Null and empty must be refused before any character is read.
  const char* bad[] = {nullptr, "", "#", "ff8000", "#ff800", "#ff80000", "#ff800000f", "#gg8000",
                       "#ff8000 ", " #ff8000", "#ff 800", "#fff", "0xff8000", "#-f8000"};
  for (const char* b : bad) {
    // Four distinct, unusual values, so that even one channel written before the failure shows up.
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(Color::FromHex(b, c)) << (b ? b : "(null)");
    EXPECT_TRUE(c == Color(0.1f, 0.2f, 0.3f, 0.4f)) << "output touched on failure";
  }
  EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 1));
}

TEST(MathMatrix, TrsAndInverseRoundTrip) {
  // The scale differs per axis, so applying it after the rotation instead of before would change
  // the result.
  const Vector3 t(3, -1, 7), s(2, 0.5f, 3);
  const Quaternion r = Quaternion::Euler(30, 60, -15);
  const Matrix4 m = Matrix4::TRS(t, r, s);
  const Vector3 p(1, 2, -3);
  ExpectNear(m.MultiplyPoint(p), t + r * Vector3::Scale(s, p));
  // A vector is a direction: scale and rotation apply, translation does not.
  ExpectNear(m.MultiplyVector(p), r * Vector3::Scale(s, p));
  // Column-major: translation sits in m[12..14].
  EXPECT_EQ(m.m[12], 3);
  EXPECT_EQ(m.m[14], 7);

  const Matrix4 inv = m.inverse();
  ExpectNear(inv.MultiplyPoint(m.MultiplyPoint(p)), p);
  const Matrix4 id = m * inv;
  // In a 4x4 array of 16 the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 1 : 0, 1e-5f) << "element " << i;
  // Product order: (a * b) applies b first.
  const Matrix4 move = Matrix4::TRS({10, 0, 0}, Quaternion::identity(), Vector3::one());
  const Matrix4 turn = Matrix4::TRS(Vector3::zero(), Quaternion::Euler(0, 90, 0), Vector3::one());
  // Turn takes forward to (1, 0, 0), then move adds 10 and gives 11. The other way round the point
  // would end at (1, 0, -10).
  ExpectNear((move * turn).MultiplyPoint(Vector3::forward()), {11, 0, 0});
}

TEST(MathMatrix, PerspectiveMapsNearFarToMinusOnePlusOne) {
  const float fov = 60, aspect = 16.0f / 9, n = 0.3f, f = 100;
  const Matrix4 proj = Matrix4::Perspective(fov, aspect, n, f);
  // Half the height of the view at distance 1, about 0.577 for 60 degrees. At distance 10 the top
  // edge is ten times as high, which the third case uses.
  const float h = std::tan(fov * 0.5f * Mathf::Deg2Rad);
  struct Case {
    Vector3 view, ndc;
  };
  // View space looks along +z here. NAN in the expected depth means that the row does not check
  // it.
  const Case cases[] = {
      {{0, 0, n}, {0, 0, -1}},
      {{0, 0, f}, {0, 0, 1}},
      {{0, h * 10, 10}, {0, 1, NAN}},            // top edge of the frustum
      {{-h * aspect * 5, 0, 5}, {-1, 0, NAN}},   // left edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.view));
    // MultiplyPoint has to divide by w: before that, the point on the top edge at distance 10 has
    // y = 10, and it becomes 1 after the division.
    const Vector3 got = proj.MultiplyPoint(c.view);
    EXPECT_NEAR(got.x, c.ndc.x, 1e-4f);
    EXPECT_NEAR(got.y, c.ndc.y, 1e-4f);
    if (!std::isnan(c.ndc.z)) {
      EXPECT_NEAR(got.z, c.ndc.z, 1e-4f);
    }
  }
  // Depth grows with distance, so GL_LESS keeps the nearer surface.
  EXPECT_LT(proj.MultiplyPoint({0, 0, 2}).z, proj.MultiplyPoint({0, 0, 3}).z);

  // Unprojecting NDC lands back on the view ray, with near and far on the clip planes.
  const Matrix4 unproject = proj.inverse();
  EXPECT_NEAR(unproject.MultiplyPoint({0, 0, -1}).z, n, 1e-4f);
  // The tolerance is wider at the far plane because depth is squeezed there: distance 50 already
  // maps to about 0.994, so a tiny error in NDC becomes a large one in distance.
  EXPECT_NEAR(unproject.MultiplyPoint({0, 0, 1}).z, f, 1e-2f);
  for (const Vector3 ndc : {Vector3(0.5f, -0.25f, 0.3f), Vector3(-1, 1, -0.9f), Vector3(0.9f, 0.1f, 0.99f)}) {
    ExpectNear(proj.MultiplyPoint(unproject.MultiplyPoint(ndc)), ndc, 1e-3f);
  }

  const Matrix4 ortho = Matrix4::Ortho(-4, 4, -2, 2, 1, 11);
  // Right edge, bottom edge and near plane map to 1, -1 and -1. The centre of the box maps back to
  // z = 6, halfway between 1 and 11.
  ExpectNear(ortho.MultiplyPoint({4, -2, 1}), {1, -1, -1});
  ExpectNear(ortho.MultiplyPoint({-4, 2, 11}), {-1, 1, 1});
  ExpectNear(ortho.inverse().MultiplyPoint({0, 0, 0}), {0, 0, 6});
}

TEST_F(MathLog, DegenerateMatricesLogAndFallBackToIdentity) {
  const Matrix4 identity;
  // Exact comparison, since the fallback is meant to be identity itself and not the outcome of a
  // calculation.
  auto isIdentity = [&](const Matrix4& m) {
    for (int i = 0; i < 16; ++i)
      if (m.m[i] != identity.m[i]) return false;
    return true;
  };
  // A y scale of 0 flattens space, so the determinant is zero and no inverse exists.
  EXPECT_TRUE(isIdentity(Matrix4::TRS(Vector3::one(), Quaternion::identity(), {1, 0, 1}).inverse()));
  EXPECT_TRUE(ErrorLogged());
  Log::ClearCaptured();
  // The four calls each break one rule that would divide by zero: near at 0, an aspect of 0, near
  // equal to far, and left equal to right.
  EXPECT_TRUE(isIdentity(Matrix4::Perspective(60, 1, 0, 100)));
  EXPECT_TRUE(isIdentity(Matrix4::Perspective(60, 0, 0.1f, 100)));
  EXPECT_TRUE(isIdentity(Matrix4::Perspective(60, 1, 10, 10)));
  EXPECT_TRUE(isIdentity(Matrix4::Ortho(0, 0, -1, 1, 0, 1)));
  EXPECT_TRUE(ErrorLogged());
}

}  // namespace
}  // namespace pt
