#include "platform/backend/desktop/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend/desktop/Gl.h"

namespace pt::desktop {
namespace {

constexpr int kOpaque = 128;
constexpr int kAlphaTolerance = 24;

int Alpha(const uint8_t* rgba, int width, int x, int y) { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }

// Steps along the diagonal from a corner until the picture turns opaque.
int DiagonalReach(const uint8_t* rgba, int width, int height, bool right, bool bottom) {
  const int limit = std::min(width, height) / 2;
  for (int i = 0; i < limit; ++i) {
    const int x = right ? width - 1 - i : i;
    const int y = bottom ? height - 1 - i : i;
    if (Alpha(rgba, width, x, y) >= kOpaque) return i;
  }
  return limit;
}

bool ColumnsAlike(const uint8_t* rgba, int width, int height, int a, int b) {
  for (int y = 0; y < height; ++y)
    if (std::abs(Alpha(rgba, width, a, y) - Alpha(rgba, width, b, y)) > kAlphaTolerance) return false;
  return true;
}

bool RowsAlike(const uint8_t* rgba, int width, int a, int b) {
  for (int x = 0; x < width; ++x)
    if (std::abs(Alpha(rgba, width, x, a) - Alpha(rgba, width, x, b)) > kAlphaTolerance) return false;
  return true;
}

}  // namespace

void TextureCache::BleedEdges(uint8_t* rgba, int w, int h) {
  // Rasterised SVGs are black where they are clear. Filtering mixes that black into the rim of a
  // stretched pill as a grey outline; giving clear pixels their neighbours' colour (alpha stays
  // 0) keeps rims clean. Two rings reach every texel a linear filter touches.
  if (!rgba || w <= 0 || h <= 0) return;
  const size_t n = size_t(w) * size_t(h);
  std::vector<uint8_t> coloured(n), across(n);
  for (size_t i = 0; i < n; ++i) coloured[i] = rgba[i * 4 + 3] > 0;
  std::vector<size_t> filled;
  for (int pass = 0; pass < 2; ++pass) {
    // Which pixels have a coloured pixel beside them in their row; three rows of that say whether
    // any of the eight neighbours is coloured, so only the rim's pixels do the averaging below.
    // This runs for every picture the first frame shows, most of them mostly clear.
    for (int y = 0; y < h; ++y) {
      const uint8_t* c = &coloured[size_t(y) * size_t(w)];
      uint8_t* a = &across[size_t(y) * size_t(w)];
      for (int x = 0; x < w; ++x) a[x] = c[x] | (x > 0 ? c[x - 1] : 0) | (x + 1 < w ? c[x + 1] : 0);
    }
    filled.clear();
    for (int y = 0; y < h; ++y) {
      const uint8_t* above = y > 0 ? &across[size_t(y - 1) * size_t(w)] : nullptr;
      const uint8_t* row = &across[size_t(y) * size_t(w)];
      const uint8_t* below = y + 1 < h ? &across[size_t(y + 1) * size_t(w)] : nullptr;
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        if (coloured[i] || !(row[x] | (above ? above[x] : 0) | (below ? below[x] : 0))) continue;
        int sum[3] = {0, 0, 0}, count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const size_t j = size_t(ny) * size_t(w) + size_t(nx);
            if (!coloured[j]) continue;
            for (int k = 0; k < 3; ++k) sum[k] += rgba[j * 4 + size_t(k)];
            ++count;
          }
        }
        for (int k = 0; k < 3; ++k) rgba[i * 4 + size_t(k)] = uint8_t(sum[k] / count);
        filled.push_back(i);
      }
    }
    for (size_t i : filled) coloured[i] = 1;
  }
}

// Pictures get no mipmaps: on a software rasteriser building them costs a shader compile per
// picture size, which was most of the menu's first frame, and pictures are drawn near their own
// size. Sliced quads sample right up to the edge, so the edges clamp instead of wrapping.
std::vector<uint8_t> TextureCache::Prepare(int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !rgba) return {};
  std::vector<uint8_t> flipped(size_t(w) * size_t(h) * 4);
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y) std::memcpy(&flipped[size_t(h - 1 - y) * row], rgba + size_t(y) * row, row);
  BleedEdges(flipped.data(), w, h);
  return flipped;
}

Texture TextureCache::Upload(int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !rgba) return {};
  const std::vector<uint8_t> prepared = Prepare(w, h, rgba);
  return UploadPrepared(w, h, prepared.data());
}

Texture TextureCache::UploadPrepared(int w, int h, const uint8_t* prepared) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, prepared);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return {tex, w, h};
}

int TextureCache::SliceBorder(const uint8_t* rgba, int width, int height) {
  if (!rgba || width < 4 || height < 4) return 0;
  int reach = 0;
  for (int corner = 0; corner < 4; ++corner)
    reach = std::max(reach, DiagonalReach(rgba, width, height, corner & 1, corner & 2));
  if (reach == 0) return 0;  // square corners: plain stretching is right
  // A round corner of radius r meets its diagonal r(1 - 1/sqrt 2) in from the corner.
  const int half = std::min(width, height) / 2;
  const int border = std::min(half, int(std::ceil(reach / 0.2929f)) + 2);
  // Only pictures whose middle is the same all along can be stretched there (a pill, a panel);
  // a star or a face would smear.
  const int x1 = std::min(border, width - 1), x2 = std::max(width - 1 - border, 0);
  const int y1 = std::min(border, height - 1), y2 = std::max(height - 1 - border, 0);
  if (!ColumnsAlike(rgba, width, height, x1, width / 2) || !ColumnsAlike(rgba, width, height, x2, width / 2)) return 0;
  if (!RowsAlike(rgba, width, y1, height / 2) || !RowsAlike(rgba, width, y2, height / 2)) return 0;
  return border;
}

