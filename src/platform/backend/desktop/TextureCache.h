#pragma once
// GPU copies of the game's pictures: one texture per Sprite (uploaded on first use, kept for the
// app's life like the sprite itself) and one per run-time RenderTexture (uploaded again whenever
// its version moves on).
//
// Each sprite also gets a slice border: pictures drawn as rounded boxes (pills, panels, buttons)
// are stretched by their middle so their corners stay round at any size. The border is read from
// the picture itself, so the SVGs need no extra data.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend/desktop/GlRenderer.h"
#include "platform/data.h"
#include "platform/render.h"

namespace pt::desktop {

struct SpriteTexture {
  Texture texture;
  int border = 0;  // texture pixels kept unstretched at each edge; 0: stretch the whole picture
};

class TextureCache {
 public:
  explicit TextureCache(GlRenderer& renderer) : renderer_(renderer) {}
  ~TextureCache() = default;  // textures go with the GL context; Clear() first to free them early
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Null for a sprite whose pixels do not decode (remembered, so the error shows once).
  const SpriteTexture* ForSprite(const Sprite* sprite);
  // Reads and decodes these sprites' pictures now, without GL, so that their first ForSprite only
  // uploads: the start decodes the first screen's pictures while the GL driver loads on a worker,
  // before there is a context. An SVG without the build's copy is left to ForSprite.
  void Prefetch(const std::vector<const Sprite*>& sprites);
  // Lets go of prefetched pictures nothing asked for (the first frame did not show them).
  void DropPrefetched();
  // The GPU copy of pixels the game holds, made again when they change. One still clear
  // everywhere (nothing drew or wrote it yet) is a single clear texel, which samples the same.
  const Texture* ForRenderTexture(const RenderTexture* texture);
  // Frees the run-time textures nobody drew since the last call: photos and thumbnails come and
  // go with their objects, and the game never tells the cache.
  void DropUnusedRuntime();
  void Clear();
  size_t spriteCount() const { return sprites_.size(); }

  // A picture's texture (top-down RGBA rows): linear filtering, no mipmaps, edges clamped.
  static Texture Upload(int width, int height, const uint8_t* rgba);
  // Upload's work before GL: the rows turned bottom-up and the clear pixels bled.
  static std::vector<uint8_t> Prepare(int width, int height, const uint8_t* rgba);
  // Clear pixels take the colour of their coloured neighbours (two rings), alpha untouched.
  static void BleedEdges(uint8_t* rgba, int width, int height);

  // The slice border of RGBA pixels (top-down rows): how far in from each corner the rounded
  // outline reaches, when the picture's middle rows and columns are alike enough to stretch.
  static int SliceBorder(const uint8_t* rgba, int width, int height);

 private:
  struct Runtime {
    Texture texture;
    uint32_t version = 0;
    int width = 0, height = 0;
    const uint8_t* data = nullptr;  // a new texture at a dead one's address has other pixels
    uint64_t used = 0;              // the round of DropUnusedRuntime it was last drawn in
  };
  struct Decoded {
    std::string file;
    std::vector<uint8_t> rgba;  // prepared: bottom-up rows, edges bled
    int width = 0, height = 0, border = 0;
  };
  static Texture UploadPrepared(int width, int height, const uint8_t* rgba);
  static void Decode(Decoded& d);
  static bool IsSvg(const std::string& file);

  uint64_t round_ = 1;
  std::vector<Decoded> decoded_;
  std::unordered_map<const Sprite*, size_t> prefetched_;  // into decoded_, until uploaded
  GlRenderer& renderer_;
  std::unordered_map<const Sprite*, SpriteTexture> sprites_;
  std::unordered_map<const RenderTexture*, Runtime> runtime_;
};

}  // namespace pt::desktop
