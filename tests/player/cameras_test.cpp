// The camera rig, the view switch, the turntable and the orbit camera's input hook.
#include <cmath>

#include "PlayerWorld.h"
#include "platform/camera.h"
#include "platform/virtual_camera.h"
#include "player/CameraController.h"
#include "player/CameraManager.h"
#include "player/CineCamera.h"
#include "player/rotation.h"

namespace pt {
namespace {

class player_Rig : public PlayerWorld {
 protected:
  // Rig at `at`; the pivot at head height; the camera behind it.
  CameraController* MakeRig(Vector3 at, GameObject* target) {
    GameObject* rig = scene.CreateObject("Rig");
    rig->transform().setPosition(at);
    GameObject* pivot = scene.CreateObject("Pivot", &rig->transform());
    pivot->transform().setLocalPosition({0, 1.5f, 0});
    GameObject* eye = scene.CreateObject("Camera", &pivot->transform());
    eye->transform().setLocalPosition({0, 0.5f, -5});
    eye->transform().setLocalEulerAngles({10, 20, 0});
    eye->AddComponent<Camera>();
    auto* cc = eye->AddComponent<CameraController>();
    cc->target = target;
    return cc;
  }
  GameObject* Mover(Vector3 at) {
    GameObject* o = scene.CreateObject("Target");
    o->setTag("Player");
    o->transform().setPosition(at);
    return o;
  }
};

TEST_F(player_Rig, WithSmoothTimeZeroTheRigStaysOnTheMovingTarget) {
  GameObject* target = Mover({4, 0, 2});
  CameraController* cc = MakeRig({0, 0, 0}, target);
  scene.Awaken();
  EXPECT_TRUE(cc->transform().localRotation() == Quaternion::identity());
  for (int i = 0; i < 20; ++i) {
    target->transform().setPosition({4 + i * 0.3f, 0, 2 - i * 0.1f});
    Frames(1);
    EXPECT_TRUE(cc->rig()->position() == target->transform().position()) << "frame " << i;
  }
  // A smooth time lags behind and closes in.
  cc->catchSpeedDamp = 0.5f;
  target->transform().setPosition({20, 0, 0});
  Frames(1);
  const float lag = Vector3::Distance(cc->rig()->position(), target->transform().position());
  EXPECT_GT(lag, 1);
  Frames(120);
  EXPECT_LT(Vector3::Distance(cc->rig()->position(), target->transform().position()), 0.05f);
}

TEST_F(player_Rig, TheRigCarriesTheHeadingAndThePivotTheTiltWithinTheLimits) {
  CameraController* cc = MakeRig({0, 0, 0}, Mover({0, 0, 0}));
  cc->rotationSmoothing = 0;
  scene.Awaken();
  CrossInput::SetAxis("Mouse X", 5);
  CrossInput::SetAxis("Mouse Y", 100);
  Frames(1);
  EXPECT_NEAR(cc->rig()->localEulerAngles().y, 15, 1e-3f);
  // Tilt 45 (the upper limit) is a pitch of -45: the pivot looks up.
  EXPECT_TRUE(cc->pivot()->localRotation() == Quaternion::Euler(-45, 0, 0));
  CrossInput::SetAxis("Mouse Y", -100);
  Frames(3);
  EXPECT_TRUE(cc->pivot()->localRotation() == Quaternion::Euler(75, 0, 0));

  // Smoothed, it turns a part of the way each frame.
  cc->rotationSmoothing = 15;
  CrossInput::SetAxis("Mouse X", 0);
  CrossInput::SetAxis("Mouse Y", 0);
  PlayerInput::lookAngle = 90;
  Frames(1);
  const float y = cc->rig()->localEulerAngles().y;
  EXPECT_GT(y, 15 + 1);
  EXPECT_LT(y, 90 - 1);
}

TEST_F(player_Rig, WithoutATargetTheRigStaysWhereTheScenePutItButTheAnglesStillAdvance) {
  CameraController* cc = MakeRig({1, 2, 3}, nullptr);
  scene.Awaken();
  const Quaternion pivot = cc->pivot()->localRotation();
  CrossInput::SetAxis("Mouse X", 2);
  Frames(5);
  EXPECT_TRUE(cc->rig()->position() == Vector3(1, 2, 3));
  EXPECT_TRUE(cc->rig()->localRotation() == Quaternion::identity());
  EXPECT_TRUE(cc->pivot()->localRotation() == pivot);
  EXPECT_FLOAT_EQ(PlayerInput::lookAngle, 30);
}

TEST_F(player_Rig, ATargetTagFindsTheSpawnedAvatarAndTheRigAndCharacterBothTurnTheAngles) {
  Floor();
  Character* avatar = MakeCharacter({5, 0, 5});
  CameraController* cc = MakeRig({0, 0, 0}, nullptr);
  cc->targetTag = "Player";
  avatar->useMainCamera = true;
  scene.Awaken();
  Settle(avatar);
  EXPECT_EQ(cc->target, &avatar->gameObject());
  EXPECT_EQ(avatar->Camera(), cc->GetComponent<Camera>());
  CrossInput::SetAxis("Mouse X", 1);
  Frames(1);
  EXPECT_FLOAT_EQ(PlayerInput::lookAngle, 6);  // 3 by the rig, 3 by the character's state

  // Pushing forward walks where the camera looks.
  CrossInput::SetAxis("Mouse X", 0);
  PlayerInput::lookAngle = 90;
  cc->rotationSmoothing = 0;
  Frames(1);
  CrossInput::SetAxis("Vertical", 1);
  const Vector3 p = avatar->transform().position();
  Frames(30);
  const Vector3 d = avatar->transform().position() - p;
  EXPECT_GT(d.x, 0.5f);
  EXPECT_NEAR(d.z, 0, 0.05f);
  EXPECT_TRUE(cc->rig()->position() == avatar->transform().position());

  // The avatar goes away: the rig lets go rather than follow a dead object.
  scene.Destroy(&avatar->gameObject());
  Frames(2);
  EXPECT_EQ(cc->target, nullptr);
}

TEST_F(player_Rig, AWallBetweenCameraAndAvatarPullsTheCameraInAtOnceAndItEasesBackOut) {
  GameObject* target = Mover({0, 0, 0});
  target->AddComponent<CharacterController>();  // the avatar's own capsule never pulls the camera in
  CameraController* cc = MakeRig({0, 0, 0}, target);
  cc->rotationSmoothing = 0;
  scene.Awaken();
  Frames(1);
  const Vector3 rest = cc->transform().localPosition();  // 5.02 behind and a little above the pivot
  ASSERT_NEAR(rest.magnitude(), std::sqrt(25.25f), 1e-4f);

  // A house wall 3 units behind the avatar: the camera stands in front of it from the same frame.
  GameObject* wall = Box("Wall", {0, 1, -3.5f}, {10, 6, 1});
  Frames(1);
  const float in = cc->transform().localPosition().magnitude();
  EXPECT_LT(-cc->transform().position().z, 3.0f) << "in front of the wall's face";
  EXPECT_GT(in, 2.0f);
  EXPECT_LT(Vector3::Angle(cc->transform().localPosition(), rest), 0.5f) << "along the same line";

  // The wall goes: out again, smoothly, and all the way.
  scene.Destroy(wall);
  Frames(2);  // the destroy lands at the end of the first
  const float step = cc->transform().localPosition().magnitude();
  EXPECT_GT(step, in);
  EXPECT_LT(step, rest.magnitude() - 0.5f) << "eases out, no jump";
  Frames(180);
  EXPECT_NEAR(cc->transform().localPosition().magnitude(), rest.magnitude(), 1e-3f);
}

class player_View : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    eye = scene.CreateObject("Eye");
    cam = eye->AddComponent<Camera>();
    normal = scene.CreateObject("Normal");
    normal->transform().SetPositionAndRotation({0, 2, -6}, Quaternion::Euler(10, 0, 0));
    face = scene.CreateObject("Face");
    face->transform().SetPositionAndRotation({0, 1.6f, -1}, Quaternion::Euler(0, 0, 0));
    GameObject* holder = scene.CreateObject("Views");
    views = holder->AddComponent<CameraManager>();
    views->Camera = eye;
    views->cameraPositionNormal = normal;
    views->cameraPositionFace = face;
    views->facePosition = 1;
    scene.Awaken();
  }
  GameObject* eye = nullptr;
  Camera* cam = nullptr;
  GameObject* normal = nullptr;
  GameObject* face = nullptr;
  CameraManager* views = nullptr;
};

