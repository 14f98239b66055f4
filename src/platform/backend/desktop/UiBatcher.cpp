/*
 * Collects a frame's rectangles, pictures and glyph quads in memory and sends them to GL in one
 * go, with one draw call for each run of neighbours that share a texture and a program. Init needs
 * a current GL context and comes first; after that each frame is Begin, any number of drawing
 * calls, then End. The drawing calls work out corners, texture coordinates and mask, and meet in
 * Push, which picks the cheapest shader that can do the job and appends to the shared vertex,
 * index and batch lists. Nothing reaches the screen before End, and later calls paint over earlier
 * ones.
 */
#include "platform/backend/desktop/UiBatcher.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/backend/desktop/Gl.h"
#include "platform/backend/desktop/TextRenderer.h"
#include "platform/log.h"

namespace pt::desktop {
namespace {

constexpr float kPi = 3.14159265358979f;

// One source, four programs: most of the UI is pictures and glyphs (a texture times a colour)
// or plain rounded shapes (a mask, no texture), and a software rasteriser pays per pixel for every
// path a shader has, taken or not. Only pictures with a mask and radial fills take the full one;
// a layer over the whole screen takes the flat one.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec3 aFill;
uniform vec2 uScreen;
out vec4 vColor;
out vec4 vUvLocal;  // xy: the picture's coordinates; zw: pixels from the shape's centre
out vec4 vShape;
out vec3 vFill;
void main() {
  vColor = aColor;
#if defined(SHAPE)
  // A shape comes as four quads, one per quarter, so |aLocal| is linear across each: the corner's
  // offset and the radius, in units of the edge's softness, interpolate exactly from here.
  vUvLocal = vec4((abs(aLocal) - aShape.xy + aShape.z) / aShape.w, 0.5 + aShape.z / aShape.w, aLocal.x);
#else
  vUvLocal = vec4(aUv, aLocal);
#endif
  vShape = aShape;
  vFill = aFill;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The mask turns a signed distance d from the rounded outline into alpha 0.5 - d / softness. With
// half size 50 x 20, radius 10 and softness 1, the point (50, 0) gives q = (10, -10) and d = 0, so
// alpha is 0.5 on the edge, 1 half a pixel inside and 0 half a pixel outside. SHAPE computes the
// same value as FULL, with the division already done in the vertex shader.
const char* kUiFragment = R"(
in vec4 vColor;
in vec4 vUvLocal;
in vec4 vShape;  // half width, half height, corner radius, edge softness (0: no mask)
in vec3 vFill;   // radial amount, start angle, direction
uniform sampler2D uTexture;
out vec4 outColor;
const float kTau = 6.28318531;
void main() {
#if defined(FLAT)
  vec4 c = vColor;
#elif defined(SHAPE)
  vec4 c = vColor;
  vec2 q = vUvLocal.xy;
  c.a *= clamp(vUvLocal.z - (length(max(q, 0.0)) + min(max(q.x, q.y), 0.0)), 0.0, 1.0);
#else
  vec4 c = texture(uTexture, vUvLocal.xy) * vColor;
#endif
#if defined(PICTURE) || defined(SHAPE)
  // Pictures and shapes read all of their two inputs, which are then laid out as the textured
  // meshes' are: the software rasteriser builds a triangle set-up routine for each layout at its
  // first draw, some 5 ms each, and the three share one. The term is far below the alpha's last bit.
  c.a *= 1.0 + 1e-30 * (vUvLocal.z + vUvLocal.w);
#endif
#if defined(FULL)
  vec2 vLocal = vUvLocal.zw;
  if (vShape.w > 0.0) {
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    c.a *= clamp(0.5 - d / vShape.w, 0.0, 1.0);
  }
  if (vFill.x < 1.0) {
    // Angle clockwise on screen from straight up (y grows downwards here).
    float angle = atan(vLocal.x, -vLocal.y);
    float swept = mod((angle - vFill.y) * vFill.z, kTau);
    if (swept > vFill.x * kTau) discard;
  }
#endif
  outColor = c;
}
)";

// Indexed by program number, as are the names below, so the order has to follow kPicture, kShape,
// kFull and kFlat.
constexpr const char* kProgramDefines[] = {"#define PICTURE\n", "#define SHAPE\n", "#define FULL\n", "#define FLAT\n"};
constexpr const char* kProgramNames[] = {"ui pictures", "ui shapes", "ui", "ui flat"};

// Clamps before scaling, since converting an out-of-range float to a byte is undefined; the added
// 0.5 rounds to nearest, so 0.5 becomes 128.
void PackColor(const Color& c, uint8_t out[4]) {
  const float v[4] = {c.r, c.g, c.b, c.a};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::clamp(v[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// Deletes GL objects if any are left, so the context must still be current unless Shutdown ran
// before.
UiBatcher::~UiBatcher() { Shutdown(); }

// All or nothing: if one program fails to build, those already built are destroyed and false is
// returned. The Shutdown at the top lets Init be called again without leaking the previous
// objects.
bool UiBatcher::Init() {
  Shutdown();
  for (int k = 0; k < kPrograms; ++k) {
    // GLSL wants #version ahead of everything else, so the define that selects the variant goes
    // between it and the shared source.
    const std::string head = std::string("#version 330 core\n") + kProgramDefines[k];
    Program& p = programs_[k];
    if (!p.shader.Build(kProgramNames[k], (head + kUiVertex).c_str(), (head + kUiFragment).c_str())) {
      Shutdown();
      return false;
    }
    p.screen = p.shader.Uniform("uScreen");
    // The shape and flat variants never sample uTexture, so its location can be -1 there; End
    // checks for that.
    p.texture = p.shader.Uniform("uTexture");
  }

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  // The vertex array remembers the attribute layout and the index buffer bound while it is
  // current, which is why End only has to bind it again.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const GLsizei stride = sizeof(Vertex);
  auto attrib = [&](GLuint index, GLint count, GLenum type, GLboolean normalized, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, type, normalized, stride, reinterpret_cast<void*>(offset));
  };
  attrib(0, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, x));
  attrib(1, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, u));
  // Normalised: the shader sees bytes 0..255 as 0..1.
  attrib(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, rgba));
  attrib(3, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, localX));
  // Reads four floats in a row from halfW on, and the next line three from fillAmount on. The
  // Vertex members behind them must stay adjacent and in the order the shader names them.
  attrib(4, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, halfW));
  attrib(5, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, fillAmount));
  glBindVertexArray(0);

  // A single white texel stands in for "no texture": multiplied by the vertex colour it leaves
  // that colour unchanged.
  const uint8_t white[4] = {255, 255, 255, 255};
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mipmaps; without this line the texture would count as
  // incomplete and not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  white_ = {tex, 1, 1};

  // Room for 1024 quads, at 4 vertices and 6 indices each; the vectors grow beyond that if needed.
  vertices_.reserve(4096);
  indices_.reserve(6144);
  batches_.reserve(256);
  return true;
}

