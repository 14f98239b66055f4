/*
 * Lays out UTF-8 text and draws it as textured quads, one for each inked glyph, from atlas pages
 * filled on demand. Draw shrinks the size until the text fits, measures the block to place it,
 * then walks it line by line, with GlyphFor supplying each glyph's atlas place. Measuring and
 * drawing split lines with the same NextLine, so they agree on the breaks. Faces, glyphs, advances
 * and pages are cached until Shutdown. Init must succeed first: without a font path FaceFor gives
 * null, and nothing is measured or drawn. Creating, filling and deleting pages needs the GL
 * context.
 */
#include "platform/backend/desktop/TextRenderer.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/backend/desktop/Gl.h"
#include "platform/log.h"

namespace pt::desktop {
namespace {

constexpr int kPageSize = 1024;
constexpr int kMaxPages = 8;
constexpr int kMinSize = 1;
constexpr int kMaxSize = 400;  // a glyph must fit a page

// Tried from top to bottom and the first that opens is taken, so order is preference: Quicksand
// before DejaVu, and bold before lighter cuts.
const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-SemiBold.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand[wght].ttf",
    "/usr/share/fonts/opentype/quicksand/Quicksand-Bold.otf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

bool FileExists(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// One code point from UTF-8; malformed bytes come out as U+FFFD, one byte at a time.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The last byte needed is at i + extra. A three-byte sequence at i = 0 needs index 2, so a text
  // of 2 bytes is cut off and one of 3 is whole.
  if (i + size_t(extra) >= s.size()) {  // cut off at the end
    ++i;
    return 0xFFFD;
  }
  // Each following byte adds six bits. For E2 82 AC the lead byte gives 0x2, the next makes 0x82
  // and the last 0x20AC, the euro sign. A byte that is no continuation ends the attempt with `i`
  // moved by one only, so decoding resumes right after the lead byte and a good character there is
  // not lost.
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + size_t(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += size_t(extra) + 1;
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

// The glyph tables' key: a glyph is one codepoint at one pixel size.
uint64_t GlyphKey(int size, uint32_t codepoint) { return (uint64_t(size) << 32) | codepoint; }

// Blanks move the pen but take no atlas space. They also never push a line over its wrap width, so
// a space may hang past the edge.
bool IsBlank(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0xA0 || cp == '\r'; }

}  // namespace

TextRenderer::~TextRenderer() { Shutdown(); }

std::string TextRenderer::FindDefaultFont() {
  for (const char* path : kFontCandidates) {
    if (FileExists(path)) return path;
  }
  return "";
}

bool TextRenderer::Init(const std::string& fontPath) {
  // Calling Init again starts afresh: glyphs and faces of the former font must not mix with the
  // new one, as their keys hold no font name.
  Shutdown();
  if (TTF_Init() != 0) {
    Log::Error(std::string("TextRenderer: SDL_ttf does not start: ") + TTF_GetError());
    return false;
  }
  // Set only after TTF_Init succeeded, so that Shutdown matches it with exactly one TTF_Quit.
  ttfInit_ = true;
  std::string path = fontPath;
  if (!path.empty()) {
    // Opened only to see whether SDL_ttf accepts the file; the faces in use come from FaceFor.
    TTF_Font* probe = TTF_OpenFont(path.c_str(), 16);
    if (probe) {
      TTF_CloseFont(probe);
    } else {
      Log::Error("TextRenderer: cannot open font '" + path + "' (" + TTF_GetError() + "); using the default");
      path.clear();
    }
  }
  if (path.empty()) path = FindDefaultFont();
  if (path.empty()) {
    Log::Error("TextRenderer: no font found (install fonts-quicksand or fonts-dejavu-core)");
    Shutdown();
    return false;
  }
  fontPath_ = path;
  // Every size is a face of its own; read from memory they parse the file without a system call
  // per table, which was most of opening the first screen's sizes.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    fontData_.resize(size > 0 ? size_t(size) : 0);
    // After a short read the buffer is emptied, which makes FaceFor open the file by its path
    // instead.
    if (fontData_.empty() || std::fread(fontData_.data(), 1, fontData_.size(), f) != fontData_.size()) fontData_.clear();
    std::fclose(f);
  }
  // Opening one face now lets a broken font fail Init rather than the first Draw.
  if (!FaceFor(16)) {
    Shutdown();
    return false;
  }
  glyphs_.reserve(512);
  return true;
}

void TextRenderer::Shutdown() {
  // Fonts must be closed before their bytes are freed and before TTF_Quit below. Running this
  // twice is harmless, as the lists are empty by then and `ttfInit_` is false.
  for (Face& f : faces_) TTF_CloseFont(f.font);
  faces_.clear();
  std::vector<uint8_t>().swap(fontData_);  // after the faces that read from it
  for (Page& p : pages_) glDeleteTextures(1, &p.texture);
  pages_.clear();
  glyphs_.clear();
  advances_.clear();
  prepared_.clear();
  fontPath_.clear();
  reportedAtlasFull_ = false;
  if (ttfInit_) TTF_Quit();
  ttfInit_ = false;
}

TextRenderer::Face* TextRenderer::FaceFor(float size) {
  if (fontPath_.empty()) return nullptr;
  // Sizes become whole pixels, so 15.6 and 16.2 share the 16 px face; 0.2 becomes 1 and 1000
  // becomes 400.
  const int px = std::clamp(static_cast<int>(std::lround(size)), kMinSize, kMaxSize);
  for (Face& f : faces_) {
    if (f.size == px) return &f;
  }
  // SDL_RWFromConstMem does not copy, so `fontData_` must stay unchanged while a face is open. The
  // 1 lets SDL_ttf free the RWops with the font; the bytes stay ours.
  TTF_Font* font = fontData_.empty() ? TTF_OpenFont(fontPath_.c_str(), px)
                                      : TTF_OpenFontRW(SDL_RWFromConstMem(fontData_.data(), int(fontData_.size())), 1, px);
  if (!font) {
    Log::Error("TextRenderer: cannot open '" + fontPath_ + "' at " + std::to_string(px) + " px: " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  faces_.push_back({px, font, TTF_FontAscent(font), TTF_FontHeight(font), TTF_FontLineSkip(font)});
  return &faces_.back();
}

// Packs in shelves: boxes go left to right, and a shelf is as high as its tallest box. Only the
// newest page is tried, and room left on older shelves or pages is not used again. False means the
// box is larger than a page or all pages are taken.
bool TextRenderer::Pack(int w, int h, int& page, int& x, int& y) {
  if (w > kPageSize || h > kPageSize) return false;
  if (!pages_.empty()) {
    Page& p = pages_.back();
    // With shelfX at 1000, a box 30 wide passes 1024 and starts a new shelf at x = 0, below the
    // tallest box of the old one. The height is checked afterwards, against the new shelf.
    if (p.shelfX + w > kPageSize) {
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    if (p.shelfY + h <= kPageSize) {
      page = static_cast<int>(pages_.size()) - 1;
      x = p.shelfX;
      y = p.shelfY;
      p.shelfX += w;
      p.shelfHeight = std::max(p.shelfHeight, h);
      return true;
    }
  }
  if (static_cast<int>(pages_.size()) >= kMaxPages) return false;
  // Coverage only: one byte per texel, shown as white with that alpha so the UI shader needs no
  // special text path.
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // The page starts as zeros because the texels between glyphs are never written, yet linear
  // filtering can read them.
  std::vector<uint8_t> zeros(size_t(kPageSize) * kPageSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kPageSize, kPageSize, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  // The box that asked for the page is already placed at its corner: the first shelf starts at y =
  // 0, is filled up to `w` and is `h` high.
  pages_.push_back({tex, w, 0, h});
  page = static_cast<int>(pages_.size()) - 1;
  x = 0;
  y = 0;
  return true;
}

// Makes a glyph's coverage in plain memory without touching GL, which is what lets Prepare run it
// ahead of drawing. Blanks and glyphs that cannot be rendered come back with at most an advance.
TextRenderer::Bitmap TextRenderer::Rasterise(Face& face, uint32_t codepoint) {
  Bitmap b;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(face.font, codepoint, &minx, &maxx, &miny, &maxy, &advance) == 0) b.advance = float(advance);
  if (IsBlank(codepoint)) return b;
  SDL_Surface* surface = TTF_RenderGlyph32_Blended(face.font, codepoint, SDL_Color{255, 255, 255, 255});
  if (!surface) return b;
  if (surface->format->BytesPerPixel == 4) {
    SDL_LockSurface(surface);
    const auto alphaAt = [&](int x, int y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                              size_t(y) * size_t(surface->pitch));
      return static_cast<uint8_t>((row[x] & surface->format->Amask) >> surface->format->Ashift);
    };
    // Crop to the inked pixels: the surface spans the whole line height.
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface->h; ++y) {
      for (int x = 0; x < surface->w; ++x) {
        if (alphaAt(x, y) == 0) continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
    // x1 is still -1 when no pixel had ink; the bitmap then keeps only its advance. Both bounds
    // are inclusive, so ink in columns 3 to 9 is 7 wide. With minx = -2 and ink from column 0,
    // offsetX is -2: the glyph starts left of the pen.
    if (x1 >= x0) {
      b.w = x1 - x0 + 1;
      b.h = y1 - y0 + 1;
      b.alpha.resize(size_t(b.w) * size_t(b.h));
      for (int y = 0; y < b.h; ++y) {
        for (int x = 0; x < b.w; ++x) b.alpha[size_t(y) * size_t(b.w) + size_t(x)] = alphaAt(x0 + x, y0 + y);
      }
      // SDL_ttf puts the pen at the surface's left edge unless the glyph overhangs to the left.
      b.offsetX = float(x0 - std::max(0, -minx));
      b.offsetY = float(y0);
    }
    SDL_UnlockSurface(surface);
  }
  SDL_FreeSurface(surface);
  return b;
}

// Looks among the placed glyphs first, then takes a bitmap made by Prepare, and rasterises only
// when neither has it.
const TextRenderer::Glyph& TextRenderer::GlyphFor(Face& face, uint32_t codepoint) {
  const uint64_t key = GlyphKey(face.size, codepoint);
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;

  Bitmap b;
  if (auto ready = prepared_.find(key); ready != prepared_.end()) {
    b = std::move(ready->second);
    prepared_.erase(ready);
  } else {
    b = Rasterise(face, codepoint);
  }
  Glyph g;
  g.advance = b.advance;
  int page = 0, ax = 0, ay = 0;
  // One empty texel around each glyph keeps neighbours from bleeding in under filtering.
  if (b.w > 0 && Pack(b.w + 2, b.h + 2, page, ax, ay)) {
    glBindTexture(GL_TEXTURE_2D, pages_[size_t(page)].texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Written one texel in from the packed box: a 10x14 glyph reserves 12x16, and with the box at
    // (40, 0) its ink starts at (41, 1).
    glTexSubImage2D(GL_TEXTURE_2D, 0, ax + 1, ay + 1, b.w, b.h, GL_RED, GL_UNSIGNED_BYTE, b.alpha.data());
    g.page = page;
    g.x = ax + 1;
    g.y = ay + 1;
    g.w = b.w;
    g.h = b.h;
    g.offsetX = b.offsetX;
    g.offsetY = b.offsetY;
  } else if (b.w > 0 && !reportedAtlasFull_) {
    reportedAtlasFull_ = true;
    Log::Error("TextRenderer: the glyph atlas is full; further new glyphs are not drawn");
  }
  // Stored even when there was nothing to draw or no room, so a glyph that failed is not
  // rasterised and packed again on every frame. Its advance still counts.
  return glyphs_.emplace(key, g).first->second;
}

// Does the slow part of a later Draw early. It fits the size the same way as Draw, so with the
// same text, rect, size and wrap the keys match and GlyphFor finds the bitmaps waiting.
void TextRenderer::Prepare(std::string_view utf8, const UiRect& rect, float requested, bool wrap) {
  Face* face = FaceFor(FitSize(utf8, rect.width, rect.height, requested, wrap));
  if (!face) return;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = DecodeUtf8(utf8, i);
    if (cp == '\n') continue;
    const uint64_t key = GlyphKey(face->size, cp);
    if (!glyphs_.count(key) && !prepared_.count(key)) prepared_.emplace(key, Rasterise(*face, cp));
  }
}

// Swapping with an empty map frees the buckets too, which clear() may keep.
void TextRenderer::DropPrepared() { std::unordered_map<uint64_t, Bitmap>().swap(prepared_); }

float TextRenderer::Advance(Face& face, uint32_t prev, uint32_t codepoint) {
  float kern = 0;
  // `prev` is 0 at the start of a line, where there is nothing to kern against.
  if (prev) kern = float(TTF_GetFontKerningSizeGlyphs32(face.font, prev, codepoint));
  // Measuring takes the metrics alone: fitting a label tries sizes it is never drawn at, and
  // rendering their glyphs into the atlas was most of the first screen's text.
  const uint64_t key = GlyphKey(face.size, codepoint);
  if (auto found = glyphs_.find(key); found != glyphs_.end()) return kern + found->second.advance;
  // A glyph without metrics stays in the table with 0, so it is asked for once only.
  auto [it, added] = advances_.try_emplace(key, 0.0f);
  if (added) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(face.font, codepoint, &minx, &maxx, &miny, &maxy, &advance) == 0) it->second = float(advance);
  }
  return kern + it->second;
}

// Finds one line from `start`: where its text ends, where the next one begins, and its width. The
// newline or the space it breaks at belongs to neither line. `next` is always past `start` while
// text is left, which is what ends the callers' loops.
TextRenderer::Line TextRenderer::NextLine(Face& face, std::string_view text, size_t start, float wrapWidth) {
  float width = 0, widthAtSpace = 0;
  size_t lastSpace = std::string_view::npos;
  uint32_t prev = 0;
  size_t i = start;
  while (i < text.size()) {
    const size_t charStart = i;
    const uint32_t cp = DecodeUtf8(text, i);
    if (cp == '\n') return {start, charStart, i, width};
    const float advance = Advance(face, prev, cp);
    // Wrapping at 100 with letters 15 wide and a space of 10, "aaaa bbbb" reaches 100 after the
    // second b. The third would make 115, so the line ends at the space with width 60 and the next
    // begins at index 5. A word with no space before it on the line is never split and runs over
    // the edge.
    if (wrapWidth > 0 && !IsBlank(cp) && width + advance > wrapWidth && lastSpace != std::string_view::npos) {
      return {start, lastSpace, lastSpace + 1, widthAtSpace};
    }
    if (cp == ' ') {
      lastSpace = charStart;
      widthAtSpace = width;
    }
    width += advance;
    prev = cp;
  }
  return {start, text.size(), text.size(), width};
}

float TextRenderer::LineHeight(float size) {
  Face* face = FaceFor(size);
  return face ? float(face->lineSkip) : 0.0f;
}

Vector2 TextRenderer::Measure(std::string_view utf8, float size, float wrapWidth) {
  Face* face = FaceFor(size);
  if (!face || utf8.empty()) return {0, 0};
  float width = 0;
  int lines = 0;
  size_t pos = 0;
  // Runs at least once. A newline at the very end adds no empty line, since `next` is then the
  // text's size.
  do {
    const Line line = NextLine(*face, utf8, pos, wrapWidth);
    width = std::max(width, line.width);
    ++lines;
    pos = line.next;
  } while (pos < utf8.size());
  // Lines are lineSkip apart and the last counts with its full height: three lines at skip 20 and
  // height 22 make 62.
  return {width, float((lines - 1) * face->lineSkip + face->height)};
}

float TextRenderer::FitSize(std::string_view utf8, float width, float height, float size, bool wrap) {
  // Written as !(x > 0) so that a NaN also returns here, with the size left as asked.
  if (utf8.empty() || !(width > 0) || !(height > 0) || !(size > kSmallestFit)) return size;
  const float wrapWidth = wrap ? width : 0.0f;
  // A line's box includes the font's gaps above and below the letters: a quarter of the size
  // may stand out of a tight label without any letter doing so.
  auto fits = [&](float s) {
    const Vector2 b = Measure(utf8, s, wrapWidth);
    // At size 20 a block may be 5 px higher than its label; in width only half a pixel is allowed.
    return b.x <= width + 0.5f && b.y <= height + 0.25f * s;
  };
  if (fits(size)) return size;
  // Whole pixels only (faces are opened per pixel size): the largest that fits, by halving.
  int lo = static_cast<int>(kSmallestFit), hi = static_cast<int>(std::floor(std::min(size, float(kMaxSize))));
  if (hi <= lo) return kSmallestFit;
  while (lo < hi) {
    // Rounded up on purpose: with lo = 10 and hi = 11, rounding down would try 10 again and again
    // without end. `lo` itself is never tested, so the smallest size is returned even if the text
    // does not fit at it.
    const int mid = (lo + hi + 1) / 2;
    if (fits(float(mid))) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return float(lo);
}

void TextRenderer::Draw(UiBatcher& ui, std::string_view utf8, const UiRect& rect, float requested,
                        const Color& color, TextAlign align, TextVAlign valign, bool wrap) {
  const float size = FitSize(utf8, rect.width, rect.height, requested, wrap);
  Face* face = FaceFor(size);
  if (!face || utf8.empty()) return;
  // At least 1, because NextLine takes 0 as no wrapping at all.
  const float wrapWidth = wrap ? std::max(rect.width, 1.0f) : 0.0f;
  const Vector2 block = Measure(utf8, size, wrapWidth);
  float top = rect.y;
  if (valign == TextVAlign::Middle) top = rect.y + (rect.height - block.y) * 0.5f;
  if (valign == TextVAlign::Bottom) top = rect.y + rect.height - block.y;
  const float inv = 1.0f / float(kPageSize);
  size_t pos = 0;
  do {
    const Line line = NextLine(*face, utf8, pos, wrapWidth);
    float left = rect.x;
    if (align == TextAlign::Center) left = rect.x + (rect.width - line.width) * 0.5f;
    if (align == TextAlign::Right) left = rect.x + rect.width - line.width;
    // Whole-pixel pens keep glyph texels one-to-one with screen pixels, so strokes stay crisp.
    float pen = std::round(left);
    // Only the drawn position is rounded; `top` keeps its fraction, so rounding errors do not add
    // up from line to line.
    const float lineTop = std::round(top);
    uint32_t prev = 0;
    for (size_t i = line.begin; i < line.end;) {
      const uint32_t cp = DecodeUtf8(utf8, i);
      // The same kerning that Advance counts, so the drawn line is as wide as the one measured for
      // alignment.
      if (prev) pen += float(TTF_GetFontKerningSizeGlyphs32(face->font, prev, cp));
      const Glyph& g = GlyphFor(*face, cp);
      if (g.page >= 0) {
        const float x0 = pen + g.offsetX, y0 = lineTop + g.offsetY;
        // Texels become 0..1 coordinates by `inv`: a glyph at x = 512 starts at u = 0.5.
        ui.Quad(pages_[size_t(g.page)].texture, x0, y0, x0 + float(g.w), y0 + float(g.h), float(g.x) * inv,
                float(g.y) * inv, float(g.x + g.w) * inv, float(g.y + g.h) * inv, color);
      }
      pen += g.advance;
      prev = cp;
    }
    top += float(face->lineSkip);
    pos = line.next;
  } while (pos < utf8.size());
}

}  // namespace pt::desktop