TEST_F(player_View, SwitchesLandAtOnceAfterTheFirstSecondAndAnyOtherValueFreezes) {
  Frames(30);  // half a second in: half way from the face pose to the normal one
  EXPECT_NEAR(cam->fieldOfView, 15 + 32 * 0.5f, 0.5f);
  Frames(40);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 47);
  EXPECT_TRUE(eye->transform().position() == normal->transform().position());

  views->ChangePosition(2);
  Frames(1);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 15);
  EXPECT_TRUE(eye->transform().position() == face->transform().position());
  EXPECT_TRUE(eye->transform().rotation() == face->transform().rotation());

  views->ChangePosition(3);
  eye->transform().setPosition({9, 9, 9});
  Frames(5);
  EXPECT_TRUE(eye->transform().position() == Vector3(9, 9, 9));
  EXPECT_FLOAT_EQ(cam->fieldOfView, 15);

  views->ChangePosition(1);
  Frames(1);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 47);
  EXPECT_TRUE(eye->transform().position() == normal->transform().position());
  EXPECT_TRUE(eye->transform().rotation() == normal->transform().rotation());
}

using player_Turntable = PlayerWorld;

TEST_F(player_Turntable, TurntableTurnsByTenPerPressAndWithTheDrag) {
  GameObject* model = scene.CreateObject("Model");
  GameObject* holder = scene.CreateObject("Turntable");
  auto* table = holder->AddComponent<rotation>();
  table->playerObject = model;
  scene.Awaken();
  Frames(1);
  table->right();
  EXPECT_NEAR(model->transform().localEulerAngles().y, 10, 1e-3f);
  table->left();
  table->left();
  EXPECT_NEAR(model->transform().localEulerAngles().y, 350, 1e-3f);
  // "Mouse X" 0.6 for a second at 200: 120 degrees.
  CrossInput::SetAxis("Mouse X", 0.6f);
  Frames(60);
  EXPECT_NEAR(model->transform().localEulerAngles().y, 110, 0.1f);
  // The turn is about the model's own up axis, whatever its tilt.
  model->transform().setLocalRotation(Quaternion::Euler(0, 0, 90));
  CrossInput::SetAxis("Mouse X", 0);
  table->right();
  EXPECT_TRUE(model->transform().localRotation() == Quaternion::Euler(0, 0, 90) * Quaternion::Euler(0, 10, 0));
}

