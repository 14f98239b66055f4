#pragma once
// Text with SDL2_ttf. Glyphs are rasterised once per pixel size into shared atlas pages and laid
// out per draw, so changing numbers (coins, timers) cost no new textures; only a glyph's first use
// allocates. Sizes are rounded to whole pixels.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backend/desktop/UiBatcher.h"
#include "platform/math.h"

typedef struct _TTF_Font TTF_Font;

namespace pt::desktop {

class TextRenderer {
 public:
  TextRenderer() = default;
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // An empty path picks the game's font (Quicksand Bold), falling back to DejaVu Sans. False
  // with an error line when no font opens. Needs a current GL context from the first Draw() on.
  bool Init(const std::string& fontPath = "");
  void Shutdown();
  const std::string& fontPath() const { return fontPath_; }
  static std::string FindDefaultFont();  // "" when none of the known fonts is installed

  // Size of the laid-out block: widest line by line count times the line height.
  Vector2 Measure(std::string_view utf8, float size, float wrapWidth = 0);
  float LineHeight(float size);
  // The largest whole-pixel size up to `size` at which the text fits the box (wrapped to its
  // width when `wrap`): a ten-digit coin count shrinks into its badge rather than spill out.
  // Text that fits keeps its size; nothing shrinks below kSmallestFit pixels.
  float FitSize(std::string_view utf8, float width, float height, float size, bool wrap);
  static constexpr float kSmallestFit = 8;
  // Draws at the fitted size, so no text spills out of its rect.
  void Draw(UiBatcher& ui, std::string_view utf8, const UiRect& rect, float size, const Color& color,
            TextAlign align = TextAlign::Left, TextVAlign valign = TextVAlign::Top, bool wrap = false);

  // Rasterises the glyphs Draw would put in the atlas for this text, without GL: the start does
  // it for the first frame's labels while the context is being made, and that frame only packs
  // and uploads them. What no Draw takes is let go by DropPrepared.
  void Prepare(std::string_view utf8, const UiRect& rect, float size, bool wrap = false);
  void DropPrepared();

  int atlasPageCount() const { return static_cast<int>(pages_.size()); }

 private:
  struct Face {
    int size;
    TTF_Font* font;
    int ascent, height, lineSkip;
  };
  struct Glyph {
    int page = -1;            // -1: nothing to draw (space, missing glyph)
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas
    float offsetX = 0, offsetY = 0;  // from the pen and the line top to the bitmap's corner
    float advance = 0;
  };
  struct Page {
    uint32_t texture;
    int shelfX, shelfY, shelfHeight;
  };
  struct Line {
    size_t begin, end;  // bytes of the line's text
    size_t next;        // where the following line starts
    float width;
  };

  struct Bitmap {  // a glyph's inked pixels, cropped, before the atlas
    std::vector<uint8_t> alpha;
    int w = 0, h = 0;  // 0: nothing to draw
    float offsetX = 0, offsetY = 0, advance = 0;
  };

  Face* FaceFor(float size);
  Bitmap Rasterise(Face& face, uint32_t codepoint);
  const Glyph& GlyphFor(Face& face, uint32_t codepoint);
  bool Pack(int w, int h, int& page, int& x, int& y);
  Line NextLine(Face& face, std::string_view text, size_t start, float wrapWidth);
  float Advance(Face& face, uint32_t prev, uint32_t codepoint);

  std::string fontPath_;
  std::vector<uint8_t> fontData_;  // the font file, read once; the faces read from it
  bool ttfInit_ = false;
  std::deque<Face> faces_;  // deque: Face pointers survive opening more sizes
  std::unordered_map<uint64_t, Glyph> glyphs_;  // key: size << 32 | codepoint
  std::unordered_map<uint64_t, float> advances_;  // measured but not drawn yet; same key
  std::unordered_map<uint64_t, Bitmap> prepared_;  // rasterised ahead, not in the atlas yet
  std::vector<Page> pages_;
  bool reportedAtlasFull_ = false;
};

}  // namespace pt::desktop
