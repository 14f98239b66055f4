/*
 * Turns UI items into draws on the shared batcher, in list order, so later items land on top.
 * Queue() refills items_, offers each image to DrawTurned(), and passes those it declines to
 * QueueImage(), which picks a rounded box, a sliced picture or a cut one; texts go through
 * QueueText(). Most work is only queued here and reaches the framebuffer at the batcher's End(),
 * but DrawTurned() issues GL calls at once and so has to end and reopen the batch around them.
 * Init() must have built the shader and buffers before a turned picture can be drawn; without a
 * valid shader pictures are queued upright.
 */
#include "platform/backend/desktop/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/desktop/Gl.h"

namespace pt::desktop {
namespace {

constexpr float kPlainRadius = 14.0f;  // canvas units
constexpr float kTurnedEpsilon = 0.05f;  // pixels the left edge may lean before it counts as turned

// Positions arrive in pixels with y down and are mapped to clip space with y up: on a 1280x720
// target (0, 0) becomes (-1, 1) and (640, 360) becomes (0, 0).
const char* kTurnedVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The texel is multiplied by the tint, alpha included. There is no corner mask here, so a turned
// image without a picture is a square-cornered box in flat colour.
const char* kTurnedFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv) * uColor; }
)";

UiRect ToUi(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

FillMethod ToFill(Image::FillMethod m) {
  switch (m) {
    case Image::FillMethod::Horizontal: return FillMethod::Horizontal;
    case Image::FillMethod::Vertical: return FillMethod::Vertical;
    case Image::FillMethod::Radial360: return FillMethod::Radial360;
  }
  // Only a value outside the enum gets here; the switch has no default, so compilers can warn when
  // a new method is added without a case.
  return FillMethod::Radial360;
}

// The part of the rect a horizontal or vertical fill shows (top-left origin, y down).
UiRect FilledPart(const UiRect& r, const Image& image) {
  // Example for a rect at x 0, 200 wide, with amount 0.25: origin 0 gives x 0 and width 50, origin
  // 1 gives x 150 and width 50. Any method but Horizontal takes the vertical branch, so radial
  // fills must be handled before calling this.
  const float a = image.fillAmount();
  UiRect c = r;
  if (image.fillMethod == Image::FillMethod::Horizontal) {
    c.width = r.width * a;
    if (image.fillOrigin == 1) c.x = r.x + r.width - c.width;
  } else {
    c.height = r.height * a;
    if (image.fillOrigin != 1) c.y = r.y + r.height - c.height;  // 0 fills from the bottom
  }
  return c;
}

// Draws the part of a quad inside `clip`, moving the texture coordinates along with the cut edges
// so the picture is cropped, not squeezed. A quad from x 0 to 10 with u 0 to 1, clipped at x 4,
// ends at u 0.4.
void QuadClipped(UiBatcher& ui, uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                 float v1, const Color& tint, const UiRect& clip) {
  // Empty slices come through here when the corners use up the whole rect; leaving now also keeps
  // the divisions below from dividing by zero.
  if (x1 <= x0 || y1 <= y0) return;
  const float cx0 = std::max(x0, clip.x), cx1 = std::min(x1, clip.x + clip.width);
  const float cy0 = std::max(y0, clip.y), cy1 = std::min(y1, clip.y + clip.height);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  const float nu0 = lerp(u0, u1, (cx0 - x0) / (x1 - x0)), nu1 = lerp(u0, u1, (cx1 - x0) / (x1 - x0));
  const float nv0 = lerp(v0, v1, (cy0 - y0) / (y1 - y0)), nv1 = lerp(v0, v1, (cy1 - y0) / (y1 - y0));
  ui.Quad(texture, cx0, cy0, cx1, cy1, nu0, nv0, nu1, nv1, tint);
}

}  // namespace

// The radius grows with the canvas but stops at half the shorter side: at scale 2 a 200x40 rect
// would get 28 and is held to 20, a pill. Half a pixel of slack lets a rect that misses the
// screen's edge through rounding still count as covering it.
float UiRenderer::PlainRadius(const UiRect& r, float canvasScale, int screenWidth, int screenHeight) {
  const bool coversScreen = r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= float(screenWidth) - 0.5f &&
                            r.y + r.height >= float(screenHeight) - 0.5f;
  if (coversScreen) return 0;
  return std::min(kPlainRadius * canvasScale, std::min(r.width, r.height) * 0.5f);
}

