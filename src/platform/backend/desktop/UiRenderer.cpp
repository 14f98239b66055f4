#include "platform/backend/desktop/UiRenderer.h"

#include <algorithm>
#include <cmath>

namespace pt::desktop {
namespace {

constexpr float kPlainRadius = 14.0f;  // canvas units

UiRect ToUi(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

FillMethod ToFill(Image::FillMethod m) {
  switch (m) {
    case Image::FillMethod::Horizontal: return FillMethod::Horizontal;
    case Image::FillMethod::Vertical: return FillMethod::Vertical;
    case Image::FillMethod::Radial360: return FillMethod::Radial360;
  }
  return FillMethod::Radial360;
}

// The part of the rect a horizontal or vertical fill shows (top-left origin, y down).
UiRect FilledPart(const UiRect& r, const Image& image) {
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

void QuadClipped(UiBatcher& ui, uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                 float v1, const Color& tint, const UiRect& clip) {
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

float UiRenderer::PlainRadius(const UiRect& r, float canvasScale, int screenWidth, int screenHeight) {
  const bool coversScreen = r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= float(screenWidth) - 0.5f &&
                            r.y + r.height >= float(screenHeight) - 0.5f;
  if (coversScreen) return 0;
  return std::min(kPlainRadius * canvasScale, std::min(r.width, r.height) * 0.5f);
}

void UiRenderer::DrawSliced(UiBatcher& ui, const Texture& texture, int border, const UiRect& r, const Color& tint,
                            const UiRect& clip) {
  if (r.width <= 0 || r.height <= 0 || !texture.valid()) return;
  const float tw = float(texture.width), th = float(texture.height);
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

void UiRenderer::Queue() {
  UiDrawList::Build(items_);
  for (const UiDrawItem& item : items_) {
    if (item.rect.width <= 0 || item.rect.height <= 0) continue;
    if (item.image) QueueImage(item);
    if (item.text) QueueText(item);
  }
}

void UiRenderer::QueueImage(const UiDrawItem& item) {
  const Image& image = *item.image;
  const UiRect r = ToUi(item.rect);
  const bool filled = image.type == Image::Type::Filled;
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
  if (filled && image.fillMethod == Image::FillMethod::Radial360) {
    ui_.ImageFilled(sprite->texture, r, item.color,
                    {ToFill(image.fillMethod), image.fillAmount(), image.fillOrigin, image.fillClockwise});
    return;
  }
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
