#pragma once
// Draws the playing scene: every shown MeshRenderer at its world matrix, seen by a camera, lit
// by the scene's light. Also what Camera::Render() does on the desktop: one camera into its
// RenderTexture's GPU target. The picture stays there for whatever shows it; the pixels are read
// back only when the game asks for them (RenderTexture's fetch hook: Fetch()).
#include <cstdint>
#include <unordered_map>

#include "platform/backend/desktop/GlRenderer.h"
#include "platform/backend/desktop/TextureCache.h"
#include "platform/camera.h"
#include "platform/render.h"

namespace pt::desktop {

class SceneRenderer {
 public:
  SceneRenderer(GlRenderer& renderer, TextureCache& textures) : renderer_(renderer), textures_(textures) {}
  ~SceneRenderer() = default;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // The frame's 3D part into the window's framebuffer: enabled cameras with a target texture
  // first (into their GL targets), then the screen camera. Without any camera only the sky shows.
  void DrawScreen(int width, int height);
  // Camera::Render(): the camera once into its target texture, on the GPU.
  bool RenderToTexture(Camera& camera);
  // Reads a texture's GPU copy into its pixels; false when there is no current one.
  bool Fetch(RenderTexture& texture);
  // The GPU copy of `texture` when it holds the texture's latest picture, else null.
  const Texture* GpuCopy(const RenderTexture& texture) const;
  // Before the context goes: every picture only the GPU holds is read back into its texture.
  void FetchAll();
  // The texture dies: its GPU copy goes.
  void Release(const RenderTexture& texture);
  void Shutdown();  // frees the GL targets; needs the context
  // Soft blobs under what stands on the ground (on by default).
  void SetContactShadows(bool on) { contactShadows_ = on; }

  int submitted() const { return submitted_; }
  // How a camera and the scene's light turn into the renderer's view and lighting.
  static CameraView ViewOf(const Camera& camera, float aspect);
  static Lighting LightingOf(const Light* light, const Camera* camera);

 private:
  struct Target {
    RenderTarget gl;
    uint32_t usedFrame = 0;
    uint64_t serial = 0;   // of the texture it was made for (an address can be reused)
    uint32_t version = 0;  // the texture's version its picture is
  };
  void Drew(Target& target, RenderTexture& texture);
  void Submit();
  void SubmitContactShadow(pt::PrimitiveMesh mesh, const Matrix4& world);
  Target* TargetFor(const RenderTexture& texture);
  void DropStaleTargets();
  void MakeBlob();

  GlRenderer& renderer_;
  TextureCache& textures_;
  std::unordered_map<const RenderTexture*, Target> targets_;
  uint32_t frame_ = 0;
  int submitted_ = 0;
  bool contactShadows_ = true;
  Texture blob_;  // the soft round picture of a contact shadow
};

}  // namespace pt::desktop
