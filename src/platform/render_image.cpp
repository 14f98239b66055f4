// Pictures from files into run-time textures, and thumbnails of them.
#include <algorithm>
#include <climits>

#include "platform/render.h"

#include <stb/stb_image.h>

namespace pt {

// The length must fit an int because the decoder takes it as one.
bool RenderTexture::LoadImage(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // Only PNG and JPEG, told by their signatures: the photo folder is the family's, so nothing
  // else is ever handed to the decoder.
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const bool png = bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin());
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
  if (!png && !jpeg) return false;
  // Reads only the header, so the 8192 limit below is applied before any pixel memory is taken; at
  // that limit the RGBA data is 256 MiB.
  if (!stbi_info_from_memory(data, size, &w, &h, &n)) return false;
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
  // The 4 asks for RGBA whatever the file holds; n still reports the file's own channel count.
  unsigned char* px = stbi_load_from_memory(data, size, &w, &h, &n, 4);
  if (!px) return false;
  Resize(w, h);
  // Resize can refuse a size and leave 0 x 0, and copying then would write past the buffer.
  if (width() == w && height() == h) std::copy(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4, pixels().begin());
  stbi_image_free(px);
  MarkChanged();
  return width() == w;
}

RenderTexture RenderTexture::ScaledDown(int maxSide) const {
  RenderTexture out;
  if (width() <= 0 || height() <= 0 || maxSide < 1) return out;
  // Rounded up so the longer side fits: 1000 x 600 with maxSide 256 gives (1000 + 255) / 256 = 4,
  // so the result is 250 x 150.
  const int step = std::max(1, (std::max(width(), height()) + maxSide - 1) / maxSide);
  const int w = std::max(1, width() / step), h = std::max(1, height() / step);
  out.Resize(w, h);
  // Even on a const texture this runs a pending read-back, so a frame the backend drew is fetched
  // before it is averaged.
  const std::vector<uint8_t>& in = pixels();
  std::vector<uint8_t>& o = out.pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < step; ++dy)
        for (int dx = 0; dx < step; ++dx) {
          const size_t i = (static_cast<size_t>(y * step + dy) * static_cast<size_t>(width()) +
                            static_cast<size_t>(x * step + dx)) * 4;
          for (int k = 0; k < 4; ++k) sum[k] += in[i + k];
        }
      const size_t j = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      for (int k = 0; k < 4; ++k) o[j + k] = static_cast<uint8_t>(sum[k] / static_cast<unsigned>(step * step));
    }
  out.MarkChanged();
  return out;
}

}  // namespace pt
