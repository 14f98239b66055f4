#include "platform/camera.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace pt {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Camera::SetScreenSize(1280, 720);
    Scene::SetCurrent(&scene);
    GameObject* o = scene.CreateObject("Eye");
    o->transform().setPosition({1, 2, 3});
    o->transform().setEulerAngles({20, 90, 0});  // looking along +X, tilted down
    camera = o->AddComponent<Camera>();
    scene.Awaken();
  }
  void TearDown() override {
    Camera::SetRenderHook(nullptr);
    Scene::SetCurrent(nullptr);
  }
  Scene scene{"cameras"};
  Camera* camera = nullptr;
};

TEST_F(CameraTest, APointStraightAheadLandsInTheScreenCentre) {
  const Transform& t = camera->transform();
  const Vector3 ahead = t.position() + t.forward() * 10;
  Vector3 s = camera->WorldToScreenPoint(ahead);
  EXPECT_NEAR(s.x, 640, 1e-2f);
  EXPECT_NEAR(s.y, 360, 1e-2f);
  EXPECT_NEAR(s.z, 10, 1e-4f);

  // Right and up on the camera are right and up on the screen; behind is a negative depth.
  EXPECT_GT(camera->WorldToScreenPoint(ahead + t.right()).x, 640);
  EXPECT_GT(camera->WorldToScreenPoint(ahead + t.up()).y, 360);
  EXPECT_LT(camera->WorldToScreenPoint(t.position() - t.forward() * 4).z, 0);

  // A camera drawing into a texture measures in the texture's pixels.
  RenderTexture target(200, 100);
  camera->targetTexture = &target;
  s = camera->WorldToScreenPoint(ahead);
  EXPECT_NEAR(s.x, 100, 1e-2f);
  EXPECT_NEAR(s.y, 50, 1e-2f);
  camera->targetTexture = nullptr;
}

TEST_F(CameraTest, ABallIsSeenWhenAnyPartOfItIsInsideTheView) {
  const Transform& t = camera->transform();
  const Vector3 eye = t.position(), f = t.forward(), r = t.right(), u = t.up();
  // 16:9 at 60 degrees: ten units ahead the view is 20.5 wide and 11.5 high.
  struct Case {
    const char* what;
    Vector3 at;
    float radius;
    bool seen;
  } cases[] = {
      {"ahead", eye + f * 10, 0.1f, true},
      {"behind", eye - f * 10, 1, false},
      {"behind, but reaching past the near plane", eye - f * 0.5f, 1, true},
      {"beyond the far plane", eye + f * 1003, 2, false},
      {"reaching back over the far plane", eye + f * 1001, 2, true},
      {"off to the right", eye + f * 10 + r * 12, 0.5f, false},
      {"its edge inside on the right", eye + f * 10 + r * 10.6f, 0.5f, true},
      {"above the top", eye + f * 10 + u * 7, 0.5f, false},
      {"its edge inside at the top", eye + f * 10 + u * 6, 0.5f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Camera::AnySees(c.at, c.radius), c.seen) << c.what;
  // A camera under a deeper one is never shown; one drawing into a texture is.
  GameObject* top = scene.CreateObject("Top");
  top->transform().setPosition(eye - f * 50);
  top->transform().setRotation(Quaternion::LookRotation(-f));
  Camera* over = top->AddComponent<Camera>();
  over->depth = 1;
  scene.Awaken();
  EXPECT_EQ(Camera::onScreen(), over);
  EXPECT_FALSE(Camera::AnySees(eye + f * 10, 0.1f)) << "seen only by the camera underneath";
  RenderTexture target(64, 64);
  camera->targetTexture = &target;
  EXPECT_TRUE(Camera::AnySees(eye + f * 10, 0.1f)) << "drawn into a texture";
  camera->targetTexture = nullptr;
  over->setEnabled(false);
  camera->setEnabled(false);
  EXPECT_FALSE(Camera::AnySees(eye + f * 10, 1)) << "with no camera on";
}

TEST_F(CameraTest, ConversionsAgreeWithTheMatricesTheRendererUses) {
  const Vector3 points[] = {{9, 0, 1}, {6, 4, 5}, {30, -3, -8}};
  const Matrix4 viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
  for (const Vector3& p : points) {
    const Vector3 s = camera->WorldToScreenPoint(p);
    const Vector3 ndc = viewProjection.MultiplyPoint(p);
    EXPECT_NEAR(s.x, (ndc.x * 0.5f + 0.5f) * 1280, 0.05f);
    EXPECT_NEAR(s.y, (ndc.y * 0.5f + 0.5f) * 720, 0.05f);
    EXPECT_GT(ndc.z, -1);
    EXPECT_LT(ndc.z, 1);

    const Vector3 back = camera->ScreenToWorldPoint(s);
    EXPECT_NEAR(Vector3::Distance(back, p), 0, 1e-3f);
    const Ray ray = camera->ScreenPointToRay(s);
    const Vector3 toP = (p - ray.origin).normalized();
    EXPECT_NEAR(Vector3::Dot(toP, ray.direction), 1, 1e-5f);
    EXPECT_NEAR(camera->WorldToScreenPoint(ray.origin).z, camera->nearClipPlane, 1e-4f);
  }
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraAmongEnabledOnes) {
  GameObject* tagged = scene.CreateObject("Tagged");
  tagged->setTag("MainCamera");
  Camera* main = tagged->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), main);

  tagged->SetActive(false);
  EXPECT_EQ(Camera::main(), camera);  // hidden: the first enabled camera stands in
  tagged->SetActive(true);
  main->setEnabled(false);
  EXPECT_EQ(Camera::main(), camera);
  main->setEnabled(true);
  EXPECT_EQ(Camera::main(), main);

  camera->setEnabled(false);
  scene.DestroyImmediate(tagged);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(Camera::allCameras().empty());
}