class player_Orbit : public PlayerWorld {
 protected:
  void TearDown() override {
    VirtualCamera::SetInputAxisFunction(nullptr);
    PlayerWorld::TearDown();
  }
};

TEST_F(player_Orbit, CineCameraAnswersTheOrbitCamerasAxesFromTouchOnlyWhileAFingerIsDown) {
  GameObject* followed = scene.CreateObject("Followed");
  GameObject* eye = scene.CreateObject("Orbit");
  auto* orbit = eye->AddComponent<OrbitCamera>();
  orbit->follow = followed;
  orbit->heading = 0;
  auto* cine = eye->AddComponent<CineCamera>();
  scene.Awaken();
  Frames(1);
  ASSERT_TRUE(VirtualCamera::HasCustomInputAxisFunction());

  // No finger: the platform's own axes (a gamepad stick here), not the library's.
  InputFeed::SetPlatformAxis("Mouse X", 0.5f);
  CrossInput::SetAxis("Mouse X", 0.9f);
  Frames(1);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Mouse X"), 0.5f);
  EXPECT_NEAR(orbit->heading, 120 * 0.5f * kFrame, 1e-3f);

  // A finger down: the mapped names read the touch library's look axes.
  InputFeed::TouchBegin(0, 900, 300);
  InputFeed::TouchBegin(1, 1000, 300);
  Frames(1);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Mouse X"), 0.9f);
  EXPECT_FLOAT_EQ(cine->GetInputAxis("Mouse X"), 0.9f);
  InputFeed::SetPlatformAxis("Zoom", 0.25f);
  Frames(1);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Zoom"), 0.25f);  // neither mapping

  // The mapping is the component's configuration, read as it is now.
  cine->TouchXInputMapTo = "Orbit X";
  Frames(1);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Orbit X"), 0.9f);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Mouse X"), 0.5f);

  // Nothing uninstalls the hook, and it outlives the component safely.
  scene.Destroy(eye);
  Frames(1);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Orbit X"), 0.9f);
  VirtualCamera::SetInputAxisFunction(nullptr);
  EXPECT_FLOAT_EQ(VirtualCamera::GetInputAxis("Mouse X"), 0.9f);  // the default: the library's axis
}

TEST_F(player_Orbit, TheOrbitCameraCirclesItsTargetWithinItsPitchLimits) {
  GameObject* followed = scene.CreateObject("Followed");
  followed->transform().setPosition({2, 0, 3});
  GameObject* eye = scene.CreateObject("Orbit");
  auto* orbit = eye->AddComponent<OrbitCamera>();
  orbit->follow = followed;
  orbit->pitch = 0;
  orbit->distance = 4;
  VirtualCamera::SetInputAxisFunction([](std::string_view axis) { return axis == "Mouse Y" ? -1.0f : 0.0f; });
  scene.Awaken();
  Frames(120);
  EXPECT_FLOAT_EQ(orbit->pitch, orbit->maxPitch);  // pulled down, it stops at the limit
  const Vector3 focus = followed->transform().position() + orbit->targetOffset;
  EXPECT_NEAR(Vector3::Distance(eye->transform().position(), focus), 4, 1e-3f);
  const Vector3 look = (focus - eye->transform().position()).normalized();
  EXPECT_TRUE(Vector3::Distance(eye->transform().forward(), look) < 1e-3f);
}

}  // namespace
}  // namespace pt
