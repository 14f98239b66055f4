// The desktop drawing core against a real GL context (Mesa's llvmpipe under Xvfb in CI). Tests
// that need a display skip without one; mesh geometry and PNG writing run everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/desktop/Gl.h"
#include "platform/backend/desktop/GlMath.h"
#include "platform/backend/desktop/GlRenderer.h"
#include "platform/backend/desktop/GlShader.h"
#include "platform/backend/desktop/GlxContext.h"
#include "platform/backend/desktop/MeshLibrary.h"
#include "platform/backend/desktop/ProgramCache.h"
#include "platform/backend/desktop/ScreenshotWriter.h"
#include "platform/backend/desktop/TextRenderer.h"
#include "platform/backend/desktop/TextureCache.h"
#include "platform/backend/desktop/UiBatcher.h"
#include "platform/backend/desktop/Window.h"
#include "platform/data.h"
#include "platform/log.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

// Counts heap allocations while a test asks for it, to pin down the allocation-free frame. Every
// plain and nothrow form is replaced so none pairs with a sanitizer's or library's own (the GL
// driver's compiler news and deletes in all of them).
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
void* CountedAlloc(std::size_t size) {
  if (gCountAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
}  // namespace

// GCC pairs the inlined free() below with the operator new it replaces and warns; they do match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// SDL's video start opens a D-Bus connection whose buffer D-Bus never frees; not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace pt::desktop {
namespace {

using glmath::AxisAngle;
using glmath::Trs;

bool HasDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

Rgba At(const std::vector<uint8_t>& px, int width, int x, int y) {
  const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

int Distance(const Rgba& a, const Rgba& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

Rgba Bytes(const Color& c) {
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)), 255};
}

// Centre of the pixels that differ from `base`, or {-1, -1} when none do.
Vector2 Centroid(const std::vector<uint8_t>& px, const std::vector<uint8_t>& base, int width, int height,
                 int threshold = 24) {
  double sx = 0, sy = 0;
  long n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (Distance(At(px, width, x, y), At(base, width, x, y)) <= threshold) continue;
      sx += x;
      sy += y;
      ++n;
    }
  }
  if (n == 0) return {-1, -1};
  return {float(sx / double(n)), float(sy / double(n))};
}

Quaternion LookDownBy(float pitchDegrees) { return AxisAngle(pitchDegrees, {1, 0, 0}); }

constexpr Color kMint{0.66f, 0.90f, 0.74f};
constexpr Color kPink{1.0f, 0.70f, 0.80f};
constexpr Color kLilac{0.80f, 0.72f, 0.98f};
constexpr Color kButter{1.0f, 0.92f, 0.62f};
constexpr Color kPeach{1.0f, 0.80f, 0.66f};
constexpr Color kSkyBlue{0.62f, 0.84f, 1.0f};
constexpr Color kCream{1.0f, 0.91f, 0.82f};
constexpr Color kShadow{0.35f, 0.30f, 0.55f, 0.16f};
constexpr Color kBark{0.86f, 0.70f, 0.58f};

// A little street: grass, a path, houses with cone roofs, round trees, capsule kids and a ball.
// `r` is the renderer or anything else taking its DrawMesh calls.
template <class Renderer>
void SubmitTown(Renderer& r) {
  const Quaternion none = Quaternion::identity();
  r.DrawMesh(PrimitiveMesh::Plane, Trs({0, 0, 10}, none, {5, 1, 5}), kMint);
  r.DrawMesh(PrimitiveMesh::Box, Trs({0, 0.01f, 8}, none, {2.6f, 0.02f, 30}), kCream);
  const struct {
    float x, z;
    Color wall, roof;
  } houses[] = {{-4.5f, 5, kPink, kLilac}, {4.8f, 6, kButter, kPink}, {-5.5f, 12, kLilac, kSkyBlue},
                {6, 14, kPeach, kLilac}};
  for (const auto& h : houses) {
    r.DrawMesh(PrimitiveMesh::Box, Trs({h.x, 1.1f, h.z}, AxisAngle(h.x > 0 ? -12.0f : 12.0f, {0, 1, 0}),
                                       {2.6f, 2.2f, 2.4f}), h.wall);
    r.DrawMesh(PrimitiveMesh::Cone, Trs({h.x, 3.0f, h.z}, none, {3.4f, 1.6f, 3.4f}), h.roof);
    r.DrawMesh(PrimitiveMesh::Box, Trs({h.x + (h.x > 0 ? -1.32f : 1.32f), 0.7f, h.z}, none, {0.05f, 1.2f, 0.7f}),
               kCream);
  }
  const float trees[][2] = {{-2.6f, 9}, {2.8f, 10.5f}, {-2.8f, 17}, {3.2f, 19}, {-8, 8}, {8.5f, 9}};
  for (const auto& t : trees) {
    r.DrawMesh(PrimitiveMesh::Cylinder, Trs({t[0], 0.5f, t[1]}, none, {0.3f, 0.5f, 0.3f}), kBark);
    r.DrawMesh(PrimitiveMesh::Sphere, Trs({t[0], 1.7f, t[1]}, none, {1.6f, 1.5f, 1.6f}), {0.60f, 0.86f, 0.64f});
    r.DrawMesh(PrimitiveMesh::Cylinder, Trs({t[0] + 0.3f, 0.02f, t[1] + 0.2f}, none, {1.5f, 0.01f, 1.5f}), kShadow);
  }
  const struct {
    float x, z;
    Color body;
  } kids[] = {{-0.8f, 2.5f, kSkyBlue}, {0.9f, 3.6f, kPink}, {0.1f, 6.5f, kLilac}};
  for (const auto& k : kids) {
    r.DrawMesh(PrimitiveMesh::Capsule, Trs({k.x, 0.55f, k.z}, none, {0.45f, 0.4f, 0.45f}), k.body);
    r.DrawMesh(PrimitiveMesh::Sphere, Trs({k.x, 1.3f, k.z}, none, {0.5f, 0.5f, 0.5f}), kPeach);
    r.DrawMesh(PrimitiveMesh::Cylinder, Trs({k.x + 0.15f, 0.03f, k.z + 0.1f}, none, {0.7f, 0.01f, 0.7f}), kShadow);
  }
  r.DrawMesh(PrimitiveMesh::Sphere, Trs({1.9f, 0.35f, 2.2f}, none, {0.7f, 0.7f, 0.7f}), kButter);
  r.DrawMesh(PrimitiveMesh::Sphere, Trs({-1.4f, 2.2f, 4.5f}, none, {0.5f, 0.5f, 0.5f}), {1, 1, 1, 0.55f});
}

CameraView StreetCamera() {
  CameraView cam;
  cam.position = {0, 3.6f, -4.5f};
  cam.rotation = LookDownBy(17);
  cam.fieldOfView = 55;
  return cam;
}

// Lighting with a single flat sky colour, so UI tests see a uniform background.
Lighting FlatSky(const Color& c) {
  Lighting l;
  l.skyColor = c;
  l.horizonColor = c;
  return l;
}

// One window, renderer, UI and font for the whole suite: a GL context per test would dominate
// the run under a software rasteriser.
struct Desktop {
  Window window;
  GlRenderer renderer;
  UiBatcher ui;
  TextRenderer text;
  std::string error;
  bool ok = false;
  int w = 0, h = 0;
};

