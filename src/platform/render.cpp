/*
 * Holds the drawing state that game code works with, while the drawing itself plugs in through
 * hooks for reading pixels back, releasing textures and capturing frames. A RenderTexture keeps
 * its pixels in memory and fetches drawn ones only when they are needed. Renderers and lights
 * enter their lists on enable and leave on disable or destruction, and a renderer resolves its
 * look from its own material, the shared one or plain white. TargetTexture ties these together by
 * sizing a texture in Awake and handing it to the image or mesh on its object.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/ui.h"

namespace pt {

// ---- RenderTexture --------------------------------------------------------------------------

namespace {
constexpr int kMaxTextureSide = 8192;

// Clamps first so the cast cannot wrap, then rounds to nearest: 0.5 gives 127.5 and is stored as
// 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
bool (*g_fetchHook)(RenderTexture&) = nullptr;
void (*g_releaseHook)(const RenderTexture&) = nullptr;
}  // namespace

uint64_t RenderTexture::NextSerial() {
  static uint64_t next = 0;
  return ++next;
}

// A copy is a texture in its own right, so it takes a new serial; assignment below keeps the
// target's serial and marks a change instead.
RenderTexture::RenderTexture(const RenderTexture& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels()), version_(other.version_ + 1),
      serial_(NextSerial()) {}

RenderTexture& RenderTexture::operator=(const RenderTexture& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = other.pixels();
  // The copied pixels replace whatever was waiting to be read back; a fetch left pending would
  // later overwrite them.
  fetchPending_ = false;
  MarkChanged();
  return *this;
}

RenderTexture::~RenderTexture() {
  if (g_releaseHook) g_releaseHook(*this);
}

void RenderTexture::SetFetchHook(bool (*hook)(RenderTexture&)) { g_fetchHook = hook; }
void RenderTexture::SetReleaseHook(void (*hook)(const RenderTexture&)) { g_releaseHook = hook; }

// Const because reading a pixel can trigger it. The flag is cleared even when the hook is absent
// or fails, so a failed read-back is not retried on every access.
void RenderTexture::Fetch() const {
  if (!fetchPending_) return;
  fetchPending_ = false;  // before the hook, which reads into pixels()
  if (!g_fetchHook || !g_fetchHook(const_cast<RenderTexture&>(*this)))
    Log::Trace("RenderTexture: its drawn pixels cannot be read back; it keeps the ones it had");
}

void RenderTexture::Resize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide) {
    Log::Error("RenderTexture: size " + std::to_string(width) + " x " + std::to_string(height) +
               " is outside 1.." + std::to_string(kMaxTextureSide) + "; the texture is left empty");
    // With both sides 0, every coordinate fails the bounds tests of GetPixel and SetPixel, so the
    // empty buffer is never indexed.
    width = height = 0;
  }
  width_ = width;
  height_ = height;
  fetchPending_ = false;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  MarkChanged();
}

Color RenderTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  Fetch();
  // Rows lie one after another at four bytes a pixel: in a texture 4 wide, pixel (1, 2) starts at
  // byte (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void RenderTexture::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Fetching first keeps a later read-back from wiping out the pixel written here.
  Fetch();
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

// ---- Enabled lists --------------------------------------------------------------------------

namespace {

template <typename T>
void Add(std::vector<T*>& list, T* item, bool& listed) {
  if (listed) return;
  list.push_back(item);
  listed = true;
}

template <typename T>
void Remove(std::vector<T*>& list, T* item, bool& listed) {
  if (!listed) return;
  // Keeps the order of the rest, so when the first light leaves, Light::main moves on to the one
  // enabled next.
  std::erase(list, item);
  listed = false;
}


std::vector<Light*>& Lights() {
  static std::vector<Light*> list;
  return list;
}

const Material kPlainWhite{};

}  // namespace

// ---- MeshRenderer ---------------------------------------------------------------------------

// The enabled renderers in enable order. Leaving only empties a renderer's slot, and the holes
// are closed up before the list is next read or once they are half of it: a town of thousands
// of parts going away at once would otherwise shift the list along once per part.
struct EnabledRenderers {
  std::vector<MeshRenderer*> list;
  size_t holes = 0;

  static EnabledRenderers& Get() {
    static EnabledRenderers e;
    return e;
  }
  void Add(MeshRenderer* r) {
    if (r->slot_ >= 0) return;
    // With 10 slots and 5 holes the list is packed before the new entry goes in, so steady
    // enabling and disabling cannot grow it without bound.
    if (holes > 0 && holes * 2 >= list.size()) Compact();
    r->slot_ = static_cast<int>(list.size());
    list.push_back(r);
  }
  void Remove(MeshRenderer* r) {
    if (r->slot_ < 0) return;
    list[static_cast<size_t>(r->slot_)] = nullptr;
    r->slot_ = -1;
    ++holes;
  }
  // Packs in place and keeps enable order: [A, null, C] becomes [A, C] and C's slot goes from 2 to
  // 1. The slots must be rewritten, since Remove indexes by them.
  void Compact() {
    size_t n = 0;
    for (MeshRenderer* r : list)
      if (r) {
        r->slot_ = static_cast<int>(n);
        list[n++] = r;
      }
    list.resize(n);
    holes = 0;
  }
};

MeshRenderer::~MeshRenderer() { EnabledRenderers::Get().Remove(this); }
void MeshRenderer::OnEnable() { EnabledRenderers::Get().Add(this); }
void MeshRenderer::OnDisable() { EnabledRenderers::Get().Remove(this); }
// Holds no nulls on return, but it is the live list: a renderer disabled during a walk leaves a
// null in it, and one enabled may reallocate it.
const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers() {
  EnabledRenderers& e = EnabledRenderers::Get();
  if (e.holes > 0) e.Compact();
  return e.list;
}

// The first call copies the shared material, and from then on changes to the shared one no longer
// reach this renderer.
Material& MeshRenderer::ownMaterial() {
  if (!hasOwn_) {
    own_ = material ? *material : Material{};
    hasOwn_ = true;
  }
  return own_;
}

void MeshRenderer::SetSharedMaterial(Material* shared) {
  material = shared;
  // The old copy stays in own_ but is out of use; the next ownMaterial call overwrites it from the
  // new shared material.
  hasOwn_ = false;
  runtimeTexture_ = nullptr;
}

const Material& MeshRenderer::currentMaterial() const {
  if (hasOwn_) return own_;
  return material ? *material : kPlainWhite;
}

// Goes through ownMaterial so that other renderers sharing the material keep their texture.
void MeshRenderer::SetMainTexture(const Sprite* sprite) {
  ownMaterial().mainTexture = sprite;
  runtimeTexture_ = nullptr;
}

// Stores just the pointer and leaves the material shared; the texture must outlive its use here.
void MeshRenderer::SetMainTexture(const RenderTexture* texture) { runtimeTexture_ = texture; }

// ---- Light ----------------------------------------------------------------------------------

Light::~Light() { Remove(Lights(), this, listed_); }
void Light::OnEnable() { Add(Lights(), this, listed_); }
void Light::OnDisable() { Remove(Lights(), this, listed_); }
Light* Light::main() { return Lights().empty() ? nullptr : Lights().front(); }

// ---- ScreenCapture --------------------------------------------------------------------------

namespace {
void (*g_captureHook)(RenderTexture&) = nullptr;
}

void ScreenCapture::SetCaptureHook(void (*hook)(RenderTexture&)) { g_captureHook = hook; }
bool ScreenCapture::drawsFrames() { return g_captureHook != nullptr; }

void ScreenCapture::CaptureFrame(RenderTexture& into) {
  if (g_captureHook) {
    g_captureHook(into);
    return;
  }
  Log::Trace("ScreenCapture.CaptureFrame: nothing is drawn in this run; the texture is left as it is");
}

// ---- Registration ---------------------------------------------------------------------------

PT_ENUM(PrimitiveMesh, "PrimitiveMesh",
        {{"Box", PrimitiveMesh::Box},
         {"Sphere", PrimitiveMesh::Sphere},
         {"Capsule", PrimitiveMesh::Capsule},
         {"Cylinder", PrimitiveMesh::Cylinder},
         {"Cone", PrimitiveMesh::Cone},
         {"Plane", PrimitiveMesh::Plane},
         {"Quad", PrimitiveMesh::Quad},
         {"Dome", PrimitiveMesh::Dome},
         {"Torus", PrimitiveMesh::Torus},
         {"Bell", PrimitiveMesh::Bell},
         {"Star", PrimitiveMesh::Star}});

PT_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("material", &MeshRenderer::material);
  t.field("castShadows", &MeshRenderer::castShadows);
}

PT_COMPONENT(Light) {
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("ambientColor", &Light::ambientColor);
  t.field("shadows", &Light::shadows);
}

// ---- TargetTexture ----------------------------------------------------------------------------

void TargetTexture::Awake() {
  // Sized before it is handed out. The image and mesh receive the address of this component's
  // member, so they must not use it after the component is gone.
  texture_.Resize(width, height);
  // "Frame2/Photo": the frame a photo went into reads in the trace.
  const Transform* parent = transform().parent();
  texture_.label = (parent ? parent->gameObject().name() + "/" : std::string()) + gameObject().name();
  if (Image* image = GetComponent<Image>()) image->SetTexture(&texture_);
  if (MeshRenderer* mesh = GetComponent<MeshRenderer>()) mesh->SetMainTexture(&texture_);
}

// Awake reads these two once; writing them later does not by itself resize the texture.
PT_COMPONENT(TargetTexture) {
  t.field("width", &TargetTexture::width);
  t.field("height", &TargetTexture::height);
}

}  // namespace pt
