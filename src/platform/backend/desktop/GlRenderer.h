#pragma once
// Forward renderer for the pastel town: one sun, a sky/ground hemisphere ambient and distance fog
// towards the horizon colour, everything drawn as instanced generated meshes.
//
// A frame: BeginFrame(), DrawMesh() per visible object, SetCamera(), Render() to the window (and
// Render(target) for any camera that draws into a texture), then UI, ReadPixels(), swap.
// Submitted instances stay until the next BeginFrame(), so several cameras can draw one frame.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/desktop/GlShader.h"
#include "platform/backend/desktop/MeshLibrary.h"
#include "platform/backend/desktop/Texture.h"
#include "platform/math.h"

namespace pt::desktop {

struct CameraView {
  Vector3 position{0, 1, -10};
  Quaternion rotation;             // the camera looks along its rotated +Z
  float fieldOfView = 60.0f;       // vertical, degrees
  float aspect = 0.0f;             // 0: taken from the viewport
  float nearPlane = 0.3f;
  float farPlane = 1000.0f;
};

struct Lighting {
  Vector3 sunDirection{0.6f, -0.9f, 0.35f};  // the way the light travels
  Color sunColor{1.0f, 0.96f, 0.90f};
  float sunIntensity = 0.72f;
  Color skyAmbient{0.80f, 0.86f, 1.0f};     // from above
  Color groundAmbient{0.93f, 0.84f, 0.80f}; // bounced from below
  float ambientIntensity = 0.56f;
  Color skyColor{0.62f, 0.82f, 0.98f};      // top of the sky
  Color horizonColor{0.99f, 0.90f, 0.93f};  // the sky's bottom and the fog's colour
  bool fog = true;
  float fogStart = 25.0f;
  float fogEnd = 140.0f;
  float fogMax = 0.85f;                     // never fog objects out completely
};

// An offscreen camera target: colour texture plus depth. Its texture can be drawn like any other.
struct RenderTarget {
  uint32_t framebuffer = 0, depth = 0;
  Texture color;
  bool valid() const { return framebuffer != 0; }
};

class GlRenderer {
 public:
  GlRenderer() = default;
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  bool Init();  // needs a current GL 3.3 context
  void Shutdown();
  MeshLibrary& meshes() { return meshes_; }

  void SetLighting(const Lighting& lighting) { lighting_ = lighting; }
  const Lighting& lighting() const { return lighting_; }
  void SetCamera(const CameraView& camera) { camera_ = camera; }
  const CameraView& camera() const { return camera_; }

  void BeginFrame();
  // Colours with alpha below 1 are blended, drawn back to front after the opaque ones.
  void DrawMesh(MeshId mesh, const Matrix4& model, const Color& color, const Texture& texture = {});
  void DrawMesh(PrimitiveMesh mesh, const Matrix4& model, const Color& color, const Texture& texture = {}) {
    DrawMesh(MeshIdOf(mesh), model, color, texture);
  }
  int instanceCount() const { return static_cast<int>(instances_.size()); }
  // Of those, how many the last Render() sent: the rest lay outside its camera's view.
  int drawnCount() const { return static_cast<int>(drawn_.size()); }

  void Render(int width, int height);        // into the window's framebuffer, in pixels
  // Hands what was drawn so far to the rasteriser without waiting for it. A software rasteriser
  // fills nothing before a flush, so its threads then work while this one goes on queueing.
  void Flush();
  // Clears the window's framebuffer and flushes that: needs a current context, not Init().
  void ClearWindow();
  void Render(const RenderTarget& target);   // into an offscreen target

  // The finished frame of the window (or of `target`) as top-down RGBA rows. The vector is
  // resized only when the size changes.
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba);
  bool ReadPixels(const RenderTarget& target, std::vector<uint8_t>& rgba);

  bool CreateRenderTarget(int width, int height, RenderTarget& target);
  void DestroyRenderTarget(RenderTarget& target);

  // PNG or JPEG from a file or from bytes in memory; invalid textures (and an error line) when the
  // data does not decode. `rgba` for CreateTexture is top-down rows like a decoded file.
  Texture LoadTexture(const std::string& path);
  Texture LoadTextureFromMemory(const uint8_t* bytes, size_t size, const std::string& name = "memory");
  Texture CreateTexture(int width, int height, const uint8_t* rgba);
  // A PNG or JPEG file's pixels as top-down RGBA rows; false (and nothing logged) when it does not
  // decode, so the caller can fall back or report it in its own words.
  static bool DecodeFile(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height);
  void DestroyTexture(Texture& texture);
  const Texture& whiteTexture() const { return white_; }

 private:
  struct Instance {
    float model[16];
    float color[4];
  };
  struct DrawItem {
    MeshId mesh;
    uint32_t texture;
    float depth;       // blended: squared distance to the camera; opaque: distance to the far side
    bool transparent;
    bool textured;     // drawn by the program that samples a picture
    uint8_t detail;    // which cut of a round mesh, by its size on screen
    int instance;      // index into instances_
  };

  void RenderScene(uint32_t framebuffer, int width, int height);
  void DrawSky(const Matrix4& view, float aspect);
  void DrawBatches(size_t begin, size_t end);
  void OrderGroupsNearFirst(size_t end);
  // One instanced draw: same program (textured or not), mesh, cut and texture.
  static bool SameBatch(const DrawItem& a, const DrawItem& b) {
    return a.textured == b.textured && a.mesh == b.mesh && a.detail == b.detail && a.texture == b.texture;
  }
  struct Group {
    size_t begin, end;
    float nearest;
  };
  struct MeshProgram;
  bool BuildMeshProgram(MeshProgram& p, const char* name, const char* defines);
  void SetMeshUniforms(const MeshProgram& p, const Matrix4& viewProj);

  MeshLibrary meshes_;
  struct MeshProgram {
    GlShader shader;
    int viewProj = -1, cameraPos = -1, sunDir = -1, sunColor = -1, skyAmbient = -1, groundAmbient = -1,
        fogColor = -1, fogParams = -1, texture = -1;
  };
  MeshProgram plain_, textured_;
  GlShader skyShader_;
  uint32_t instanceBuffer_ = 0;
  size_t instanceBufferBytes_ = 0;
  uint32_t skyVao_ = 0;
  uint32_t skyCorners_ = 0;  // the one triangle over the screen
  Texture white_;
  Lighting lighting_;
  CameraView camera_;
  std::vector<Instance> instances_;
  std::vector<DrawItem> items_;
  std::vector<DrawItem> drawn_;   // the items a camera sees, in draw order
  std::vector<DrawItem> reordered_;  // scratch for putting the opaque groups near first
  std::vector<Group> groups_;
  std::vector<Instance> sorted_;  // their instances, as uploaded
  std::vector<uint8_t> rowScratch_;
  struct SkyUniforms {
    int right = -1, up = -1, forward = -1, tanHalf = -1, skyColor = -1, horizonColor = -1;
  } sky_;
};

}  // namespace pt::desktop