// Handles are zeroed after deletion, so a second call, or one after a half-finished Init, deletes
// nothing twice.
void UiBatcher::Shutdown() {
  if (white_.id) glDeleteTextures(1, &white_.id);
  white_ = {};
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  vao_ = vbo_ = ebo_ = 0;
  vboBytes_ = eboBytes_ = 0;
  for (Program& p : programs_) p.shader.Destroy();
  begun_ = false;
}

void UiBatcher::Begin(int width, int height) {
  // At least 1, because the vertex shader divides by the screen size.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  begun_ = true;
}

// Every drawing call ends here. x0..y1 are the quad's corners, while cx, cy, halfW and halfH
// describe the shape the mask and radial fill are measured from; the two differ when a quad is
// padded or cut short.
void UiBatcher::Push(uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                     float v1, const Color& top, const Color& bottom, const Shape& shape, float cx, float cy,
                     float halfW, float halfH) {
  if (!begun_) {
    Log::Error("UiBatcher: drawing outside Begin()/End() is dropped");
    return;
  }
  if (texture == 0) texture = white_.id;
  const bool masked = shape.softness > 0, filled = shape.fillAmount < 1;
  // A partial radial fill needs the full program. Otherwise an unmasked quad is a picture, even a
  // white one, and a masked quad is a shape when its texture is the white texel and full when it
  // has a real picture.
  int program = filled ? kFull : !masked ? kPicture : texture == white_.id ? kShape : kFull;
  // A square-cornered rect over the whole target (a dimming layer) shows no edge: its pixels are
  // one flat colour, the cheapest there is to blend, and its one input is laid out as the plain
  // meshes' (one set-up routine for both).
  if (program == kShape && shape.radius <= 0 && cx - halfW <= 0 && cy - halfH <= 0 && cx + halfW >= float(width_) &&
      cy + halfH >= float(height_)) {
    // Skipping the mask loses nothing at a softness of 1 or less: the outermost pixel centres lie
    // half a pixel inside the edge, where alpha has already reached 1.
    program = kFlat;
  }
  // Only the last batch may be extended, since reaching back to an older one would change what
  // covers what. Pictures with textures A, A, B, A make three batches.
  if (batches_.empty() || batches_.back().texture != texture || batches_.back().program != program) {
    batches_.push_back({texture, static_cast<uint32_t>(indices_.size()), 0, program});
  }
  Vertex v{};
  v.halfW = halfW;
  v.halfH = halfH;
  v.radius = shape.radius;
  v.softness = shape.softness;
  v.fillAmount = shape.fillAmount;
  v.fillStart = shape.fillStart;
  v.fillDirection = shape.fillDirection;
  if (program != kShape) {
    AppendQuad(v, x0, y0, x1, y1, u0, v0, u1, v1, top, bottom, cx, cy);
    return;
  }
  // A shape's quarters are quads of their own: across each, the distance from the centre along
  // either axis is linear, so its vertices can work out how far the rounded edge is.
  const float mx = std::clamp(cx, x0, x1), my = std::clamp(cy, y0, y1);
  // The colour the gradient has at the split, so the upper and lower quarters meet without a step;
  // a quad of no height skips the division.
  const Color middle = Color::Lerp(top, bottom, y1 > y0 ? (my - y0) / (y1 - y0) : 0.0f);
  // Each quarter gets the whole uv range rather than its share, which does not show because the
  // shape program samples no texture.
  AppendQuad(v, x0, y0, mx, my, u0, v0, u1, v1, top, middle, cx, cy);
  AppendQuad(v, mx, y0, x1, my, u0, v0, u1, v1, top, middle, cx, cy);
  AppendQuad(v, x0, my, mx, y1, u0, v0, u1, v1, middle, bottom, cx, cy);
  AppendQuad(v, mx, my, x1, y1, u0, v0, u1, v1, middle, bottom, cx, cy);
}

