// The input reader: camera-relative movement and the shared look angles.
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "player/MathfExtensions.h"
#include "player/PlayerInput.h"

#include <gtest/gtest.h>

namespace pt {
namespace {

// Checks how the virtual axes become a movement vector and a pair of look angles, and the angle
// and speed helpers beside them. The tests write the axes and call the readers directly, without
// running scene frames. Heading and tilt are static and carry over from call to call, so the
// fixture resets them before each test, and tests write them by hand where the start value
// matters. The helper test has no fixture and sets the clock itself, because the speed helpers
// scale their step by the frame time.
class player_Input : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    PlayerInput::Reset();
    Scene::SetCurrent(&scene);
  }
  void TearDown() override {
    InputFeed::Reset();
    Scene::SetCurrent(nullptr);
  }
  Camera* MakeCamera(Vector3 euler) {
    GameObject* o = scene.CreateObject("Eye");
    o->transform().setEulerAngles(euler);
    return o->AddComponent<Camera>();
  }
  Scene scene{"input"};
};

TEST_F(player_Input, MovementIsRelativeToTheCamerasLevelHeadingAndNeverLongerThanOne) {
  CrossInput::SetAxis("Horizontal", 1);
  CrossInput::SetAxis("Vertical", 1);
  Vector3 m = PlayerInput::GetMovementInput(nullptr);
  EXPECT_NEAR(m.magnitude(), 1, 1e-5f);  // not 1.41
  EXPECT_NEAR(m.x, m.z, 1e-5f);

  // Turned to +X and tilted down: forward is +X, right is -Z, each level.
  CrossInput::SetAxis("Horizontal", 0);
  Camera* turned = MakeCamera({30, 90, 0});
  m = PlayerInput::GetMovementInput(turned);
  EXPECT_TRUE(m == Vector3(1, 0, 0)) << m.x << " " << m.y << " " << m.z;
  // Only longer vectors are shortened: half a stick stays 0.5, here along the camera's right,
  // which is -Z.
  CrossInput::SetAxis("Horizontal", 0.5f);
  CrossInput::SetAxis("Vertical", 0);
  m = PlayerInput::GetMovementInput(turned);
  EXPECT_TRUE(m == Vector3(0, 0, -0.5f)) << m.x << " " << m.y << " " << m.z;

  // Looking straight down, "Vertical" has no level forward to push along.
  Camera* down = MakeCamera({90, 0, 0});
  CrossInput::SetAxis("Horizontal", 0);
  CrossInput::SetAxis("Vertical", 1);
  EXPECT_LT(PlayerInput::GetMovementInput(down).magnitude(), 1e-4f);
  // Vertical is still 1 and still adds nothing, while the camera's right is level and gives the
  // full length.
  CrossInput::SetAxis("Horizontal", 1);
  m = PlayerInput::GetMovementInput(down);
  EXPECT_NEAR(m.x, 1, 1e-4f);
  EXPECT_NEAR(m.z, 0, 1e-4f);
}