class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HasDisplay()) return;
    // Hold video open for the whole process: closing the X connection unloads the GL driver,
    // and the leak checker then blames the driver's leftovers on unknown code.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    d_ = new Desktop;
    WindowConfig config;
    config.title = "Pastel Town renderer test";
    config.width = 640;
    config.height = 360;
    config.resizable = false;
    config.vsync = false;
    d_->ok = d_->window.Open(config, &d_->error) && d_->renderer.Init() && d_->ui.Init() && d_->text.Init();
    d_->ui.SetTextRenderer(&d_->text);
    d_->w = d_->window.drawableWidth();
    d_->h = d_->window.drawableHeight();
  }
  static void TearDownTestSuite() {
    if (!d_) return;
    d_->text.Shutdown();
    d_->ui.Shutdown();
    d_->renderer.Shutdown();
    d_->window.Close();
    delete d_;
    d_ = nullptr;
  }
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    ASSERT_TRUE(d_ && d_->ok) << (d_ ? d_->error : "");
    d_->renderer.SetLighting(Lighting{});
    d_->renderer.BeginFrame();
  }

  // The camera on the -z axis `distance` from the origin, looking at it, under a flat sky.
  void LookAtOrigin(float distance, const Color& sky) {
    CameraView cam;
    cam.position = {0, 0, -distance};
    d_->renderer.SetCamera(cam);
    d_->renderer.SetLighting(FlatSky(sky));
  }

  // The window's frame with only the sky behind `draw`'s UI.
  std::vector<uint8_t> UiFrame(const Lighting& sky, const std::function<void(UiBatcher&)>& draw) {
    d_->renderer.SetLighting(sky);
    d_->renderer.BeginFrame();
    d_->renderer.Render(d_->w, d_->h);
    d_->ui.Begin(d_->w, d_->h);
    draw(d_->ui);
    d_->ui.End();
    std::vector<uint8_t> px;
    EXPECT_TRUE(d_->renderer.ReadPixels(d_->w, d_->h, px));
    return px;
  }

  static Desktop* d_;
};
Desktop* DesktopTest::d_ = nullptr;

// --- Geometry (no GL) ---

