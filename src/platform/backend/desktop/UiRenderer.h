#pragma once
// Draws the game's UI: UiDrawList's visible images and texts, back to front, through the
// batcher. Colours arrive final (tints of pressed and disabled buttons, group alpha), so this
// only turns each item into shapes: pictures sliced so rounded boxes keep their corners, filled
// images cut to their amount, plain images as softly rounded boxes, texts in the game's font.
#include <cstdint>
#include <vector>

#include "platform/backend/desktop/GlShader.h"
#include "platform/backend/desktop/TextureCache.h"
#include "platform/backend/desktop/UiBatcher.h"
#include "platform/ui.h"

namespace pt::desktop {

class UiRenderer {
 public:
  // `white` is a 1x1 white texture (the GL renderer's) for pie fills without a picture.
  UiRenderer(UiBatcher& batcher, TextureCache& textures, const Texture& white)
      : ui_(batcher), textures_(textures), white_(white) {}

  ~UiRenderer() { Shutdown(); }
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  bool Init();  // needs a current GL context (the turned-picture shader)
  void Shutdown();

  // Lays out and queues every visible canvas; call between the batcher's Begin(width, height)
  // and End(). A turned picture (a spinning wheel) flushes the batch and is drawn at its angle.
  void Queue(int width, int height);
  size_t itemCount() const { return items_.size(); }
  int turnedCount() const { return turned_; }

  // A picture stretched by its middle: corners of `border` texture pixels keep their shape
  // (scaled evenly), edges stretch one way, the middle both. Only the part inside `clip` is
  // drawn (filled bars). Exposed for the rewarded-video panel and the tests.
  static void DrawSliced(UiBatcher& ui, const Texture& texture, int border, const UiRect& rect, const Color& tint,
                         const UiRect& clip);
  // The corner radius a picture-less image gets: soft, never more than a pill, none for
  // full-screen dimmers.
  static float PlainRadius(const UiRect& rect, float canvasScale, int screenWidth, int screenHeight);

 private:
  void QueueImage(const UiDrawItem& item);
  bool DrawTurned(const UiDrawItem& item, int width, int height);
  void QueueText(const UiDrawItem& item);

  UiBatcher& ui_;
  TextureCache& textures_;
  Texture white_;
  std::vector<UiDrawItem> items_;
  GlShader turnedShader_;
  uint32_t vao_ = 0, vbo_ = 0;
  int screenUniform_ = -1, colorUniform_ = -1, textureUniform_ = -1;
  int turned_ = 0;
};

}  // namespace pt::desktop
