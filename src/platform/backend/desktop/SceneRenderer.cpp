#include "platform/backend/desktop/SceneRenderer.h"

#include <algorithm>

#include "platform/log.h"

namespace pt::desktop {
namespace {

// The renderer's look was tuned for a light of intensity 1 at this strength.
constexpr float kSunStrength = 0.72f;
constexpr Color kHorizonTint{1.0f, 0.93f, 0.95f};
constexpr uint32_t kStaleFrames = 120;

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
      // A camera drawing into that texture this frame is fresher than its read-back pixels.
      auto it = targets_.find(rt);
      if (it != targets_.end() && it->second.gl.valid() && it->second.usedFrame == frame_) {
        texture = it->second.gl.color;
      } else if (const Texture* t = textures_.ForRenderTexture(rt)) {
        texture = *t;
      }
    } else if (const SpriteTexture* s = textures_.ForSprite(m.mainTexture)) {
      texture = s->texture;
    }
    renderer_.DrawMesh(static_cast<PrimitiveMesh>(r->mesh), r->transform().localToWorldMatrix(), m.color, texture);
    ++submitted_;
  }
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

void SceneRenderer::DropStaleTargets() {
  // Targets are keyed by the game's RenderTexture, which may die unseen; unused ones go.
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (frame_ - it->second.usedFrame > kStaleFrames) {
      renderer_.DestroyRenderTarget(it->second.gl);
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
}

Camera* SceneRenderer::ScreenCamera() {
  // Cameras draw in increasing depth and each clears the screen, so the deepest one is what
  // shows; among equals the main camera, else the first enabled.
  Camera* main = Camera::main();
  Camera* best = nullptr;
  for (Camera* c : Camera::allCameras()) {
    if (c->targetTexture || !c->isActiveAndEnabled()) continue;
    if (!best || c->depth > best->depth || (c->depth == best->depth && c == main)) best = c;
  }
  return best;
}

void SceneRenderer::DrawScreen(int width, int height) {
  ++frame_;
  if ((frame_ & 63) == 0) DropStaleTargets();
  Camera* main = ScreenCamera();
  // Texture cameras draw first so the meshes showing their pictures see this frame's.
  for (Camera* c : Camera::allCameras()) {
    if (!c->targetTexture || !c->isActiveAndEnabled() || c == main) continue;
    if (Target* t = TargetFor(*c->targetTexture)) {
      Submit();
      renderer_.SetLighting(LightingOf(Light::main(), c));
      renderer_.SetCamera(ViewOf(*c, float(t->gl.color.width) / float(t->gl.color.height)));
      renderer_.Render(t->gl);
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
  if (!renderer_.ReadPixels(t->gl, texture->pixels())) return false;
  texture->MarkChanged();
  return true;
}

void SceneRenderer::Shutdown() {
  for (auto& [texture, target] : targets_) renderer_.DestroyRenderTarget(target.gl);
  targets_.clear();
}

}  // namespace pt::desktop