TEST(MeshLibraryTest, PrimitivesHaveDocumentedSizesAndOutwardClockwiseFaces) {
  struct Case {
    PrimitiveMesh kind;
    Vector3 min, max;
    float volume;  // 0 for open surfaces
  };
  constexpr float kPi = 3.14159265f;
  const Case cases[] = {
      {PrimitiveMesh::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f},
      {PrimitiveMesh::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6},
      {PrimitiveMesh::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f + kPi / 6},
      {PrimitiveMesh::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.5f},
      {PrimitiveMesh::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 12},
      {PrimitiveMesh::Plane, {-5, 0, -5}, {5, 0, 5}, 0},
      {PrimitiveMesh::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
      {PrimitiveMesh::Dome, {-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 12},
      {PrimitiveMesh::Torus, {-0.5f, -0.1f, -0.5f}, {0.5f, 0.1f, 0.5f}, 2 * kPi * kPi * 0.4f * 0.01f},
      {PrimitiveMesh::Bell, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.3596f},
      {PrimitiveMesh::Star, {-0.4755f, -0.4045f, -0.1f}, {0.4755f, 0.5f, 0.1f}, 0.0617f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const MeshData d = MeshLibrary::Build(c.kind);
    ASSERT_FALSE(d.indices.empty());
    ASSERT_EQ(d.indices.size() % 3, 0u);
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : d.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
      EXPECT_NEAR(std::sqrt(Vector3::Dot(v.normal, v.normal)), 1.0f, 1e-3f);
      EXPECT_TRUE(v.u >= -1e-5f && v.u <= 1 + 1e-5f && v.v >= -1e-5f && v.v <= 1 + 1e-5f);
    }
    EXPECT_NEAR(lo.x, c.min.x, 1e-4f); EXPECT_NEAR(lo.y, c.min.y, 1e-4f); EXPECT_NEAR(lo.z, c.min.z, 0.02f);
    EXPECT_NEAR(hi.x, c.max.x, 1e-4f); EXPECT_NEAR(hi.y, c.max.y, 1e-4f); EXPECT_NEAR(hi.z, c.max.z, 0.02f);

    // Each real triangle's (b - a) x (c - a) follows its normals, and closed shapes enclose a
    // positive volume close to the ideal one (the divergence theorem sums to it only if every
    // face winds outward).
    double volume = 0;
    for (size_t i = 0; i < d.indices.size(); i += 3) {
      ASSERT_LT(d.indices[i + 2], d.vertices.size());
      const MeshVertex& a = d.vertices[d.indices[i]];
      const MeshVertex& b = d.vertices[d.indices[i + 1]];
      const MeshVertex& cc = d.vertices[d.indices[i + 2]];
      const Vector3 ab = b.position - a.position, ac = cc.position - a.position;
      const Vector3 face{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
      const Vector3 n = a.normal + b.normal + cc.normal;
      if (face.sqrMagnitude() > 1e-12f) {
        EXPECT_GT(Vector3::Dot(face, n), 0.0f) << "triangle " << i / 3;
      }
      volume += Vector3::Dot(a.position, {b.position.y * cc.position.z - b.position.z * cc.position.y,
                                          b.position.z * cc.position.x - b.position.x * cc.position.z,
                                          b.position.x * cc.position.y - b.position.y * cc.position.x}) / 6.0;
    }
    if (c.volume > 0) {
      EXPECT_NEAR(volume, c.volume, c.volume * 0.05) << "closed and outward";
    }
  }
}

// Small things on screen are drawn from coarser cuts; a cut that changed the shape's size or
// turned faces inward would show as popping or holes when a character walks away.
TEST(MeshLibraryTest, CoarserCutsKeepTheShapeWithFewerTriangles) {
  const PrimitiveMesh round[] = {PrimitiveMesh::Sphere,   PrimitiveMesh::Capsule, PrimitiveMesh::Cylinder,
                                 PrimitiveMesh::Cone,     PrimitiveMesh::Dome,    PrimitiveMesh::Torus,
                                 PrimitiveMesh::Bell};
  auto bounds = [](const MeshData& d, Vector3& lo, Vector3& hi) {
    lo = {1e9f, 1e9f, 1e9f};
    hi = {-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : d.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
  };
  for (const PrimitiveMesh kind : round) {
    EXPECT_TRUE(MeshLibrary::IsRound(kind));
    const MeshData fine = MeshLibrary::Build(kind);
    Vector3 fineLo, fineHi;
    bounds(fine, fineLo, fineHi);
    size_t previous = fine.indices.size();
    for (int detail = 1; detail < MeshLibrary::kDetailLevels; ++detail) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " detail " << detail);
      const MeshData d = MeshLibrary::Build(kind, detail);
      EXPECT_LT(d.indices.size(), previous);
      previous = d.indices.size();
      Vector3 lo, hi;
      bounds(d, lo, hi);
      EXPECT_NEAR(lo.x, fineLo.x, 1e-4f); EXPECT_NEAR(lo.y, fineLo.y, 1e-4f); EXPECT_NEAR(lo.z, fineLo.z, 1e-4f);
      EXPECT_NEAR(hi.x, fineHi.x, 1e-4f); EXPECT_NEAR(hi.y, fineHi.y, 1e-4f); EXPECT_NEAR(hi.z, fineHi.z, 1e-4f);
      for (size_t i = 0; i < d.indices.size(); i += 3) {
        const MeshVertex& a = d.vertices[d.indices[i]];
        const MeshVertex& b = d.vertices[d.indices[i + 1]];
        const MeshVertex& c = d.vertices[d.indices[i + 2]];
        const Vector3 ab = b.position - a.position, ac = c.position - a.position;
        const Vector3 face{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
        if (face.sqrMagnitude() > 1e-12f) {
          EXPECT_GT(Vector3::Dot(face, a.normal + b.normal + c.normal), 0.0f);
        }
      }
    }
  }
  for (const PrimitiveMesh flat : {PrimitiveMesh::Box, PrimitiveMesh::Plane, PrimitiveMesh::Quad, PrimitiveMesh::Star})
    EXPECT_FALSE(MeshLibrary::IsRound(flat));
  // Finer on screen needs finer cuts, and a big thing up close always gets the finest.
  EXPECT_EQ(MeshLibrary::DetailFor(400.0f), 0);
  EXPECT_GE(MeshLibrary::DetailFor(3.0f), MeshLibrary::DetailFor(15.0f));
  EXPECT_GE(MeshLibrary::DetailFor(15.0f), MeshLibrary::DetailFor(60.0f));
}

// The scene hands the renderer Matrix4::TRS model matrices; the renderer's own helpers must
// build exactly the same ones, or objects would sit differently than in these tests.
TEST(GlMathTest, TrsMatchesThePlatformMatrix) {
  const struct {
    Vector3 t, euler, s;
  } cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
               {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
               {{-4, 0.5f, 7}, {30, 45, 60}, {2, 0.5f, 3}},
               {{0, -1, 0}, {-80, 200, 10}, {0.1f, 1, 5}}};
  for (const auto& c : cases) {
    const Quaternion q = Quaternion::Euler(c.euler);
    const Matrix4 a = glmath::Trs(c.t, q, c.s), b = Matrix4::TRS(c.t, q, c.s);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
  }
}

// --- PNG writing (no GL) ---

TEST(ScreenshotWriterTest, RefusesEmptyOrShortPixelsAndUnwritablePaths) {
  const std::vector<uint8_t> px(4 * 4 * 4, 200);
  Log::ClearCaptured();
  EXPECT_FALSE(ScreenshotWriter::WritePng("/tmp/pt-empty.png", 0, 4, px.data()));
  EXPECT_FALSE(ScreenshotWriter::WritePng("/tmp/pt-null.png", 4, 4, nullptr));
  EXPECT_FALSE(ScreenshotWriter::WritePng("/tmp/pt-short.png", 8, 8, px));
  EXPECT_FALSE(ScreenshotWriter::WritePng("/proc/no-such-folder/shot.png", 4, 4, px));
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error ? 1 : 0;
  EXPECT_EQ(errors, 4);

  const std::string nested = std::string(PT_BIN_DIR) + "/../desktop-test-out/a/b/shot.png";
  std::filesystem::remove_all(std::string(PT_BIN_DIR) + "/../desktop-test-out");
  EXPECT_TRUE(ScreenshotWriter::WritePng(nested, 4, 4, px));
  EXPECT_TRUE(std::filesystem::exists(nested));
  const std::vector<uint8_t> png = ScreenshotWriter::EncodePng(4, 4, px.data());
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(png[2], 'N');
  EXPECT_EQ(png[3], 'G');
}

// --- Window ---

TEST(WindowTest, WithoutADisplayOpenFailsWithAReason) {
  if (HasDisplay()) GTEST_SKIP() << "a display is present";
  Window window;
  std::string error;
  EXPECT_FALSE(window.Open(WindowConfig{}, &error));
  EXPECT_FALSE(window.isOpen());
  EXPECT_NE(error.find("display"), std::string::npos) << error;
}

TEST_F(DesktopTest, WindowHasAGl33ContextAndPixelSizes) {
  EXPECT_TRUE(d_->window.isOpen());
  EXPECT_EQ(d_->window.width(), 640);
  EXPECT_EQ(d_->window.height(), 360);
  EXPECT_GE(d_->window.drawableWidth(), 640);
  EXPECT_FLOAT_EQ(d_->window.pixelScale(), float(d_->window.drawableWidth()) / 640.0f);
  EXPECT_FALSE(d_->window.glRenderer().empty());
  d_->window.PollEvents();
  EXPECT_FALSE(d_->window.quitRequested());
}

TEST_F(DesktopTest, SecondWindowTogglesFullscreenAndBack) {
  Window second;
  WindowConfig config;
  config.width = 320;
  config.height = 200;
  ASSERT_TRUE(second.Open(config));
  second.ToggleFullscreen();
  EXPECT_TRUE(second.isFullscreen());
  EXPECT_GE(second.drawableWidth(), 320);
  second.ToggleFullscreen();
  EXPECT_FALSE(second.isFullscreen());
  second.PollEvents();
  EXPECT_GT(second.drawableWidth(), 0);
  second.Close();
  EXPECT_FALSE(second.isOpen());
  d_->window.MakeCurrent();
  // The suite's own context still draws after the other one is gone.
  std::vector<uint8_t> px;
  d_->renderer.Render(d_->w, d_->h);
  EXPECT_TRUE(d_->renderer.ReadPixels(d_->w, d_->h, px));
}

// The start makes the window's context on a worker before the window exists; it must draw into
// the window it is handed, and a start without one must still get SDL's.
TEST_F(DesktopTest, AContextMadeOnAnotherThreadDrawsIntoTheWindowItIsHanded) {
  for (const bool madeBeforehand : {true, false}) {
    SCOPED_TRACE(madeBeforehand ? "context made on a worker" : "no context made beforehand");
    std::unique_ptr<GlxContext> made;
    std::string why;
    if (madeBeforehand) {
      std::thread([&] {
        made = GlxContext::Create(&why);
        if (made) made->Release();
      }).join();
      ASSERT_TRUE(made) << why;
    }
    Window second;
    WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.vsync = false;
    config.context = [&made] { return std::move(made); };
    ASSERT_TRUE(second.Open(config));
    EXPECT_EQ(second.adoptedContext(), madeBeforehand);
    for (int i = 0; i < 2; ++i) {
      // Drawn twice, with a swap between, as frames are.
      glViewport(0, 0, second.drawableWidth(), second.drawableHeight());
      glClearColor(0.2f, 0.8f, 0.4f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      uint8_t px[4] = {};
      glReadPixels(second.drawableWidth() / 2, second.drawableHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
      EXPECT_NEAR(px[0], 51, 1);
      EXPECT_NEAR(px[1], 204, 1);
      EXPECT_NEAR(px[2], 102, 1);
      second.SwapBuffers();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    second.ToggleFullscreen();
    second.PollEvents();
    EXPECT_GE(second.drawableWidth(), 320);
    second.Close();
    d_->window.MakeCurrent();
  }
  std::vector<uint8_t> px;
  d_->renderer.Render(d_->w, d_->h);
  EXPECT_TRUE(d_->renderer.ReadPixels(d_->w, d_->h, px));
}

// --- 3D ---

TEST_F(DesktopTest, SmokeFrameShowsTheTownAndAButtonAndSavesIt) {
  GlRenderer& r = d_->renderer;
  const int w = d_->w, h = d_->h;
  r.SetCamera(StreetCamera());
  std::vector<uint8_t> skyOnly;
  r.Render(w, h);
  ASSERT_TRUE(r.ReadPixels(w, h, skyOnly));

  SubmitTown(r);
  r.Render(w, h);
  UiBatcher& ui = d_->ui;
  const float s = float(w) / 640.0f;
  const UiRect button{w * 0.5f - 110 * s, h - 86 * s, 220 * s, 64 * s};
  const Color buttonTop{1.0f, 0.62f, 0.76f}, buttonBottom{0.98f, 0.50f, 0.68f};
  ui.Begin(w, h);
  ui.RoundedRect({button.x, button.y + 6 * s, button.width, button.height}, 32 * s, {0.55f, 0.25f, 0.45f, 0.28f},
                 14 * s);
  ui.RoundedRect({button.x, button.y + 5 * s, button.width, button.height}, 32 * s, {0.88f, 0.40f, 0.58f});
  ui.RoundedRectGradient(button, 32 * s, buttonTop, buttonBottom);
  ui.RoundedRect({button.x + 18 * s, button.y + 7 * s, button.width - 36 * s, 14 * s}, 7 * s, {1, 1, 1, 0.30f});
  ui.Text("Play!", {button.x, button.y + 2 * s, button.width, button.height}, 34 * s, {0.70f, 0.28f, 0.46f, 0.5f},
          TextAlign::Center, TextVAlign::Middle);
  ui.Text("Play!", button, 34 * s, Color::white(), TextAlign::Center, TextVAlign::Middle);
  // Coin counter pill and a daily-gift timer pie, as the menu shows them.
  ui.RoundedRect({14 * s, 14 * s, 130 * s, 42 * s}, 21 * s, {1, 1, 1, 0.88f});
  ui.RoundedRect({20 * s, 20 * s, 30 * s, 30 * s}, 15 * s, {1.0f, 0.83f, 0.35f});
  ui.RoundedRect({27 * s, 27 * s, 16 * s, 16 * s}, 8 * s, {1.0f, 0.92f, 0.60f});
  ui.Text("1,250", {58 * s, 14 * s, 80 * s, 42 * s}, 22 * s, {0.45f, 0.36f, 0.55f}, TextAlign::Left,
          TextVAlign::Middle);
  const UiRect pie{w - 62 * s, 14 * s, 46 * s, 46 * s};
  ui.RoundedRect(pie, 23 * s, {1, 1, 1, 0.88f});
  ui.ImageFilled(r.whiteTexture(), {pie.x + 5 * s, pie.y + 5 * s, 36 * s, 36 * s}, {0.72f, 0.62f, 0.98f},
                 {FillMethod::Radial360, 0.7f, 2, true}, {}, 18 * s);
  ui.End();

  std::vector<uint8_t> frame;
  ASSERT_TRUE(r.ReadPixels(w, h, frame));
  const std::string path = std::filesystem::weakly_canonical(std::string(PT_BIN_DIR) + "/../desktop-smoke.png");
  ASSERT_TRUE(ScreenshotWriter::WritePng(path, w, h, frame));
  d_->window.SwapBuffers();

  // A colourful picture, not a clear colour: many distinct colours, most of the lower half
  // covered by the town, the button and the counter standing out from the sky.
  std::set<int> colours;
  for (size_t i = 0; i < frame.size(); i += 4) colours.insert((frame[i] >> 3) << 10 | (frame[i + 1] >> 3) << 5 | frame[i + 2] >> 3);
  EXPECT_GT(colours.size(), 200u);
  long covered = 0, total = 0;
  for (int y = h / 2; y < h; ++y) {
    for (int x = 0; x < w; ++x, ++total) covered += Distance(At(frame, w, x, y), At(skyOnly, w, x, y)) > 24;
  }
  EXPECT_GT(covered, total * 8 / 10);
  const Rgba buttonPixel = At(frame, w, int(button.x + 12 * s), int(button.y + button.height * 0.5f));
  EXPECT_LT(Distance(buttonPixel, Bytes({(buttonTop.r + buttonBottom.r) / 2, (buttonTop.g + buttonBottom.g) / 2, (buttonTop.b + buttonBottom.b) / 2})), 24);
  const Rgba counter = At(frame, w, int(120 * s), int(22 * s));
  EXPECT_GT(Distance(counter, At(skyOnly, w, int(120 * s), int(22 * s))), 24);
  // Sky gradient: bluer at the top than at the horizon.
  EXPECT_GT(At(skyOnly, w, w / 2, 0).b - At(skyOnly, w, w / 2, 0).r, At(skyOnly, w, w / 2, h - 1).b - At(skyOnly, w, w / 2, h - 1).r);

  Texture saved = r.LoadTexture(path);
  EXPECT_EQ(saved.width, w);
  EXPECT_EQ(saved.height, h);
  r.DestroyTexture(saved);
}

// Where an object lands on screen pins the handedness: looking along +Z, +X is on the right;
// looking along +X, -Z is; looking straight down with +Z as screen-up, +Z is at the top.
TEST_F(DesktopTest, CameraFollowsTheLeftHandedYUpWorld) {
  GlRenderer& r = d_->renderer;
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(160, 90, target));
  struct Case {
    const char* name;
    Vector3 camera;
    Quaternion rotation;
    Vector3 object;
    float expectX, expectY;  // 0..1 of the image, top-down
  };
  const Case cases[] = {
      {"looking +Z", {0, 0, -6}, Quaternion::identity(), {2, 0, 0}, 0.75f, 0.5f},
      {"looking +Z, object up", {0, 0, -6}, Quaternion::identity(), {0, 1.5f, 0}, 0.5f, 0.25f},
      {"looking +X", {-6, 0, 0}, AxisAngle(90, {0, 1, 0}), {0, 0, -2}, 0.75f, 0.5f},
      {"looking down", {0, 6, 0}, LookDownBy(90), {0, 0, 2}, 0.5f, 0.2f},
  };
  std::vector<uint8_t> empty, px;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraView cam;
    cam.position = c.camera;
    cam.rotation = c.rotation;
    r.SetCamera(cam);
    r.BeginFrame();
    r.Render(target);
    ASSERT_TRUE(r.ReadPixels(target, empty));
    r.DrawMesh(PrimitiveMesh::Sphere, Trs(c.object, Quaternion::identity(), {0.8f, 0.8f, 0.8f}), kPink);
    r.Render(target);
    ASSERT_TRUE(r.ReadPixels(target, px));
    const Vector2 at = Centroid(px, empty, 160, 90);
    ASSERT_GE(at.x, 0) << "object not drawn";
    EXPECT_NEAR(at.x / 160.0f, c.expectX, 0.1f);
    EXPECT_NEAR(at.y / 90.0f, c.expectY, 0.12f);
  }
  r.DestroyRenderTarget(target);
  EXPECT_FALSE(target.valid());
}

// Only what lies wholly outside the view is skipped: a sphere behind the camera and one far to
// the side are not sent, one that pokes into the picture from its edge still is and shows.
TEST_F(DesktopTest, WhatLiesOutsideTheViewIsNotSentButWhatPokesInIs) {
  GlRenderer& r = d_->renderer;
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(64, 64, target));
  CameraView cam;
  cam.position = {0, 0, -6};
  cam.fieldOfView = 60;
  r.SetCamera(cam);
  r.BeginFrame();
  r.Render(target);
  std::vector<uint8_t> empty, px;
  ASSERT_TRUE(r.ReadPixels(target, empty));
  // At z = 0 the view is tan(30 deg) * 6 = 3.46 wide each side; a sphere of radius 1 centred at
  // x = 4 reaches x = 3, inside the right edge.
  r.DrawMesh(PrimitiveMesh::Sphere, Trs({0, 0, -9}, Quaternion::identity(), {2, 2, 2}), kPink);
  r.DrawMesh(PrimitiveMesh::Sphere, Trs({12, 0, 0}, Quaternion::identity(), {2, 2, 2}), kPink);
  r.DrawMesh(PrimitiveMesh::Sphere, Trs({4, 0, 0}, Quaternion::identity(), {2, 2, 2}), kPink);
  r.Render(target);
  ASSERT_TRUE(r.ReadPixels(target, px));
  EXPECT_EQ(r.instanceCount(), 3);
  EXPECT_EQ(r.drawnCount(), 1);
  EXPECT_GT(Distance(At(px, 64, 63, 32), At(empty, 64, 63, 32)), 40) << "the edge-crosser shows at the right";
  EXPECT_LT(Distance(At(px, 64, 20, 32), At(empty, 64, 20, 32)), 4);
  r.DestroyRenderTarget(target);
}

TEST_F(DesktopTest, PlaneIsSeenFromAboveAndCulledFromBelow) {
  GlRenderer& r = d_->renderer;
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(64, 64, target));
  std::vector<uint8_t> empty, px;
  for (const bool above : {true, false}) {
    SCOPED_TRACE(above ? "above" : "below");
    CameraView cam;
    cam.position = {0, above ? 3.0f : -3.0f, 0};
    cam.rotation = LookDownBy(above ? 90.0f : -90.0f);
    r.SetCamera(cam);
    r.BeginFrame();
    r.Render(target);
    ASSERT_TRUE(r.ReadPixels(target, empty));
    r.DrawMesh(PrimitiveMesh::Plane, Trs({0, 0, 0}, Quaternion::identity(), Vector3::one()), kMint);
    r.Render(target);
    ASSERT_TRUE(r.ReadPixels(target, px));
    const int changed = Distance(At(px, 64, 32, 32), At(empty, 64, 32, 32));
    if (above) {
      EXPECT_GT(changed, 40);
    } else {
      EXPECT_LT(changed, 4);
    }
  }
  r.DestroyRenderTarget(target);
}

TEST_F(DesktopTest, RenderTargetHoldsTheCameraImageAndCanBeDrawnAsATexture) {
  GlRenderer& r = d_->renderer;
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(128, 128, target));
  LookAtOrigin(3, {0.2f, 0.2f, 0.2f});
  r.DrawMesh(PrimitiveMesh::Box, Trs({0, 0, 0}, AxisAngle(30, {0, 1, 0}), Vector3::one()), kButter);
  r.Render(target);
  std::vector<uint8_t> px;
  ASSERT_TRUE(r.ReadPixels(target, px));
  ASSERT_EQ(px.size(), 128u * 128u * 4u);
  std::set<int> colours;
  for (size_t i = 0; i < px.size(); i += 4) colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
  EXPECT_GT(colours.size(), 3u);
  const Rgba centre = At(px, 128, 64, 64);
  EXPECT_GT(centre.r, 150);
  EXPECT_EQ(centre.a, 255);
  EXPECT_LT(Distance(At(px, 128, 2, 2), Bytes({0.2f, 0.2f, 0.2f})), 6);

  // The same picture drawn on screen through the UI, flipped upright with the UV rect.
  const std::vector<uint8_t> frame = UiFrame(FlatSky({0, 0, 0}), [&](UiBatcher& ui) {
    ui.Image(target.color, {0, 0, 128, 128}, Color::white(), UvRect{0, 1, 1, 0});
  });
  EXPECT_LT(Distance(At(frame, d_->w, 64, 64), centre), 12);
  r.DestroyRenderTarget(target);
}

TEST_F(DesktopTest, TransparentInstancesBlendOverTheBackground) {
  GlRenderer& r = d_->renderer;
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(32, 32, target));
  LookAtOrigin(2, {0, 0, 0});
  r.DrawMesh(PrimitiveMesh::Quad, Trs({0, 0, 0}, Quaternion::identity(), {3, 3, 1}), {1, 1, 1, 0.5f});
  r.Render(target);
  std::vector<uint8_t> px;
  ASSERT_TRUE(r.ReadPixels(target, px));
  const Rgba c = At(px, 32, 16, 16);
  EXPECT_GT(c.g, 60);
  EXPECT_LT(c.g, 200);
  r.DestroyRenderTarget(target);
}