// Cuts rect and texture into a 3x3 grid and draws each cell through QuadClipped(). A 64x64 texture
// with border 16 in a 200x40 rect has scale 0.625, so corners are 10 pixels: columns fall at 0,
// 10, 190 and 200 while u runs 0, 0.25, 0.75 and 1.
void UiRenderer::DrawSliced(UiBatcher& ui, const Texture& texture, int border, const UiRect& r, const Color& tint,
                            const UiRect& clip) {
  if (r.width <= 0 || r.height <= 0 || !texture.valid()) return;
  const float tw = float(texture.width), th = float(texture.height);
  // Held to half the texture's shorter side, so the left and right (or top and bottom) cuts can
  // meet but not cross.
  const float b = float(std::clamp(border, 0, std::min(texture.width, texture.height) / 2));
  // Corners scale evenly by whichever axis shrinks the picture more, and never overlap.
  const float scale = std::min(r.width / tw, r.height / th);
  const float d = std::min(b * scale, std::min(r.width, r.height) * 0.5f);
  const float xs[4] = {r.x, r.x + d, r.x + r.width - d, r.x + r.width};
  const float ys[4] = {r.y, r.y + d, r.y + r.height - d, r.y + r.height};
  const float us[4] = {0, b / tw, 1 - b / tw, 1};
  const float vs[4] = {1, 1 - b / th, b / th, 0};  // textures run bottom-up
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      QuadClipped(ui, texture.id, xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], vs[row], us[col + 1],
                  vs[row + 1], tint, clip);
}

bool UiRenderer::Init() {
  // Releases what an earlier Init() made, so calling it again does not leak the buffers.
  Shutdown();
  if (!turnedShader_.Build("ui-turned", kTurnedVertex, kTurnedFragment)) return false;
  screenUniform_ = turnedShader_.Uniform("uScreen");
  colorUniform_ = turnedShader_.Uniform("uColor");
  textureUniform_ = turnedShader_.Uniform("uTexture");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Room for one quad: four vertices of x, y, u, v. DrawTurned() overwrites it for every picture,
  // and its vertex array must keep this size and layout.
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

// The names go back to zero after deletion, so a second call, such as the destructor's after an
// explicit Shutdown(), deletes no buffer twice. It needs the GL context still current if Init()
// has succeeded.
void UiRenderer::Shutdown() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vbo_ = vao_ = 0;
  turnedShader_.Destroy();
}

void UiRenderer::Queue(int width, int height) {
  UiDrawList::Build(items_);
  turned_ = 0;
  for (const UiDrawItem& item : items_) {
    if (item.rect.width <= 0 || item.rect.height <= 0) continue;
    // A picture drawn here is finished; false means nothing was drawn and the image still has to
    // be queued upright.
    if (item.image && DrawTurned(item, width, height)) continue;
    if (item.image) QueueImage(item);
    if (item.text) QueueText(item);
  }
  // Comes after the loop, when all of this pass's items have looked up their textures in the
  // cache.
  textures_.DropUnusedRuntime();
}