// Takes the vertex by value as a template holding the shape's fields and fills in what differs per
// corner. Push must have opened a batch first, as the index count goes to the last one.
void UiBatcher::AppendQuad(Vertex v, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                           float v1, const Color& top, const Color& bottom, float cx, float cy) {
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  // Corners run top left, top right, bottom right, bottom left, so the first two take the top
  // colour.
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  uint8_t topRgba[4], bottomRgba[4];
  PackColor(top, topRgba);
  PackColor(bottom, bottomRgba);
  for (int i = 0; i < 4; ++i) {
    v.x = xs[i];
    v.y = ys[i];
    v.u = us[i];
    v.v = vs[i];
    v.localX = xs[i] - cx;
    v.localY = ys[i] - cy;
    const uint8_t* c = i < 2 ? topRgba : bottomRgba;
    for (int k = 0; k < 4; ++k) v.rgba[k] = c[k];
    vertices_.push_back(v);
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2; base 8 gives 8, 9, 10 and 8, 10,
  // 11.
  const uint32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
  indices_.insert(indices_.end(), quad, quad + 6);
  batches_.back().indexCount += 6;
}

void UiBatcher::RoundedRectGradient(const UiRect& r, float radius, const Color& top, const Color& bottom,
                                    float softness) {
  if (r.width <= 0 || r.height <= 0) return;
  Shape s;
  const float halfW = r.width * 0.5f, halfH = r.height * 0.5f;
  // An oversized radius yields a pill: a 100 x 30 rect asked for 999 gets 15.
  s.radius = std::clamp(radius, 0.0f, std::min(halfW, halfH));
  // Kept above zero because the shader divides by it, and zero would mean "no mask" to Push.
  s.softness = std::max(softness, 0.01f);
  // The quad grows past the rect by the fade's outer half so the soft edge is not cut off.
  const float pad = s.softness * 0.5f + 1.0f;
  Push(white_.id, r.x - pad, r.y - pad, r.x + r.width + pad, r.y + r.height + pad, 0.5f, 0.5f, 0.5f, 0.5f, top,
       bottom, s, r.x + halfW, r.y + halfH, halfW, halfH);
}

void UiBatcher::RoundedRect(const UiRect& r, float radius, const Color& color, float softness) {
  RoundedRectGradient(r, radius, color, color, softness);
}

// Unlike the rounded rects, the quad is not padded: the picture ends exactly at the rect, and any
// corner mask fades within it.
void UiBatcher::Image(const Texture& texture, const UiRect& r, const Color& tint, const UvRect& uv,
                      float cornerRadius) {
  if (r.width <= 0 || r.height <= 0) return;
  Shape s;
  const float halfW = r.width * 0.5f, halfH = r.height * 0.5f;
  if (cornerRadius > 0) {
    s.radius = std::min(cornerRadius, std::min(halfW, halfH));
    s.softness = 1.0f;
  }
  Push(texture.id, r.x, r.y, r.x + r.width, r.y + r.height, uv.u0, uv.v0, uv.u1, uv.v1, tint, tint, s,
       r.x + halfW, r.y + halfH, halfW, halfH);
}

// Horizontal and vertical fills cut the quad and its uv range by the same share, so the picture is
// uncovered rather than squeezed; a radial fill keeps the whole quad and discards pixels in the
// shader. The mask is still measured from the full rect, so rounded corners stay put as the amount
// changes.
void UiBatcher::ImageFilled(const Texture& texture, const UiRect& r, const Color& tint, const Fill& fill,
                            const UvRect& uv, float cornerRadius) {
  const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
  if (r.width <= 0 || r.height <= 0 || amount <= 0.0f) return;
  float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  float u0 = uv.u0, v0 = uv.v0, u1 = uv.u1, v1 = uv.v1;
  Shape s;
  if (cornerRadius > 0) {
    s.radius = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
    s.softness = 1.0f;
  }
  switch (fill.method) {
    case FillMethod::Horizontal:
      if (fill.origin == 1) {
        // Origin 1 keeps the right end: x = 10, width 200 and amount 0.25 give x0 = 160, and u0 =
        // 0.75 for a uv range of 0 to 1.
        x0 = x1 - r.width * amount;
        u0 = Lerp(u1, u0, amount);
      } else {
        x1 = x0 + r.width * amount;
        u1 = Lerp(u0, u1, amount);
      }
      break;
    case FillMethod::Vertical:
      if (fill.origin == 1) {
        // Here origin 1 keeps the top; any other value keeps the bottom.
        y1 = y0 + r.height * amount;
        v1 = Lerp(v0, v1, amount);
      } else {
        y0 = y1 - r.height * amount;
        v0 = Lerp(v1, v0, amount);
      }
      break;
    case FillMethod::Radial360: {
      static constexpr float kStart[4] = {kPi, 0.5f * kPi, 0.0f, 1.5f * kPi};  // bottom, right, top, left
      // At a full amount of 1 Push sees no fill and can use a cheaper program. Origin 2,
      // clockwise, at 0.25 keeps angles from 0 to a quarter turn, the top right quarter.
      s.fillAmount = amount;
      s.fillStart = kStart[std::clamp(fill.origin, 0, 3)];
      s.fillDirection = fill.clockwise ? 1.0f : -1.0f;
      break;
    }
  }
  Push(texture.id, x0, y0, x1, y1, u0, v0, u1, v1, tint, tint, s, r.x + r.width * 0.5f, r.y + r.height * 0.5f,
       r.width * 0.5f, r.height * 0.5f);
}

void UiBatcher::Quad(uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                     float v1, const Color& color) {
  // Corners are taken as given, with no check for an empty rect; both the centre and the half size
  // follow from them.
  Push(texture, x0, y0, x1, y1, u0, v0, u1, v1, color, color, Shape{}, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f,
       (x1 - x0) * 0.5f, (y1 - y0) * 0.5f);
}

void UiBatcher::Text(std::string_view utf8, const UiRect& r, float size, const Color& color, TextAlign align,
                     TextVAlign valign, bool wrap) {
  if (!text_) {
    Log::Error("UiBatcher: text drawn before SetTextRenderer() is dropped");
    return;
  }
  text_->Draw(*this, utf8, r, size, color, align, valign, wrap);
}

// Draws into whatever framebuffer is bound. Depth test, culling and scissor are left off and the
// last program and texture stay bound, so code that draws afterwards must set what it needs.
void UiBatcher::End() {
  if (!begun_) return;
  begun_ = false;
  // Init builds all programs or none, so checking one of them is enough.
  if (indices_.empty() || !programs_[kFull].shader.valid()) return;

  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t vbytes = vertices_.size() * sizeof(Vertex);
  // Capacity at least doubles when it must grow: 1000 bytes that have to hold 1100 become 2000.
  if (vbytes > vboBytes_) vboBytes_ = std::max(vbytes, vboBytes_ * 2);
  // Passing no data gives the buffer fresh storage, so the upload need not wait for draws still
  // reading last frame's vertices.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), vertices_.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const size_t ibytes = indices_.size() * sizeof(uint32_t);
  if (ibytes > eboBytes_) eboBytes_ = std::max(ibytes, eboBytes_ * 2);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(eboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), indices_.data());

  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Colour blends as usual; destination alpha accumulates coverage so read-back frames stay opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Uniforms belong to a program, so each one needs its own copy of the screen size.
  for (const Program& p : programs_) {
    p.shader.Use();
    glUniform2f(p.screen, float(width_), float(height_));
    if (p.texture >= 0) glUniform1i(p.texture, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  int current = -1;
  for (const Batch& b : batches_) {
    if (b.program != current) {
      programs_[b.program].shader.Use();
      current = b.program;
    }
    glBindTexture(GL_TEXTURE_2D, b.texture);
    // The offset is in bytes: a batch that starts at index 12 starts at byte 48.
    glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
  }
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace pt::desktop