// The renderer regroups opaque instances by mesh, cut, picture and distance; whatever order they
// come in, every one is drawn with its own colour and place, so the frame is the same.
TEST_F(DesktopTest, OpaqueInstancesInAnyOrderDrawTheSameFrame) {
  struct Call {
    PrimitiveMesh mesh;
    Matrix4 model;
    Color color;
    Texture texture;
  };
  struct Recorder {
    std::vector<Call> calls;
    void DrawMesh(PrimitiveMesh mesh, const Matrix4& model, const Color& color, const Texture& texture = {}) {
      calls.push_back({mesh, model, color, texture});
    }
  } town;
  SubmitTown(town);
  GlRenderer& r = d_->renderer;
  const uint8_t checks[16] = {255, 120, 160, 255, 120, 200, 255, 255, 120, 200, 255, 255, 255, 120, 160, 255};
  Texture picture = r.CreateTexture(2, 2, checks);
  ASSERT_TRUE(picture.valid());
  const Quaternion none = Quaternion::identity();
  town.calls.push_back({PrimitiveMesh::Quad, Trs({-1.2f, 1.2f, 3.0f}, none, {0.8f, 0.8f, 1}), Color::white(), picture});
  town.calls.push_back({PrimitiveMesh::Box, Trs({1.2f, 1.0f, 3.0f}, none, {0.5f, 0.5f, 0.5f}), kPeach, picture});
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(160, 90, target));
  r.SetCamera(StreetCamera());
  std::vector<uint8_t> frames[3];
  for (int order = 0; order < 3; ++order) {
    std::vector<Call> calls = town.calls;
    if (order == 1) std::reverse(calls.begin(), calls.end());
    if (order == 2) std::rotate(calls.begin(), calls.begin() + ptrdiff_t(calls.size() / 3), calls.end());
    r.BeginFrame();
    for (const Call& c : calls) r.DrawMesh(c.mesh, c.model, c.color, c.texture);
    r.Render(target);
    ASSERT_TRUE(r.ReadPixels(target, frames[order]));
  }
  for (int order = 1; order < 3; ++order) {
    SCOPED_TRACE(order == 1 ? "reversed" : "rotated");
    int differing = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x) differing += Distance(At(frames[0], 160, x, y), At(frames[order], 160, x, y)) > 6;
    EXPECT_LE(differing, 2);
  }
  r.DestroyTexture(picture);
  r.DestroyRenderTarget(target);
}