// Draws one image at the angle its world corners give and returns true, or returns false before
// touching any GL or batch state.
bool UiRenderer::DrawTurned(const UiDrawItem& item, int width, int height) {
  const Image& image = *item.image;
  // Filled images and render textures are left to QueueImage(), which draws them into the item's
  // upright rect.
  if (image.type == Image::Type::Filled || !turnedShader_.valid() || image.texture) return false;
  const RectTransform* rt = image.rectTransform();
  if (!rt) return false;
  Vector3 c[4];  // bottom-left, top-left, top-right, bottom-right; screen pixels, y up
  rt->GetWorldCorners(c);
  // Upright only with the top-left corner above and left of where it should be: a half turn or a
  // mirror keeps the edges straight but swaps the corners.
  const bool straight = std::fabs(c[0].x - c[1].x) < kTurnedEpsilon && std::fabs(c[1].y - c[2].y) < kTurnedEpsilon;
  if (straight && c[1].y >= c[0].y && c[2].x >= c[1].x) return false;
  if (image.preserveAspect && image.sprite && image.sprite->width() > 0 && image.sprite->height() > 0) {
    // Fit the picture inside the turned rect, about its centre.
    const Vector3 centre = (c[0] + c[2]) * 0.5f;
    const float w = (c[3] - c[0]).magnitude(), h = (c[1] - c[0]).magnitude();
    const float want = float(image.sprite->width()) / float(image.sprite->height());
    // Only the side that is too long shrinks. A square picture (want 1) in a 200x100 rect has w /
    // h = 2, so sx is 0.5 and sy 1, leaving 100x100.
    const float sx = w / h > want ? (h * want) / w : 1.0f, sy = w / h > want ? 1.0f : (w / want) / h;
    // The rect's own axes are used instead of the screen's, so the fit shrinks along the turned
    // edges and keeps the angle.
    const Vector3 across = (c[3] - c[0]).normalized(), up = (c[1] - c[0]).normalized();
    for (Vector3& p : c) {
      const Vector3 d = p - centre;
      p = centre + across * (Vector3::Dot(d, across) * sx) + up * (Vector3::Dot(d, up) * sy);
    }
  }
  const SpriteTexture* sprite = textures_.ForSprite(image.sprite);
  const Texture* photo = image.texture ? textures_.ForRenderTexture(image.texture) : nullptr;
  const Texture& texture = photo ? *photo : sprite ? sprite->texture : white_;
  // World corners have y up and the shader wants y down, hence h - y for each corner: on a 720
  // high target y 700 becomes 20.
  const float h = float(height);
  // Two triangles as a strip: bottom-left, top-left, bottom-right, top-right (textures bottom-up).
  const float v[16] = {c[0].x, h - c[0].y, 0, 0, c[1].x, h - c[1].y, 0, 1,
                       c[3].x, h - c[3].y, 1, 0, c[2].x, h - c[2].y, 1, 1};
  ui_.End();  // what lies under it is drawn first
  glViewport(0, 0, width, height);
  // Order alone decides what covers what, so depth testing is off; culling is off because a
  // mirrored picture has its winding reversed.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while alpha itself accumulates with factor one: 0.5 over 0.5
  // gives 0.75 instead of the 0.5 a single blend function would give.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  turnedShader_.Use();
  glUniform2f(screenUniform_, float(width), h);
  glUniform4f(colorUniform_, item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform1i(textureUniform_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Reopens the batch for the items that follow, and for the caller, who still expects to call
  // End().
  ui_.Begin(width, height);
  ++turned_;
  return true;
}

void UiRenderer::QueueImage(const UiDrawItem& item) {
  const Image& image = *item.image;
  const UiRect r = ToUi(item.rect);
  const bool filled = image.type == Image::Type::Filled;
  // A render texture wins over the sprite; when the cache has none for it, the image falls through
  // to the sprite or plain box below.
  if (image.texture) {
    // A photo: drawn whole, as it is.
    if (const Texture* photo = textures_.ForRenderTexture(image.texture)) {
      ui_.Image(*photo, r, item.color);
      return;
    }
  }
  const SpriteTexture* sprite = textures_.ForSprite(image.sprite);
  if (!sprite) {
    const float scale = item.canvas ? item.canvas->scaleFactor() : 1.0f;
    const float radius = PlainRadius(r, scale, UiScreen::width(), UiScreen::height());
    if (!filled) {
      ui_.RoundedRect(r, radius, item.color);
    } else if (image.fillMethod == Image::FillMethod::Radial360) {
      ui_.ImageFilled(white_, r, item.color, {FillMethod::Radial360, image.fillAmount(), image.fillOrigin, image.fillClockwise},
                      {}, radius);
    } else if (image.fillAmount() > 0) {
      // A bar: the filled part keeps the round ends instead of being cut square.
      const UiRect part = FilledPart(r, image);
      ui_.RoundedRect(part, std::min(radius, std::min(part.width, part.height) * 0.5f), item.color);
    }
    return;
  }
  // Radial fills go first: they cannot be expressed as a clip rectangle, so the sprite's border
  // plays no part in them.
  if (filled && image.fillMethod == Image::FillMethod::Radial360) {
    ui_.ImageFilled(sprite->texture, r, item.color,
                    {ToFill(image.fillMethod), image.fillAmount(), image.fillOrigin, image.fillClockwise});
    return;
  }
  // For a sliced bar the slices are laid out over the full rect and only then clipped, so its
  // corners keep their size as the amount changes.
  const UiRect clip = filled ? FilledPart(r, image) : r;
  if (sprite->border > 0) {
    DrawSliced(ui_, sprite->texture, sprite->border, r, item.color, clip);
  } else if (filled) {
    ui_.ImageFilled(sprite->texture, r, item.color,
                    {ToFill(image.fillMethod), image.fillAmount(), image.fillOrigin, image.fillClockwise});
  } else {
    ui_.Image(sprite->texture, r, item.color);
  }
}

// Splits the nine anchors into a horizontal and a vertical alignment, starting from top left so
// each case sets only what differs. Text smaller than one pixel is skipped, and lines always wrap
// to the item's width.
void UiRenderer::QueueText(const UiDrawItem& item) {
  const Text& text = *item.text;
  if (text.text().empty() || item.fontPixels < 1) return;
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  switch (text.alignment) {
    case TextAnchor::UpperLeft: break;
    case TextAnchor::UpperCenter: align = TextAlign::Center; break;
    case TextAnchor::UpperRight: align = TextAlign::Right; break;
    case TextAnchor::MiddleLeft: valign = TextVAlign::Middle; break;
    case TextAnchor::MiddleCenter: align = TextAlign::Center; valign = TextVAlign::Middle; break;
    case TextAnchor::MiddleRight: align = TextAlign::Right; valign = TextVAlign::Middle; break;
    case TextAnchor::LowerLeft: valign = TextVAlign::Bottom; break;
    case TextAnchor::LowerCenter: align = TextAlign::Center; valign = TextVAlign::Bottom; break;
    case TextAnchor::LowerRight: align = TextAlign::Right; valign = TextVAlign::Bottom; break;
  }
  ui_.Text(text.text(), ToUi(item.rect), item.fontPixels, item.color, align, valign, true);
}

}  // namespace pt::desktop