TEST_F(CameraTest, RenderingGoesThroughTheBackendHookElseLeavesTheTexture) {
  RenderTexture target(4, 2);
  target.SetPixel(1, 1, Color(1, 0, 0, 1));
  camera->targetTexture = &target;
  Log::ClearCaptured();
  camera->Render();
  EXPECT_EQ(target.GetPixel(1, 1), Color(1, 0, 0, 1));
  ASSERT_FALSE(Log::Captured().empty());
  EXPECT_NE(Log::Captured().back().text.find("Camera.Render"), std::string::npos);

  static int rendered = 0;
  rendered = 0;
  Camera::SetRenderHook([](Camera& c) {
    ++rendered;
    c.targetTexture->SetPixel(0, 0, Color(0, 1, 0, 1));
  });
  camera->Render();
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(target.GetPixel(0, 0), Color(0, 1, 0, 1));
  camera->targetTexture = nullptr;
}

// What a backend drew elsewhere is read back only when the pixels are asked for, and once; a
// resize or a copy starts afresh, and a copy is a texture of its own.
TEST_F(CameraTest, DrawnPixelsAreFetchedOnFirstUseOnlyAndCopiesAreTheirOwn) {
  static int fetches = 0;
  fetches = 0;
  RenderTexture::SetFetchHook([](RenderTexture& t) {
    ++fetches;
    t.pixels()[0] = 200;  // reading inside the hook must not fetch again
    return true;
  });
  RenderTexture photo(2, 2);
  const uint32_t before = photo.version();
  photo.MarkDrawnElsewhere();
  EXPECT_NE(photo.version(), before) << "a backend showing it knows it changed";
  EXPECT_EQ(fetches, 0) << "nothing asked yet";
  EXPECT_EQ(photo.pixels()[0], 200);
  EXPECT_NEAR(photo.GetPixel(0, 0).r, 200 / 255.0f, 1e-3f);
  EXPECT_EQ(fetches, 1);

  photo.MarkDrawnElsewhere();
  const RenderTexture copy = photo;  // copying reads the picture, once
  EXPECT_EQ(fetches, 2);
  EXPECT_NE(copy.serial(), photo.serial());
  EXPECT_FALSE(copy.fetchPending());
  photo.MarkDrawnElsewhere();
  photo.Resize(3, 3);  // a new size is a cleared picture: the drawn one is gone
  EXPECT_EQ(photo.GetPixel(0, 0), Color::clear());
  EXPECT_EQ(fetches, 2);

  RenderTexture::SetFetchHook([](RenderTexture&) { return false; });  // the backend has no copy
  RenderTexture kept(1, 1);
  kept.SetPixel(0, 0, Color(0, 0, 1, 1));
  kept.MarkDrawnElsewhere();
  EXPECT_EQ(kept.GetPixel(0, 0), Color(0, 0, 1, 1)) << "it keeps the pixels it had";
  RenderTexture::SetFetchHook(nullptr);
}

}  // namespace
}  // namespace pt
