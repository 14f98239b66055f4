/*
 * Keeps one list of the enabled cameras and one screen size, and works out from them which camera
 * is the main one, which fills the screen and whether a ball is in view. OnEnable and OnDisable
 * maintain the list, so its order is the order of enabling, and the choosers settle ties by it.
 * The conversions between world and screen points share TanHalfFov and aspect, which follow the
 * target texture or else the screen size. Render counts and traces a request, then hands the
 * camera to the installed hook.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/render.h"

namespace pt {

namespace {

// Bare pointers, not owned: a camera has to leave the list before its memory goes.
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> list;
  return list;
}

// Stays at least 1 x 1, because SetScreenSize refuses less; aspect() relies on that when it
// divides.
int g_screenWidth = 1280;
int g_screenHeight = 720;
void (*g_renderHook)(Camera&) = nullptr;
uint64_t g_renderRequests = 0;

}  // namespace

Camera::~Camera() {
  // Covers a camera freed while still enabled; without it the static queries would walk a dangling
  // pointer.
  if (listed_) std::erase(Cameras(), this);
}

void Camera::OnEnable() {
  // A second entry would make the loops visit the camera twice. Enabling again after OnDisable
  // puts it at the back of the order.
  if (listed_) return;
  Cameras().push_back(this);
  listed_ = true;
}

void Camera::OnDisable() {
  if (!listed_) return;
  std::erase(Cameras(), this);
  listed_ = false;
}

Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->gameObject().CompareTag("MainCamera")) return c;
  return Cameras().empty() ? nullptr : Cameras().front();
}

const std::vector<Camera*>& Camera::allCameras() { return Cameras(); }

Camera* Camera::onScreen() {
  Camera* main = Camera::main();
  Camera* best = nullptr;
  for (Camera* c : Cameras()) {
    if (c->targetTexture || !c->isActiveAndEnabled()) continue;
    // Only a greater depth replaces the best, so on a tie the earlier camera stays unless the
    // later one is main. With depths 0, 1, 1 and the third camera main, best moves from the first
    // to the second to the third.
    if (!best || c->depth > best->depth || (c->depth == best->depth && c == main)) best = c;
  }
  return best;
}

bool Camera::AnySees(const Vector3& center, float radius) {
  const Camera* screen = onScreen();
  for (const Camera* c : Cameras()) {
    if (c != screen && !c->targetTexture) continue;  // under the screen's camera: never shown
    const Transform& t = c->transform();
    const Vector3 v = Quaternion::Inverse(t.rotation()) * (center - t.position());
    // The radius widens both ends: with near 0.3 and radius 1, a centre at z = -0.5 passes, since
    // the ball reaches forward to 0.5.
    if (v.z < c->nearClipPlane - radius || v.z > c->farClipPlane + radius) continue;
    // Each side plane leaves the eye at the view's slope; the ball is past one when its centre
    // lies more than the radius beyond it.
    const float ty = c->TanHalfFov(), tx = ty * c->aspect();
    // fabs folds the left and right planes into one test. The root turns the sideways excess into
    // distance from the slanted plane: with tx = 1, z = 10 and radius 1 the limit for x is about
    // 11.41.
    if (std::fabs(v.x) - v.z * tx > radius * std::sqrt(1 + tx * tx)) continue;
    if (std::fabs(v.y) - v.z * ty > radius * std::sqrt(1 + ty * ty)) continue;
    return true;
  }
  return false;
}

void Camera::SetScreenSize(int width, int height) {
  if (width < 1 || height < 1) {
    Log::Error("Camera.SetScreenSize: " + std::to_string(width) + " x " + std::to_string(height) +
               " is not a screen; keeping " + std::to_string(g_screenWidth) + " x " + std::to_string(g_screenHeight));
    return;
  }
  g_screenWidth = width;
  g_screenHeight = height;
}

int Camera::screenWidth() { return g_screenWidth; }
int Camera::screenHeight() { return g_screenHeight; }

int Camera::pixelWidth() const {
  // A texture that reports no width counts as absent here, which keeps the result at 1 or more.
  return targetTexture && targetTexture->width() > 0 ? targetTexture->width() : g_screenWidth;
}

int Camera::pixelHeight() const {
  return targetTexture && targetTexture->height() > 0 ? targetTexture->height() : g_screenHeight;
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

float Camera::TanHalfFov() const {
  // Out-of-range data would give an infinite or flipped view; clamp rather than spread NaNs.
  const float fov = Mathf::Clamp(fieldOfView, 0.01f, 179.0f);
  // At 60 degrees this is tan(30), about 0.577, so 10 units ahead the view reaches 5.77 up and
  // down.
  return std::tan(fov * Mathf::Deg2Rad * 0.5f);
}

Matrix4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  return Matrix4::TRS(t.position(), t.rotation(), Vector3::one());
}

Matrix4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Matrix4 Camera::projectionMatrix() const {
  return Matrix4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Transform& t = transform();
  // Inverse rotation rather than a matrix inverse: exact enough for a pixel and much cheaper.
  const Vector3 v = Quaternion::Inverse(t.rotation()) * (world - t.position());
  const float th = TanHalfFov();
  // On the camera plane the projection is undefined; report the centre column like a far point.
  const float z = std::fabs(v.z) > 1e-6f ? v.z : 1e-6f;
  // With a 90 degree view th is 1, so a point 5 up and 10 ahead has ndcY 0.5 and lands at y = 540
  // of 720. Behind the camera the negative z mirrors x and y; the returned z keeps its sign so
  // callers can tell.
  const float ndcX = v.x / (z * th * aspect());
  const float ndcY = v.y / (z * th);
  return {(ndcX * 0.5f + 0.5f) * static_cast<float>(pixelWidth()),
          (ndcY * 0.5f + 0.5f) * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const float th = TanHalfFov();
  // Undoes WorldToScreenPoint: y = 540 of 720 gives 0.5 again, and z = 10 brings back 5 up. With z
  // = 0 every pixel gives the camera's own position.
  const float ndcX = screen.x / static_cast<float>(pixelWidth()) * 2 - 1;
  const float ndcY = screen.y / static_cast<float>(pixelHeight()) * 2 - 1;
  const Vector3 v{ndcX * th * aspect() * screen.z, ndcY * th * screen.z, screen.z};
  const Transform& t = transform();
  return t.position() + t.rotation() * v;
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
  const float th = TanHalfFov();
  const float ndcX = screen.x / static_cast<float>(pixelWidth()) * 2 - 1;
  const float ndcY = screen.y / static_cast<float>(pixelHeight()) * 2 - 1;
  const Vector3 dirView{ndcX * th * aspect(), ndcY * th, 1};
  const Transform& t = transform();
  Ray r;
  // dirView has z = 1, so scaling it by nearClipPlane lands exactly on the near plane. That needs
  // the vector before it is normalized; distances along the ray then count from this plane, not
  // from the eye.
  r.origin = t.position() + t.rotation() * (dirView * nearClipPlane);
  r.direction = (t.rotation() * dirView).normalized();
  return r;
}

// One hook serves all cameras; null puts Render back to tracing only.
void Camera::SetRenderHook(void (*hook)(Camera&)) { g_renderHook = hook; }

uint64_t Camera::renderRequests() { return g_renderRequests; }

void Camera::Render() {
  ++g_renderRequests;
  const RenderTexture* into = targetTexture;
  Log::Trace("Camera.Render: '" + gameObject().name() + "' into " +
             (!into ? std::string("nothing") : into->label.empty() ? std::string("a texture") : "'" + into->label + "'"));
  if (g_renderHook) {
    g_renderHook(*this);
    return;
  }
  Log::Trace("Camera.Render: nothing is drawn in this run; the target of '" + gameObject().name() +
             "' is left as it is");
}

PT_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClipPlane", &Camera::nearClipPlane);
  t.field("farClipPlane", &Camera::farClipPlane);
  t.field("depth", &Camera::depth);
  t.field("clearColor", &Camera::clearColor);
}

}  // namespace pt
