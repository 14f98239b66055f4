// The player's components as scene data: the rig and controller templates, a character with
// tuning overrides, and copies made from it.
#include "PlayerWorld.h"
#include "platform/camera.h"
#include "player/CameraController.h"
#include "player/CharacterStateBase.h"
#include "player/GameController.h"

namespace pt {
namespace {

class player_SceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    InputFeed::Reset();
    PlayerInput::Reset();
    std::string error;
    scene = SceneLoader::Load(std::string(PT_TEST_DIR) + "/fixtures/player/rig_scene.json", error);
    ASSERT_TRUE(scene) << error;
    Scene::SetCurrent(scene.get());
    scene->Awaken();
    avatar = scene->Find("Avatar")->GetComponent<Character>();
    rig = scene->FindObjectOfType<CameraController>();
  }
  void TearDown() override {
    if (scene) scene->Unload();
    Scene::SetCurrent(nullptr);
    InputFeed::Reset();
    Time::Reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene->Frame(1.0f / 60);
  }
  std::unique_ptr<Scene> scene;
  Character* avatar = nullptr;
  CameraController* rig = nullptr;
};

TEST_F(player_SceneData, TemplatesAndOverridesLoadAsTheyAreWritten) {
  ASSERT_TRUE(avatar && rig);
  // Only the named setting changes; the record's other defaults stay.
  EXPECT_FLOAT_EQ(avatar->MovementSettings().WalkSpeed(), 1.5f);
  EXPECT_FLOAT_EQ(avatar->MovementSettings().JogSpeed(), 4);
  EXPECT_FLOAT_EQ(avatar->GravitySettings().MaxFallSpeed(), 38);
  // Data may switch both facing modes on; the setters alone exclude each other.
  EXPECT_TRUE(avatar->RotationSettings().OrientRotationToMovement());
  EXPECT_TRUE(avatar->RotationSettings().UseControlRotation());
  EXPECT_EQ(Camera::main(), rig->GetComponent<Camera>());
  EXPECT_EQ(Time::targetFrameRate(), 60);

  Frames(1);
  EXPECT_EQ(rig->target, &avatar->gameObject());
  EXPECT_EQ(avatar->Camera(), rig->GetComponent<Camera>());
  std::string text;
  ASSERT_TRUE(ComponentRegistry::ReadField(*avatar, "characterPosition", text));
  EXPECT_EQ(text, "normal");
  ASSERT_TRUE(ComponentRegistry::ReadField(*avatar, "movementSettings.walkSpeed", text));
  EXPECT_EQ(text, "1.5");
}

TEST_F(player_SceneData, TheRigFollowsTheAvatarAndForwardIsWhereTheCameraLooks) {
  Frames(30);
  CrossInput::SetAxis("Vertical", 1);
  const Vector3 start = avatar->transform().position();
  Frames(120);
  const Vector3 moved = avatar->transform().position() - start;
  EXPECT_GT(moved.z, 5);  // the rig looks along +Z
  EXPECT_NEAR(moved.x, 0, 0.05f);
  // Trailing by its smooth time, it catches up once the avatar stops.
  CrossInput::SetAxis("Vertical", 0);
  Frames(120);
  EXPECT_LT(Vector3::Distance(rig->rig()->position(), avatar->transform().position()), 0.02f);
}

TEST_F(player_SceneData, ACopiedCharacterKeepsItsTuningAndStartsAfresh) {
  Frames(10);
  avatar->ToggleWalk();
  GameObject* copy = scene->Instantiate(avatar->gameObject(), Vector3(-3, 0, 2), Quaternion::identity());
  Character* c = copy->GetComponent<Character>();
  EXPECT_FLOAT_EQ(c->MovementSettings().WalkSpeed(), 1.5f);
  EXPECT_TRUE(c->IsJogging());  // a new character jogs, whatever its original was doing
  EXPECT_EQ(c->Controller(), copy->GetComponent<CharacterController>());
  EXPECT_NE(c->animator(), nullptr);
  EXPECT_EQ(c->CurrentState(), CharacterStateBase::GROUNDED_STATE);
}

}  // namespace
}  // namespace pt
