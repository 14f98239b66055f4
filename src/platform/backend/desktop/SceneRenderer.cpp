#include "platform/backend/desktop/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/backend/desktop/GlMath.h"

#include "platform/log.h"

namespace pt::desktop {
namespace {

// The renderer's look was tuned for a light of intensity 1 at this strength.
constexpr float kSunStrength = 0.72f;
constexpr Color kHorizonTint{1.0f, 0.93f, 0.95f};
constexpr uint32_t kStaleFrames = 120;
constexpr float kContactHeight = 0.2f;   // a bottom this close to y = 0 stands on the ground
constexpr float kMaxShadowFoot = 1.3f;   // houses and lawns need no blob
constexpr float kMinStandingHalf = 0.05f;  // a shoe stands; a painted line does not
constexpr float kShadowLift = 0.07f;     // over the ground and the paths laid flat on it
constexpr Color kShadowColor{0.34f, 0.28f, 0.50f, 0.62f};
// The quad faces -Z; turned a quarter about X it lies on the ground facing up.
const Quaternion kFaceUp = glmath::AxisAngle(90.0f, {1, 0, 0});

}  // namespace

CameraView SceneRenderer::ViewOf(const Camera& camera, float aspect) {
  CameraView v;
  const Transform& t = camera.transform();
  v.position = t.position();
  v.rotation = t.rotation();
  v.fieldOfView = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
  v.aspect = aspect;
  v.nearPlane = std::max(camera.nearClipPlane, 0.01f);
  v.farPlane = std::max(camera.farClipPlane, v.nearPlane + 0.01f);
  return v;
}

Lighting SceneRenderer::LightingOf(const Light* light, const Camera* camera) {
  Lighting l;
  if (light) {
    l.sunDirection = light->direction();
    l.sunColor = light->color;
    l.sunIntensity = kSunStrength * std::max(light->intensity, 0.0f);
    l.skyAmbient = light->ambientColor;
  }
  if (camera) {
    // The camera's clear colour is the sky; the horizon and the fog lean towards a warm white
    // so the distance melts softly instead of ending in a hard line.
    l.skyColor = camera->clearColor;
    l.horizonColor = Color::Lerp(camera->clearColor, kHorizonTint, 0.65f);
    l.fogEnd = std::min(l.fogEnd, camera->farClipPlane);
    l.fogStart = std::min(l.fogStart, l.fogEnd * 0.5f);
  }
  return l;
}

void SceneRenderer::Submit() {
  renderer_.BeginFrame();
  submitted_ = 0;
  for (const MeshRenderer* r : MeshRenderer::enabledRenderers()) {
    if (!r->isActiveAndEnabled()) continue;
    const Material& m = r->currentMaterial();
    if (m.color.a <= 0.0f) continue;
    Texture texture;
    if (const RenderTexture* rt = r->runtimeTexture()) {
      // What a camera drew is shown from the GPU; pixels the game wrote itself are uploaded.
      if (const Texture* gpu = GpuCopy(*rt)) {
        texture = *gpu;
        targets_[rt].usedFrame = frame_;  // shown: kept
      } else if (const Texture* t = textures_.ForRenderTexture(rt)) {
        texture = *t;
      }
    } else if (const SpriteTexture* s = textures_.ForSprite(m.mainTexture)) {
      texture = s->texture;
    }
    const Matrix4& world = r->transform().localToWorldMatrix();
    renderer_.DrawMesh(static_cast<PrimitiveMesh>(r->mesh), world, m.color, texture);
    ++submitted_;
    if (contactShadows_ && r->castShadows && m.color.a >= 1.0f) SubmitContactShadow(r->mesh, world);
  }
}

void SceneRenderer::SubmitContactShadow(pt::PrimitiveMesh mesh, const Matrix4& world) {
  // No shadow maps on a software rasteriser: things standing on the ground (feet, hooves, tree
  // trunks, posts) get a soft dark blob under them instead, which is most of what a shadow says.
  Vector3 half;
  switch (mesh) {
    case pt::PrimitiveMesh::Capsule:
    case pt::PrimitiveMesh::Cylinder: half = {0.5f, 1.0f, 0.5f}; break;
    case pt::PrimitiveMesh::Box:
    case pt::PrimitiveMesh::Sphere:
    case pt::PrimitiveMesh::Cone: half = {0.5f, 0.5f, 0.5f}; break;
    default: return;  // planes and quads are the ground and signs
  }
  const float* m = world.m;
  // World half extents of the rotated, scaled primitive: each axis column times its local half.
  auto extent = [&](int row) {
    return std::fabs(m[row]) * half.x + std::fabs(m[4 + row]) * half.y + std::fabs(m[8 + row]) * half.z;
  };
  const float ex = extent(0), ey = extent(1), ez = extent(2);
  const float bottom = m[13] - ey;
  // Only what stands up from the ground: paths, markings and rugs lie flat and cast nothing.
  if (bottom > kContactHeight || bottom < -kContactHeight || ey < kMinStandingHalf) return;
  if (std::max(ex, ez) > kMaxShadowFoot) return;
  // Wider than the foot: a soft pool, not an outline. A quad with a round soft picture costs two
  // triangles where a flattened sphere cost hundreds, and there are hundreds of posts and feet.
  if (!blob_.valid()) MakeBlob();
  const Vector3 size{ex * 4.4f + 0.25f, ez * 4.4f + 0.25f, 1.0f};
  renderer_.DrawMesh(PrimitiveMesh::Quad, glmath::Trs({m[12], kShadowLift, m[14]}, kFaceUp, size), kShadowColor,
                     blob_);
}

void SceneRenderer::MakeBlob() {
  constexpr int kSide = 64;
  std::vector<uint8_t> px(size_t(kSide) * kSide * 4, 255);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
      const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      const float a = 1.0f - r * r * (3 - 2 * r);  // darkest in the middle, gone at the rim
      px[(size_t(y) * kSide + size_t(x)) * 4 + 3] = uint8_t(std::lround(a * 255));
    }
  }
  blob_ = TextureCache::Upload(kSide, kSide, px.data());
}

