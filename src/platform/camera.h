#pragma once
// Cameras: a perspective view from an object, screen/world conversions, and rendering once into
// a texture through the backend.
//
// View space is the camera object's own space without scale: +X right, +Y up, +Z forward
// (left-handed), which is what Matrix4::Perspective projects (z = near -> -1, z = far -> +1).
// Screen points are in pixels from the bottom-left corner, z in world units along the camera's
// forward. The screen is a size set by the app (Camera::SetScreenSize), so conversions agree in
// headless runs and in windows alike; a camera with a target texture uses the texture's size.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class RenderTexture;

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;  // cameras draw in increasing depth; the highest ends on top
  Color clearColor = Color(0.62f, 0.82f, 0.98f);
  RenderTexture* targetTexture = nullptr;  // null: the screen

  ~Camera() override;

  // The first enabled camera tagged "MainCamera", else the first enabled camera, else null.
  // "First" is in the order the cameras were enabled (scene order for a freshly loaded scene).
  static Camera* main();
  // Enabled cameras on shown objects, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();
  // The camera whose picture fills the screen. Cameras draw in increasing depth and each clears
  // the screen, so it is the deepest without a target texture; among equals the main camera,
  // else the first enabled. Null when every camera draws into a texture.
  static Camera* onScreen();
  // Whether the ball lies at least partly inside what a camera draws: the view of onScreen() or
  // of a camera with a target texture, between its near and far planes. Lets work that only
  // shows (posing limbs) skip what nobody can see.
  static bool AnySees(const Vector3& center, float radius);

  static void SetScreenSize(int width, int height);  // default 1280 x 720
  static int screenWidth();
  static int screenHeight();
  int pixelWidth() const;   // the target texture's, else the screen's
  int pixelHeight() const;
  float aspect() const;

  Matrix4 worldToCameraMatrix() const;
  Matrix4 cameraToWorldMatrix() const;
  Matrix4 projectionMatrix() const;

  // Pixels from the bottom-left, z = distance in front of the camera (negative behind it).
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // The world point `screen.z` units in front of the camera under the screen point.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  // From the near plane through the screen point (z ignored).
  Ray ScreenPointToRay(const Vector3& screen) const;

  // Draws this camera once into targetTexture now (the desktop backend's hook); headless runs
  // leave the texture as it is. Either way the request is traced with the camera's name and the
  // texture's label ("Camera.Render: 'PhotoCamera' into 'Frame2/Photo'") and counted.
  void Render();
  // Render() calls since the app started: a camera that should draw only on request is seen not
  // to draw between requests.
  static uint64_t renderRequests();
  static void SetRenderHook(void (*hook)(Camera& camera));

  void OnEnable() override;
  void OnDisable() override;

 private:
  float TanHalfFov() const;
  bool listed_ = false;
};

}  // namespace pt