// A picture seen far smaller than its pixels is drawn from its smaller levels: a one-pixel
// checker far off reads as the grey a flat grey picture gives, not as stray black or white.
TEST_F(DesktopTest, FarPicturesAreDrawnFromAveragedSmallerLevels) {
  GlRenderer& r = d_->renderer;
  constexpr int kSide = 63;  // odd: the last row and column of every level are averaged too
  std::vector<uint8_t> checker(size_t(kSide) * kSide * 4, 255), grey(checker.size(), 255);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = checker.data() + (size_t(y) * kSide + size_t(x)) * 4;
      p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
      uint8_t* q = grey.data() + (size_t(y) * kSide + size_t(x)) * 4;
      q[0] = q[1] = q[2] = 128;
    }
  RenderTarget target;
  ASSERT_TRUE(r.CreateRenderTarget(64, 64, target));
  LookAtOrigin(3, {0, 0, 0});
  std::vector<uint8_t> frames[2];
  const std::vector<uint8_t>* pictures[2] = {&checker, &grey};
  for (int i = 0; i < 2; ++i) {
    Texture picture = r.CreateTexture(kSide, kSide, pictures[i]->data());
    ASSERT_TRUE(picture.valid());
    r.BeginFrame();
    r.DrawMesh(PrimitiveMesh::Quad, Trs({0, 0, 0}, Quaternion::identity(), {0.6f, 0.6f, 1}), Color::white(), picture);
    r.Render(target);
    ASSERT_TRUE(r.ReadPixels(target, frames[i]));
    r.DestroyTexture(picture);
  }
  r.DestroyRenderTarget(target);
  ASSERT_GT(Distance(At(frames[1], 64, 32, 32), At(frames[1], 64, 2, 2)), 30) << "the quad is not in view";
  for (int y = 29; y <= 35; ++y)
    for (int x = 29; x <= 35; ++x)
      EXPECT_LT(Distance(At(frames[0], 64, x, y), At(frames[1], 64, x, y)), 14) << x << "," << y;
}