const Texture* SceneRenderer::GpuCopy(const RenderTexture& texture) const {
  const auto it = targets_.find(&texture);
  if (it == targets_.end()) return nullptr;
  const Target& t = it->second;
  if (!t.gl.valid() || t.serial != texture.serial() || t.version != texture.version()) return nullptr;
  return &t.gl.color;
}

void SceneRenderer::Drew(Target& target, RenderTexture& texture) {
  texture.MarkDrawnElsewhere();
  target.serial = texture.serial();
  target.version = texture.version();
}

bool SceneRenderer::Fetch(RenderTexture& texture) {
  const auto it = targets_.find(&texture);
  if (it == targets_.end()) return false;
  Target& t = it->second;
  if (!t.gl.valid() || t.serial != texture.serial() || t.gl.color.width != texture.width() ||
      t.gl.color.height != texture.height())
    return false;
  return renderer_.ReadPixels(t.gl, texture.pixels());
}

SceneRenderer::Target* SceneRenderer::TargetFor(const RenderTexture& texture) {
  if (texture.width() <= 0 || texture.height() <= 0) return nullptr;
  Target& t = targets_[&texture];
  if (!t.gl.valid() || t.gl.color.width != texture.width() || t.gl.color.height != texture.height()) {
    if (!renderer_.CreateRenderTarget(texture.width(), texture.height(), t.gl)) {
      targets_.erase(&texture);
      return nullptr;
    }
  }
  t.usedFrame = frame_;
  return &t;
}

void SceneRenderer::FetchAll() {
  for (auto& [texture, target] : targets_)
    if (texture->fetchPending()) (void)texture->pixels();  // through the fetch hook, into Fetch()
}

void SceneRenderer::Release(const RenderTexture& texture) {
  const auto it = targets_.find(&texture);
  if (it == targets_.end()) return;
  renderer_.DestroyRenderTarget(it->second.gl);
  targets_.erase(it);
}

void SceneRenderer::DropStaleTargets() {
  // Every key is a live texture (dying ones are released). A copy unused for a while goes, unless
  // it holds the only copy of the texture's picture.
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (frame_ - it->second.usedFrame > kStaleFrames && !it->first->fetchPending()) {
      renderer_.DestroyRenderTarget(it->second.gl);
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
}

void SceneRenderer::DrawScreen(int width, int height) {
  ++frame_;
  if ((frame_ & 63) == 0) DropStaleTargets();
  Camera* main = Camera::onScreen();
  // Texture cameras draw first so the meshes showing their pictures see this frame's.
  for (Camera* c : Camera::allCameras()) {
    if (!c->targetTexture || !c->isActiveAndEnabled() || c == main) continue;
    if (Target* t = TargetFor(*c->targetTexture)) {
      Submit();
      renderer_.SetLighting(LightingOf(Light::main(), c));
      renderer_.SetCamera(ViewOf(*c, float(t->gl.color.width) / float(t->gl.color.height)));
      renderer_.Render(t->gl);
      Drew(*t, *c->targetTexture);
    }
  }
  Submit();
  renderer_.SetLighting(LightingOf(Light::main(), main));
  if (main) {
    renderer_.SetCamera(ViewOf(*main, 0));
  } else {
    // No camera for the screen: the sky alone, seen from a default place (menus without 3D).
    renderer_.BeginFrame();
    renderer_.SetCamera(CameraView{});
  }
  renderer_.Render(width, height);
}

bool SceneRenderer::RenderToTexture(Camera& camera) {
  RenderTexture* texture = camera.targetTexture;
  if (!texture) {
    Log::Trace("Camera.Render: '" + camera.gameObject().name() + "' has no target texture; nothing is drawn");
    return false;
  }
  Target* t = TargetFor(*texture);
  if (!t) return false;
  Submit();
  renderer_.SetLighting(LightingOf(Light::main(), &camera));
  renderer_.SetCamera(ViewOf(camera, float(texture->width()) / float(texture->height())));
  renderer_.Render(t->gl);
  Drew(*t, *texture);
  return true;
}

void SceneRenderer::Shutdown() {
  renderer_.DestroyTexture(blob_);
  for (auto& [texture, target] : targets_) renderer_.DestroyRenderTarget(target.gl);
  targets_.clear();
}

}  // namespace pt::desktop