TEST_F(player_Input, HeadingWrapsWithTheSignOfItsSumAndTiltKeepsItsLimits) {
  struct Case {
    float start, mouseX, heading;
  };
  // Each call adds three times "Mouse X" to the heading: 350 + 20 = 370 becomes 10, and 100 - 150
  // = -50 is left alone.
  const Case cases[] = {
      {350, 20.0f / 3, 10},    // 370 wraps to 10
      {-350, -20.0f / 3, -10},  // -370 wraps to -10, keeping its sign
      {100, -50, -50},          // crossing zero is no wrap
      {0, 120, 0},              // exactly a turn
  };
  for (const Case& k : cases) {
    PlayerInput::lookAngle = k.start;
    CrossInput::SetAxis("Mouse X", k.mouseX);
    PlayerInput::GetMouseRotationInput(3, -75, 45);
    EXPECT_NEAR(PlayerInput::lookAngle, k.heading, 1e-3f) << "from " << k.start;
  }

  CrossInput::SetAxis("Mouse X", 0);
  CrossInput::SetAxis("Mouse Y", 40);  // 120 degrees a call
  // The limited value is what gets stored, so the surplus does not pile up: after five calls
  // upwards the tilt is 45, and the first call downwards already gives 45 - 120 = -75.
  for (int i = 0; i < 5; ++i) PlayerInput::GetMouseRotationInput(3, -75, 45);
  EXPECT_FLOAT_EQ(PlayerInput::tiltAngle, 45);
  CrossInput::SetAxis("Mouse Y", -40);
  for (int i = 0; i < 5; ++i) PlayerInput::GetMouseRotationInput(3, -75, 45);
  EXPECT_FLOAT_EQ(PlayerInput::tiltAngle, -75);

  // The rotation pitches by minus the tilt: a positive tilt looks up.
  CrossInput::SetAxis("Mouse Y", 0);
  PlayerInput::tiltAngle = 30;
  PlayerInput::lookAngle = 90;
  // Both mouse axes are 0, so the call returns the angles just set: y is sin 30 = 0.5 and x is cos
  // 30, about 0.87.
  const Quaternion q = PlayerInput::GetMouseRotationInput(3, -75, 45);
  const Vector3 f = q * Vector3::forward();
  EXPECT_GT(f.y, 0.4f);
  EXPECT_GT(f.x, 0.8f);
}

TEST_F(player_Input, EveryCallAdvancesTheSharedAngles) {
  CrossInput::SetAxis("Mouse X", 1);
  const Quaternion first = PlayerInput::GetMouseRotationInput(3, -75, 45);
  // No frame passes between the calls, yet the heading moves by 3 again. Code that needs the
  // rotation twice in a frame must keep the first result.
  const Quaternion second = PlayerInput::GetMouseRotationInput(3, -75, 45);
  EXPECT_FLOAT_EQ(PlayerInput::lookAngle, 6);
  EXPECT_NEAR(first.eulerAngles().y, 3, 1e-3f);
  EXPECT_NEAR(second.eulerAngles().y, 6, 1e-3f);
}

TEST(player_MathfExtensions, ClampAngleFoldsFirstAndTheSpeedHelpersNeverOvershoot) {
  // Folding comes before clamping: -400 + 360 = -40 lies within the limits, whereas clamping -400
  // directly would give -75.
  EXPECT_FLOAT_EQ(MathfExtensions::ClampAngle(-400, -75, 45), -40);
  EXPECT_FLOAT_EQ(MathfExtensions::ClampAngle(400, -75, 45), 40);
  EXPECT_FLOAT_EQ(MathfExtensions::ClampAngle(100, -75, 45), 45);
  EXPECT_FLOAT_EQ(MathfExtensions::ClampAngle(-100, -75, 45), -75);

  Time::Reset();
  // With half a second per frame, gravity takes -30 to -43.5, held at -38. An acceleration of 4
  // adds 2, so 5 stops at 6, and the flag turns the push negative. Slowing from 1 by 2 stops at 0
  // instead of reversing.
  Time::BeginFrame(0.5f);
  EXPECT_FLOAT_EQ(MathfExtensions::ApplyGravity(-30, 27, 38), -38);
  EXPECT_FLOAT_EQ(MathfExtensions::ApplyGravity(0, 20, 38), -10);
  EXPECT_FLOAT_EQ(MathfExtensions::AccelerateSpeed(5, 4, 6, false), 6);
  EXPECT_FLOAT_EQ(MathfExtensions::AccelerateSpeed(-5, 4, 6, true), -6);
  EXPECT_FLOAT_EQ(MathfExtensions::AccelerateSpeed(0, 4, 6, true), -2);
  EXPECT_FLOAT_EQ(MathfExtensions::DecelerateSpeed(1, 4), 0);
  EXPECT_FLOAT_EQ(MathfExtensions::DecelerateSpeed(-1, 4), 0);
  EXPECT_FLOAT_EQ(MathfExtensions::DecelerateSpeed(-3, 4), -1);
  // The clock is static, so the half-second frame must not leak into later tests.
  Time::Reset();
}

}  // namespace
}  // namespace pt