TEST_F(DesktopTest, BadMeshesTargetsAndReadsAreRefusedWithErrors) {
  GlRenderer& r = d_->renderer;
  Log::ClearCaptured();
  r.DrawMesh(MeshId(99), Matrix4{}, kPink);
  r.DrawMesh(kNoMesh, Matrix4{}, kPink);
  EXPECT_EQ(r.instanceCount(), 0);
  EXPECT_EQ(r.meshes().Upload(MeshData{}), kNoMesh);
  MeshData broken = MeshLibrary::Build(PrimitiveMesh::Quad);
  broken.indices.push_back(0);
  broken.indices.push_back(1);
  broken.indices.push_back(1000);
  EXPECT_EQ(r.meshes().Upload(broken), kNoMesh);
  RenderTarget target;
  EXPECT_FALSE(r.CreateRenderTarget(0, 16, target));
  EXPECT_FALSE(r.CreateRenderTarget(16, 1 << 20, target));
  EXPECT_FALSE(target.valid());
  r.Render(target);  // never created: refused, no crash
  std::vector<uint8_t> px;
  EXPECT_FALSE(r.ReadPixels(-1, 10, px));
  EXPECT_FALSE(r.ReadPixels(target, px));
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error ? 1 : 0;
  EXPECT_EQ(errors, 9);

  const MeshId custom = r.meshes().Upload(MeshLibrary::Build(PrimitiveMesh::Box));
  EXPECT_EQ(custom, int(PrimitiveMesh::Count));
  r.DrawMesh(custom, Matrix4{}, kPink);
  EXPECT_EQ(r.instanceCount(), 1);
}

// A program kept as the driver's binary links without GLSL and draws as the one built from source;
// a damaged file is built from source again, with an error line, and kept anew.
TEST_F(DesktopTest, ProgramsAreKeptAsDriverBinariesAndADamagedOneIsBuiltAgain) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pt-program-cache-test";
  std::filesystem::remove_all(folder);
  ProgramCache::SetFolder(folder.string());
  const char* vs = "#version 330 core\nvoid main() {\n"
                   "  gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0), 0.0, 1.0);\n}\n";
  const char* fs = "#version 330 core\nuniform vec4 uTint;\nout vec4 o;\nvoid main() { o = uTint; }\n";
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  // The centre pixel of the window after a screen-filling triangle of `program` in `tint`.
  auto centre = [&](GLuint program, float r, float g, float b) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, d_->w, d_->h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "uTint"), r, g, b, 1.0f);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    uint8_t px[4] = {};
    glReadPixels(d_->w / 2, d_->h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return std::vector<int>{px[0], px[1], px[2]};
  };

  GlShader fromSource;
  ASSERT_TRUE(fromSource.Build("cache test", vs, fs));
  const std::string key = ProgramCache::Key(vs, fs);
  const std::filesystem::path file = folder / (key + ".bin");
  ASSERT_TRUE(std::filesystem::exists(file)) << "built from source, then kept";
  EXPECT_NE(ProgramCache::Key(vs, "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n"), key);

  const GLuint kept = ProgramCache::Load(key, "cache test");
  ASSERT_NE(kept, 0u);
  EXPECT_EQ(centre(kept, 1.0f, 0.5f, 0.0f), (std::vector<int>{255, 128, 0}));
  EXPECT_EQ(centre(fromSource.program(), 0.0f, 0.5f, 1.0f), (std::vector<int>{0, 128, 255}));
  glDeleteProgram(kept);

  // Half a file (as a full disk or a crash leaves one), then bytes that are not one at all.
  const auto size = std::filesystem::file_size(file);
  for (const std::uintmax_t keep : {size / 2, std::uintmax_t(0)}) {
    if (keep) {
      std::filesystem::resize_file(file, keep);
    } else {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a program";
    }
    Log::ClearCaptured();
    GlShader again;
    ASSERT_TRUE(again.Build("cache test", vs, fs));
    bool said = false;
    for (const LogLine& l : Log::Captured()) said |= l.error && l.text.find("damaged") != std::string::npos;
    EXPECT_TRUE(said) << "a damaged file is an error line, and the program is built all the same";
    EXPECT_EQ(std::filesystem::file_size(file), size) << "and kept anew";
    EXPECT_EQ(centre(again.program(), 1.0f, 1.0f, 1.0f), (std::vector<int>{255, 255, 255}));
  }
  glDeleteVertexArrays(1, &vao);
  glUseProgram(0);
  ProgramCache::SetFolder("");
  std::filesystem::remove_all(folder);
}

// --- Textures ---

TEST_F(DesktopTest, PicturesDecodeFromPngAndJpegUprightAndGarbageIsRefused) {
  GlRenderer& r = d_->renderer;
  // Top-down 2x2: red, green over blue, white.
  const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::vector<uint8_t> png = ScreenshotWriter::EncodePng(2, 2, pixels);
  std::vector<uint8_t> jpeg;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &jpeg, 2, 2, 4, pixels, 100);
  for (const auto* bytes : {&png, &jpeg}) {
    SCOPED_TRACE(bytes == &png ? "png" : "jpeg");
    Texture t = r.LoadTextureFromMemory(bytes->data(), bytes->size());
    ASSERT_TRUE(t.valid());
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    const std::vector<uint8_t> frame =
        UiFrame(FlatSky({0, 0, 0}), [&](UiBatcher& ui) { ui.Image(t, {0, 0, 200, 200}); });
    // Texel centres: the picture must not come out upside down or mirrored.
    const int tolerance = bytes == &png ? 6 : 90;
    EXPECT_LT(Distance(At(frame, d_->w, 50, 50), {255, 0, 0, 255}), tolerance);
    EXPECT_LT(Distance(At(frame, d_->w, 150, 50), {0, 255, 0, 255}), tolerance);
    EXPECT_LT(Distance(At(frame, d_->w, 50, 150), {0, 0, 255, 255}), tolerance);
    EXPECT_LT(Distance(At(frame, d_->w, 150, 150), {255, 255, 255, 255}), tolerance);
    r.DestroyTexture(t);
    EXPECT_FALSE(t.valid());
  }

  Log::ClearCaptured();
  const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(r.LoadTextureFromMemory(garbage, sizeof(garbage), "garbage.png").valid());
  EXPECT_FALSE(r.LoadTextureFromMemory(nullptr, 0).valid());
  png.resize(png.size() / 2);
  EXPECT_FALSE(r.LoadTextureFromMemory(png.data(), png.size(), "cut.png").valid());
  EXPECT_FALSE(r.LoadTexture("/no/such/picture.png").valid());
  EXPECT_FALSE(r.CreateTexture(0, 4, pixels).valid());
  const std::vector<LogLine> lines = Log::Captured();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].text.find("garbage.png"), std::string::npos);
  EXPECT_NE(lines[3].text.find("/no/such/picture.png"), std::string::npos);
}