bool TextureCache::IsSvg(const std::string& file) {
  return file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
}

void TextureCache::Decode(Decoded& d) {
  std::vector<uint8_t> rgba;
  if (!GlRenderer::DecodeFile(d.file, rgba, d.width, d.height)) return;
  d.border = SliceBorder(rgba.data(), d.width, d.height);
  d.rgba = Prepare(d.width, d.height, rgba.data());
}

void TextureCache::Prefetch(const std::vector<const Sprite*>& sprites) {
  for (const Sprite* sprite : sprites) {
    if (!sprite || sprites_.count(sprite) || prefetched_.count(sprite) || IsSvg(sprite->file())) continue;
    prefetched_[sprite] = decoded_.size();
    decoded_.push_back({sprite->file(), {}, 0, 0, 0});
    Decode(decoded_.back());
  }
}

void TextureCache::DropPrefetched() {
  prefetched_.clear();
  std::vector<Decoded>().swap(decoded_);
}

const SpriteTexture* TextureCache::ForSprite(const Sprite* sprite) {
  if (!sprite) return nullptr;
  if (auto it = sprites_.find(sprite); it != sprites_.end()) return it->second.texture.valid() ? &it->second : nullptr;
  if (auto it = prefetched_.find(sprite); it != prefetched_.end()) {
    Decoded& d = decoded_[it->second];
    prefetched_.erase(it);
    if (!d.rgba.empty()) {
      SpriteTexture& entry = sprites_[sprite];
      entry.texture = UploadPrepared(d.width, d.height, d.rgba.data());
      entry.border = d.border;
      std::vector<uint8_t>().swap(d.rgba);  // the driver has its copy
      return entry.texture.valid() ? &entry : nullptr;
    }
    // It did not decode from its file: the sprite's own decoder says why, below.
  }
  SpriteTexture& entry = sprites_[sprite];
  // The pictures on disk (shipped PNGs, the build's copies of the SVGs) are decoded here and let
  // go once uploaded: the sprite's own decoded copy would stay in memory beside the driver's for
  // the app's life. Only an SVG without a built copy is rasterised through the sprite.
  std::vector<uint8_t> decoded;
  int w = 0, h = 0;
  const uint8_t* px = nullptr;
  const std::string& file = sprite->file();
  if (!IsSvg(file) && GlRenderer::DecodeFile(file, decoded, w, h)) {
    px = decoded.data();
  } else {
    const std::vector<unsigned char>& own = sprite->pixels();  // logs why, when it cannot decode
    w = sprite->width();
    h = sprite->height();
    if (own.empty() || w <= 0 || h <= 0 || own.size() < size_t(w) * size_t(h) * 4) return nullptr;
    px = own.data();
  }
  entry.texture = Upload(w, h, px);
  if (!entry.texture.valid()) return nullptr;
  entry.border = SliceBorder(px, w, h);
  return &entry;
}

const Texture* TextureCache::ForRenderTexture(const RenderTexture* texture) {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return nullptr;
  Runtime& r = runtime_[texture];
  r.used = round_;
  const std::vector<uint8_t>& pixels = texture->pixels();
  const uint8_t* data = pixels.data();
  if (r.texture.valid() && r.version == texture->version() && r.width == texture->width() &&
      r.height == texture->height() && r.data == data)
    return &r.texture;
  renderer_.DestroyTexture(r.texture);
  // A texture nothing has drawn or written yet is clear everywhere, and one clear texel samples
  // the same at any size: the fashion show's three empty photo frames were 4 MiB in the driver
  // and three uploads in the frame that first showed them. (All bytes zero: the first is, and
  // each equals the next.)
  static constexpr uint8_t kClear[4] = {0, 0, 0, 0};
  const bool clear = !pixels.empty() && data[0] == 0 && std::memcmp(data, data + 1, pixels.size() - 1) == 0;
  r.texture = clear ? renderer_.CreateTexture(1, 1, kClear) : renderer_.CreateTexture(texture->width(), texture->height(), data);
  r.version = texture->version();
  r.width = texture->width();
  r.height = texture->height();
  r.data = data;
  return r.texture.valid() ? &r.texture : nullptr;
}

void TextureCache::DropUnusedRuntime() {
  for (auto it = runtime_.begin(); it != runtime_.end();) {
    if (it->second.used != round_) {
      renderer_.DestroyTexture(it->second.texture);
      it = runtime_.erase(it);
    } else {
      ++it;
    }
  }
  ++round_;
}

void TextureCache::Clear() {
  DropPrefetched();
  for (auto& [sprite, entry] : sprites_) renderer_.DestroyTexture(entry.texture);
  for (auto& [texture, entry] : runtime_) renderer_.DestroyTexture(entry.texture);
  sprites_.clear();
  runtime_.clear();
}

}  // namespace pt::desktop
