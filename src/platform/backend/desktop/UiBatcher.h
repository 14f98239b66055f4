#pragma once
// 2D drawing over the 3D view, in drawable pixels with the origin top-left and y down. Shapes
// are queued between Begin() and End() and drawn in submission order, one draw call per run of
// the same texture. Rounded corners are a signed-distance mask in the shader, so edges stay
// smooth at any size and a large `softness` turns a rect into a soft drop shadow.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/backend/desktop/GlShader.h"
#include "platform/backend/desktop/Texture.h"
#include "platform/math.h"

namespace pt::desktop {

class TextRenderer;

struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// Texture coordinates of a quad's top-left and bottom-right corners. The default shows a whole
// texture upright (textures are bottom-up, see Texture.h).
struct UvRect {
  float u0 = 0, v0 = 1, u1 = 1, v1 = 0;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where the filled part starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial360: 0 bottom, 1 right, 2 top, 3 left.
struct Fill {
  FillMethod method = FillMethod::Horizontal;
  float amount = 1.0f;  // 0..1
  int origin = 0;
  bool clockwise = true;  // radial only
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

class UiBatcher {
 public:
  UiBatcher() = default;
  ~UiBatcher();
  UiBatcher(const UiBatcher&) = delete;
  UiBatcher& operator=(const UiBatcher&) = delete;

  bool Init();  // needs a current GL context
  void Shutdown();
  void SetTextRenderer(TextRenderer* text) { text_ = text; }

  void Begin(int width, int height);  // the target's size in pixels
  void End();                         // draws everything queued into the bound framebuffer

  void RoundedRect(const UiRect& r, float radius, const Color& color, float softness = 1.0f);
  void RoundedRectGradient(const UiRect& r, float radius, const Color& top, const Color& bottom,
                           float softness = 1.0f);
  void Image(const Texture& texture, const UiRect& r, const Color& tint = Color::white(), const UvRect& uv = {},
             float cornerRadius = 0.0f);
  // `cornerRadius` masks like Image(); with a radius of half the size a radial fill is a pie.
  void ImageFilled(const Texture& texture, const UiRect& r, const Color& tint, const Fill& fill,
                   const UvRect& uv = {}, float cornerRadius = 0.0f);
  // Needs SetTextRenderer(); `size` is the font's pixel size. Multi-line with '\n'; with `wrap`
  // lines also break at spaces to fit the rect's width.
  void Text(std::string_view utf8, const UiRect& r, float size, const Color& color,
            TextAlign align = TextAlign::Left, TextVAlign valign = TextVAlign::Top, bool wrap = false);

  // One textured quad with explicit corners' UVs; the text renderer's glyphs come through here.
  void Quad(uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            const Color& color);

  int batchCount() const { return static_cast<int>(batches_.size()); }

 private:
  struct Vertex {
    float x, y, u, v;
    uint8_t rgba[4];
    float localX, localY;  // pixels from the shape's centre
    float halfW, halfH, radius, softness;
    float fillAmount, fillStart, fillDirection;  // radial fill; amount >= 1 means none
  };
  void AppendQuad(Vertex v, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  const Color& top, const Color& bottom, float cx, float cy);
  struct Batch {
    uint32_t texture;
    uint32_t firstIndex;
    uint32_t indexCount;
    int program;  // index into programs_
  };
  enum ProgramKind { kPicture, kShape, kFull, kFlat, kPrograms };
  struct Program {
    GlShader shader;
    int screen = -1, texture = -1;
  };
  struct Shape {
    float radius = 0, softness = 0;  // softness 0: no rounded-rect mask
    float fillAmount = 1, fillStart = 0, fillDirection = 1;
  };

  void Push(uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            const Color& top, const Color& bottom, const Shape& shape, float cx, float cy, float halfW,
            float halfH);

  Program programs_[kPrograms];
  uint32_t vao_ = 0, vbo_ = 0, ebo_ = 0;
  size_t vboBytes_ = 0, eboBytes_ = 0;
  Texture white_;
  TextRenderer* text_ = nullptr;
  int width_ = 0, height_ = 0;
  bool begun_ = false;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Batch> batches_;
};

}  // namespace pt::desktop