// An empty photo frame costs the driver one texel until something is written into it, and looks
// the same: clear over what lies under it.
TEST_F(DesktopTest, ClearRuntimeTexturesTakeOneTexelUntilWritten) {
  TextureCache cache(d_->renderer);
  RenderTexture frame(64, 32);
  const Texture* blank = cache.ForRenderTexture(&frame);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->width, 1);
  const Texture shown = *blank;
  const std::vector<uint8_t> px = UiFrame(FlatSky({0.3f, 0.6f, 0.9f}), [&](UiBatcher& ui) { ui.Image(shown, {0, 0, 64, 32}); });
  EXPECT_LT(Distance(At(px, d_->w, 20, 20), At(px, d_->w, 200, 200)), 4);  // the sky shows through

  frame.SetPixel(3, 4, Color{1, 0, 0, 1});
  frame.MarkChanged();
  const Texture* written = cache.ForRenderTexture(&frame);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->width, 64);
  EXPECT_EQ(written->height, 32);
  cache.Clear();
}

// The start decodes the first screen's pictures before there is a GL context; uploaded later
// they are the same textures, slice borders included, as pictures decoded on first use.
TEST_F(DesktopTest, PicturesDecodedAheadUploadAsPicturesDecodedOnFirstUse) {
  const Sprite* pill = Resources::LoadSprite("Sprites/pill");
  const Sprite* star = Resources::LoadSprite("Sprites/star");
  ASSERT_NE(pill, nullptr);
  ASSERT_NE(star, nullptr);
  TextureCache ahead(d_->renderer), onUse(d_->renderer);
  ahead.Prefetch({pill, star, nullptr, pill});
  auto texels = [](const Texture& t) {
    std::vector<uint8_t> px(size_t(t.width) * size_t(t.height) * 4);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return px;
  };
  for (const Sprite* sprite : {pill, star}) {
    SCOPED_TRACE(sprite->path());
    const SpriteTexture* a = ahead.ForSprite(sprite);
    const SpriteTexture* b = onUse.ForSprite(sprite);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->texture.width, b->texture.width);
    EXPECT_EQ(a->texture.height, b->texture.height);
    EXPECT_EQ(a->border, b->border);
    EXPECT_TRUE(texels(a->texture) == texels(b->texture));
    EXPECT_EQ(ahead.ForSprite(sprite), a) << "kept like any other";
  }
  EXPECT_GT(ahead.ForSprite(pill)->border, 0) << "the pill stretches by its middle";

  // Pictures decoded ahead but not shown are let go and decoded again when shown.
  const Sprite* heart = Resources::LoadSprite("Sprites/heart");
  ASSERT_NE(heart, nullptr);
  ahead.Prefetch({heart});
  ahead.DropPrefetched();
  const SpriteTexture* h = ahead.ForSprite(heart);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->texture.width, heart->width());
  ahead.Clear();
  onUse.Clear();
}

// --- UI ---

TEST_F(DesktopTest, RoundedRectsHaveSoftCornersAndSolidEdges) {
  const Color bg{0.1f, 0.1f, 0.3f};
  const std::vector<uint8_t> px = UiFrame(FlatSky(bg), [&](UiBatcher& ui) {
    ui.RoundedRect({100, 100, 200, 80}, 30, kPink);
  });
  const int w = d_->w;
  EXPECT_LT(Distance(At(px, w, 200, 140), Bytes(kPink)), 6);  // centre
  EXPECT_LT(Distance(At(px, w, 100, 140), Bytes(kPink)), 6);  // straight edge, first column
  EXPECT_LT(Distance(At(px, w, 200, 179), Bytes(kPink)), 6);  // straight edge, last row
  EXPECT_LT(Distance(At(px, w, 101, 101), Bytes(bg)), 6);     // cut-off corner
  EXPECT_LT(Distance(At(px, w, 99, 140), Bytes(bg)), 6);      // outside
  // Somewhere along the corner's arc the edge is partly covered: anti-aliased, not stair-stepped.
  int partial = 0;
  for (int y = 100; y < 130; ++y) {
    for (int x = 100; x < 130; ++x) {
      const int toBg = Distance(At(px, w, x, y), Bytes(bg)), toFill = Distance(At(px, w, x, y), Bytes(kPink));
      partial += toBg > 30 && toFill > 30;
    }
  }
  EXPECT_GT(partial, 10);
}

TEST_F(DesktopTest, FillAmountShowsOnlyTheFilledPart) {
  struct Case {
    const char* name;
    Fill fill;
    std::vector<std::pair<int, int>> filled, empty;  // points in a 100x100 image at (100, 100)
  };
  const Case cases[] = {
      {"horizontal from left", {FillMethod::Horizontal, 0.5f, 0, true}, {{125, 150}}, {{175, 150}}},
      {"horizontal from right", {FillMethod::Horizontal, 0.5f, 1, true}, {{175, 150}}, {{125, 150}}},
      {"vertical from bottom", {FillMethod::Vertical, 0.3f, 0, true}, {{150, 190}}, {{150, 150}, {150, 110}}},
      {"vertical from top", {FillMethod::Vertical, 0.3f, 1, true}, {{150, 110}}, {{150, 150}, {150, 190}}},
      {"radial from top clockwise", {FillMethod::Radial360, 0.25f, 2, true}, {{170, 130}}, {{130, 130}, {170, 170}}},
      {"radial from top anticlockwise", {FillMethod::Radial360, 0.25f, 2, false}, {{130, 130}}, {{170, 130}}},
      {"radial from bottom three quarters", {FillMethod::Radial360, 0.75f, 0, true}, {{130, 170}, {130, 130}, {170, 130}},
       {{170, 170}}},
      {"nothing", {FillMethod::Radial360, 0.0f, 0, true}, {}, {{150, 150}, {110, 110}}},
      {"everything", {FillMethod::Radial360, 1.0f, 0, true}, {{150, 150}, {105, 105}, {195, 195}}, {}},
  };
  const Color bg{0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> px = UiFrame(FlatSky(bg), [&](UiBatcher& ui) {
      ui.ImageFilled(d_->renderer.whiteTexture(), {100, 100, 100, 100}, kButter, c.fill);
    });
    for (const auto& [x, y] : c.filled) EXPECT_LT(Distance(At(px, d_->w, x, y), Bytes(kButter)), 6) << x << "," << y;
    for (const auto& [x, y] : c.empty) EXPECT_LT(Distance(At(px, d_->w, x, y), Bytes(bg)), 6) << x << "," << y;
  }
}

// The start measures and fits the first screen's labels before there is a GL context; fitting a
// label tries many sizes, and none of them may cost glyphs in the atlas.
TEST(TextRendererTest, MeasuringNeedsNoContextAndPutsNoGlyphsInTheAtlas) {
  TextRenderer t;
  if (!t.Init()) GTEST_SKIP() << "no font installed";
  const Vector2 hello = t.Measure("Hello", 24);
  EXPECT_GT(hello.x, 24);
  EXPECT_GE(hello.y, 24);
  EXPECT_FLOAT_EQ(t.Measure("Hello", 24).x, hello.x) << "the second measure reads the kept metrics";
  const float fitted = t.FitSize("Try the fashion show! Tap the dress, then pick a hat and some shoes.", 330, 90, 30, true);
  EXPECT_LT(fitted, 30);
  EXPECT_GT(t.Measure("Café €5", 24).x, t.Measure("Cafe 5", 24).x);
  EXPECT_EQ(t.atlasPageCount(), 0);
  t.Shutdown();
}

