#pragma once
// What the renderer draws, as data: mesh renderers on generated primitives, the sun light, and
// textures filled at run time. Nothing here draws; the desktop backend reads these each frame
// and the headless backend ignores them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

// Generated primitives, in the desktop mesh library's order. Sizes as that library makes them:
// box 1x1x1, sphere diameter 1, capsule 2 high and 1 wide, cylinder 2 high and 1 wide, cone 1
// high, plane 10x10 facing +Y, quad 1x1 facing -Z; all centred on the object. For clothes: dome,
// a half sphere of diameter 1 on its flat side at y = 0; torus, a ring 1 across and 0.2 thick on
// XZ; bell, a flared skirt 1 high, 0.44 across at the top and 1 at the hem; star, five points,
// 1 across and 0.2 thick, facing +Z.
enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Dome, Torus, Bell, Star };

// Pixels made at run time: a camera's target, a captured frame. RGBA8, rows from the top.
class RenderTexture {
 public:
  RenderTexture() : serial_(NextSerial()) {}
  RenderTexture(int width, int height) : RenderTexture() { Resize(width, height); }
  // A copy is another texture: its own serial, the pixels as they are now.
  RenderTexture(const RenderTexture& other);
  RenderTexture& operator=(const RenderTexture& other);
  ~RenderTexture();

  int width() const { return width_; }
  int height() const { return height_; }
  // Clears to transparent black. Sizes below 1 (or absurdly large) are an error and leave 0 x 0.
  void Resize(int width, int height);
  // The pixels here; after MarkDrawnElsewhere() they are fetched on first use.
  std::vector<uint8_t>& pixels() {
    Fetch();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    Fetch();
    return pixels_;
  }
  Color GetPixel(int x, int y) const;  // clear outside the texture
  void SetPixel(int x, int y, const Color& c);
  // Decodes a PNG or JPEG file's bytes into this texture, which takes the picture's size. False,
  // leaving the texture as it was, when the bytes are no such picture.
  bool LoadImage(const std::vector<uint8_t>& bytes);
  // A copy no larger than `maxSide` on either side, keeping the shape (box-filtered).
  RenderTexture ScaledDown(int maxSide) const;
  // Whoever writes the pixels bumps this so a drawing backend knows to upload them again.
  void MarkChanged() { ++version_; }
  uint32_t version() const { return version_; }
  // A drawing backend drew into its own copy (a camera into a GPU target): the version moves on,
  // and the pixels here are read back only when something asks for them, once. A picture that is
  // only shown never leaves the GPU.
  void MarkDrawnElsewhere() {
    ++version_;
    fetchPending_ = true;
  }
  bool fetchPending() const { return fetchPending_; }
  // Unique to this texture for the life of the process; backends key their copies by it, since
  // an address can be reused once a texture dies.
  uint64_t serial() const { return serial_; }
  // Who it is in trace lines (the object that made it); copies start without one.
  std::string label;
  // The backend's read-back: fills texture.pixels() (already sized) from its copy; false when it
  // has none, and the pixels stay as they were.
  static void SetFetchHook(bool (*hook)(RenderTexture& texture));
  // Told when a texture dies, so the backend can free its copy.
  static void SetReleaseHook(void (*hook)(const RenderTexture& texture));

 private:
  static uint64_t NextSerial();
  void Fetch() const;

  int width_ = 0, height_ = 0;
  mutable std::vector<uint8_t> pixels_;
  uint32_t version_ = 0;
  mutable bool fetchPending_ = false;
  uint64_t serial_ = 0;
};

class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  // Shared by every renderer that names the same material in data; null draws plain white.
  Material* material = nullptr;
  bool castShadows = true;

  MeshRenderer() = default;
  ~MeshRenderer() override;

  // This renderer's own material: a copy of the shared one made on first use, so a tint or a
  // picture set here changes this renderer alone.
  Material& ownMaterial();
  // Switches to a shared material (hair colours), dropping the renderer's own copy.
  void SetSharedMaterial(Material* shared);
  // What is drawn: the own copy once there is one, else the shared material.
  const Material& currentMaterial() const;

  void SetColor(const Color& color) { ownMaterial().color = color; }
  Color color() const { return currentMaterial().color; }
  void SetMainTexture(const Sprite* sprite);
  // A picture made at run time (a captured frame); it wins over the material's sprite.
  void SetMainTexture(const RenderTexture* texture);
  const RenderTexture* runtimeTexture() const { return runtimeTexture_; }

  // Renderers that are enabled on shown objects, in the order they were enabled.
  static const std::vector<MeshRenderer*>& enabledRenderers();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Material own_;
  bool hasOwn_ = false;
  const RenderTexture* runtimeTexture_ = nullptr;
  int slot_ = -1;  // place in the enabled list; -1 while not in it
  friend struct EnabledRenderers;
};

// The sun: a directional light along its object's forward, plus the scene's ambient colour.
class Light : public Component {
 public:
  Color color = Color(1.0f, 0.96f, 0.9f);
  float intensity = 1;
  Color ambientColor = Color(0.8f, 0.86f, 1.0f);
  bool shadows = true;

  ~Light() override;
  Vector3 direction() const { return transform().forward(); }  // the way the light travels
  // The first enabled light on a shown object; null when there is none.
  static Light* main();

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool listed_ = false;
};

// A render texture made by scene data: `width` x `height` pixels, shown on the Image (a UI
// picture) and the MeshRenderer of its own object, and labelled with its parent's and its own name
// so a render into it can be told in the trace ("Camera.Render: 'PhotoCamera' into 'Frame2/Photo'").
class TargetTexture : public Component {
 public:
  int width = 512;
  int height = 512;

  void Awake() override;
  RenderTexture& texture() { return texture_; }

 private:
  RenderTexture texture_;
};

// Reads the finished frame back, as a screenshot does. The desktop backend installs the hook;
// headless runs leave the texture as it is, with a trace line.
class ScreenCapture {
 public:
  // Sizes `into` to the screen and fills it, after the frame has been drawn.
  static void CaptureFrame(RenderTexture& into);
  static void SetCaptureHook(void (*hook)(RenderTexture& into));
  static bool drawsFrames();  // a backend that draws (and can read back) frames is running
};

}  // namespace pt