TEST_F(DesktopTest, TextMeasuresConsistently) {
  TextRenderer& t = d_->text;
  EXPECT_NE(t.fontPath().find("Quicksand"), std::string::npos) << t.fontPath();
  const Vector2 hello = t.Measure("Hello", 24);
  EXPECT_GT(hello.x, 24);
  EXPECT_GE(hello.y, 24);
  EXPECT_GT(t.Measure("Hello Hello", 24).x, hello.x * 1.8f);
  EXPECT_NEAR(t.Measure("Hello", 48).x / hello.x, 2.0f, 0.25f);
  EXPECT_EQ(t.Measure("", 24).x, 0);
  EXPECT_FLOAT_EQ(t.Measure("Hi\nHi", 24).y, hello.y + t.LineHeight(24));
  const Vector2 wrapped = t.Measure("a little pony runs to school", 24, 120);
  EXPECT_LE(wrapped.x, 120);
  EXPECT_GT(wrapped.y, hello.y * 2);
  EXPECT_GT(t.Measure("\xff\xfe broken \xe2\x82", 24).x, 0);  // malformed UTF-8 still lays out
  EXPECT_GT(t.Measure("Café €5", 24).x, t.Measure("Cafe 5", 24).x);
  // Drawn glyphs and measured-only ones give the same widths.
  const float before = t.Measure("Pastel Town", 31).x;
  (void)UiFrame(FlatSky({0, 0, 0}), [](UiBatcher& ui) { ui.Text("Pastel Town", {0, 0, 400, 60}, 31, {1, 1, 1, 1}); });
  EXPECT_FLOAT_EQ(t.Measure("Pastel Town", 31).x, before);
}

// The town's coin pill holds its count in a 180x84 box at 44 px, the level star its level in
// 80x80 at 32 px: counts of ten digits and levels of five shrink into them; short ones keep their size.
TEST_F(DesktopTest, TextShrinksToFitItsBoxAndOnlyWhenItMust) {
  TextRenderer& t = d_->text;
  struct Case {
    const char* text;
    float width, height, size;
    bool shrinks;
  };
  const Case cases[] = {
      {"200", 180, 84, 44, false},
      {"2147483647", 180, 84, 44, true},
      {"1", 80, 80, 32, false},
      {"99999", 80, 80, 32, true},
      {"Try the fashion show! Tap the dress, then pick a hat and some shoes.", 330, 90, 30, true},  // too tall
      {"OK", 150, 40, 30, false},  // a tight label: the font's own gaps may stand out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const float s = t.FitSize(c.text, c.width, c.height, c.size, true);
    if (!c.shrinks) {
      EXPECT_EQ(s, c.size);
      continue;
    }
    EXPECT_LT(s, c.size);
    EXPECT_GE(s, TextRenderer::kSmallestFit);
    const Vector2 b = t.Measure(c.text, s, c.width);
    EXPECT_LE(b.x, c.width + 0.5f);
    EXPECT_LE(b.y, c.height + 0.25f * s);
    // The largest that fits: one pixel more would not.
    const Vector2 bigger = t.Measure(c.text, s + 1, c.width);
    EXPECT_TRUE(bigger.x > c.width + 0.5f || bigger.y > c.height + 0.25f * (s + 1));
  }
  EXPECT_EQ(t.FitSize("", 10, 10, 30, true), 30);
  EXPECT_EQ(t.FitSize("2147483647", 0, 84, 44, true), 44) << "an empty box is left alone";
  EXPECT_EQ(t.FitSize("2147483647", 5, 5, 44, true), TextRenderer::kSmallestFit);
}

TEST_F(DesktopTest, TextLandsWhereItIsAligned) {
  const Color bg{0, 0, 0};
  const UiRect rect{20, 20, 600, 300};
  const std::vector<uint8_t> blank = UiFrame(FlatSky(bg), [](UiBatcher&) {});
  struct Case {
    TextAlign align;
    TextVAlign valign;
    float expectX, expectY;  // centre of the ink as a fraction of the rect
  };
  const Case cases[] = {
      {TextAlign::Left, TextVAlign::Top, 0.05f, 0.08f},
      {TextAlign::Center, TextVAlign::Middle, 0.5f, 0.5f},
      {TextAlign::Right, TextVAlign::Bottom, 0.95f, 0.92f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.align) * 3 + int(c.valign));
    const std::vector<uint8_t> px = UiFrame(FlatSky(bg), [&](UiBatcher& ui) {
      ui.Text("Hi!", rect, 36, Color::white(), c.align, c.valign);
    });
    const Vector2 ink = Centroid(px, blank, d_->w, d_->h);
    ASSERT_GE(ink.x, 0) << "no text drawn";
    EXPECT_NEAR((ink.x - rect.x) / rect.width, c.expectX, 0.04f);
    EXPECT_NEAR((ink.y - rect.y) / rect.height, c.expectY, 0.05f);
  }
}

// The start rasterises the first frame's glyphs before there is a context; the labels must come
// out exactly as drawn without that, the ones fitted down to a smaller size included.
TEST_F(DesktopTest, GlyphsRasterisedAheadDrawTheSameText) {
  struct Label {
    const char* text;
    UiRect rect;
    float size;
  };
  const Label labels[] = {{"Hello, grown-ups!", {20, 20, 600, 60}, 40},
                          {"Pastel Town keeps your child's progress", {20, 120, 160, 90}, 30},
                          {"200\n+100", {20, 240, 300, 100}, 36}};
  std::vector<std::vector<uint8_t>> frames;
  for (const bool ahead : {false, true}) {
    TextRenderer text;
    ASSERT_TRUE(text.Init());
    if (ahead)
      for (const Label& l : labels) text.Prepare(l.text, l.rect, l.size, true);
    d_->ui.SetTextRenderer(&text);
    frames.push_back(UiFrame(FlatSky({0, 0, 0}), [&](UiBatcher& ui) {
      for (const Label& l : labels) ui.Text(l.text, l.rect, l.size, Color::white(), TextAlign::Left, TextVAlign::Top, true);
    }));
    d_->ui.SetTextRenderer(&d_->text);
    text.Shutdown();
  }
  const std::vector<uint8_t> blank = UiFrame(FlatSky({0, 0, 0}), [](UiBatcher&) {});
  EXPECT_NE(frames[0], blank) << "no text drawn";
  EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(DesktopTest, BadFontPathFallsBackToTheDefaultWithAnError) {
  TextRenderer fallback;
  Log::ClearCaptured();
  ASSERT_TRUE(fallback.Init("/no/such/font.ttf"));
  EXPECT_EQ(fallback.fontPath(), TextRenderer::FindDefaultFont());
  ASSERT_FALSE(Log::Captured().empty());
  EXPECT_TRUE(Log::Captured()[0].error);
  EXPECT_GT(fallback.Measure("ok", 20).x, 0);
}

// After one warm-up frame, a whole frame (3D, UI, text, read-back) reuses its buffers.
TEST_F(DesktopTest, SteadyFrameDoesNotAllocate) {
  GlRenderer& r = d_->renderer;
  UiBatcher& ui = d_->ui;
  std::vector<uint8_t> px;
  r.SetCamera(StreetCamera());
  long allocations = 0;
  for (int frame = 0; frame < 3; ++frame) {
    if (frame == 2) {
      gAllocations = 0;
      gCountAllocations = true;
    }
    r.BeginFrame();
    SubmitTown(r);
    r.Render(d_->w, d_->h);
    ui.Begin(d_->w, d_->h);
    ui.RoundedRect({10, 10, 200, 60}, 20, kPink);
    ui.Text(frame == 2 ? "Coins 1250" : "Coins 1520", {10, 10, 200, 60}, 24, Color::white(), TextAlign::Center,
            TextVAlign::Middle);
    ui.End();
    r.ReadPixels(d_->w, d_->h, px);
    gCountAllocations = false;
    allocations = gAllocations;
  }
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace pt::desktop
