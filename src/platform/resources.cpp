/*
 * Finds content files by path and turns them into sprites, sounds, templates, animation graphs and
 * materials, which one process-wide cache then owns. A load turns the path into a cache key,
 * answers from the cache when it can, and stores a result only on success, so a failed load is
 * tried again on the next call. Loading a sprite finds just its size; the pixels are decoded on
 * the first call to pixels(), by stb_image or, for SVG, by librsvg opened at run time. Templates
 * can load further templates, so those in progress are tracked.
 */
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stb/stb_image.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "platform/data.h"
#include "platform/file_text.h"
#include "platform/log.h"
#include "platform/shared_library.h"

#ifndef PT_GENERATED_CONTENT_DIR
#define PT_GENERATED_CONTENT_DIR ""
#endif

namespace pt {
namespace {

namespace fs = std::filesystem;

// Everything here is reached from the main loop only; resources live for the app so the
// pointers that scenes and components hold never dangle.
struct Cache {
  std::string contentDir;
  std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites;
  std::unordered_map<std::string, std::unique_ptr<AudioClip>> sounds;
  std::unordered_map<std::string, std::unique_ptr<Template>> templates;
  // Keys of the templates being loaded right now, outermost to innermost; the set serves both the
  // cycle check and the depth limit.
  std::unordered_set<std::string> templatesLoading;
  std::unordered_map<std::string, std::shared_ptr<const AnimationGraph>> graphs;
  Resources::AnimationGraphReader graphReader;
  // Keyed by the file found, with pointers into the deque below, which owns the materials.
  std::unordered_map<std::string, Material*> namedMaterials;
  std::deque<Material> materials;  // a deque keeps addresses as it grows
};

Cache& C() {
  static Cache c;
  // The folder is chosen on first use: a non-empty PT_CONTENT wins over the compiled-in default.
  // Once set it stays until SetContentDir changes it.
  if (c.contentDir.empty()) {
    const char* env = std::getenv("PT_CONTENT");
    c.contentDir = env && *env ? env : PT_CONTENT_DIR;
  }
  return c;
}

bool IsFile(const std::string& p) {
  // The error_code overload answers false for an unreadable path where the other one would throw.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string ResolvedOrAbsolute(std::string_view path) {
  return fs::path(path).is_absolute() ? std::string(path) : Resources::ResolvePath(path);
}

// The size an SVG asks for, from its width/height attributes (pixels; units are ignored).
void SvgSize(const std::string& file, int& w, int& h) {
  std::string text;
  // An unreadable file or one without an svg tag leaves w and h as the caller set them; a missing
  // attribute sets its side to 0.
  if (!detail::ReadText(file, text)) return;
  const size_t svg = text.find("<svg");
  if (svg == std::string::npos) return;
  const size_t end = text.find('>', svg);
  const std::string tag = text.substr(svg, end == std::string::npos ? std::string::npos : end - svg);
  auto attr = [&](const char* name) {
    // The leading space keeps "stroke-width" from being taken for "width". The number is then read
    // up to its first non-digit, so "24.5px" gives 24.
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = tag.find(key);
    return at == std::string::npos ? 0 : std::atoi(tag.c_str() + at + key.size());
  };
  w = attr("width");
  h = attr("height");
}

bool IsSvg(const std::string& file) { return fs::path(file).extension() == ".svg"; }

// librsvg (and with it cairo, pango, glib) is opened on the first SVG that has no rasterised copy
// from the build, which in a built game is none: linked, it cost every start, headless too.
struct Rsvg {
  detail::SharedLibrary library;
  // These pointers may be called only after Ready() has returned true. Taking their types from the
  // headers keeps the signatures in step with the library's declarations.
  decltype(&rsvg_handle_new_from_file) NewFromFile = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) IntrinsicSize = nullptr;
  decltype(&rsvg_handle_render_document) RenderDocument = nullptr;
  decltype(&g_object_unref) ObjectUnref = nullptr;
  decltype(&g_error_free) ErrorFree = nullptr;
  decltype(&cairo_image_surface_create) SurfaceCreate = nullptr;
  decltype(&cairo_create) Create = nullptr;
  decltype(&cairo_destroy) Destroy = nullptr;
  decltype(&cairo_surface_destroy) SurfaceDestroy = nullptr;
  decltype(&cairo_surface_flush) SurfaceFlush = nullptr;
  decltype(&cairo_image_surface_get_data) SurfaceData = nullptr;
  decltype(&cairo_image_surface_get_stride) SurfaceStride = nullptr;
  bool tried = false, ready = false;
  std::string why;

  bool Ready() {
    // The library is tried once per run. A failure is remembered too, and `why` keeps the reason
    // for each later picture that needs it.
    if (tried) return ready;
    tried = true;
    if (!library.Open({"librsvg-2.so.2", "librsvg-2.so"}, why)) return false;
    // The library's own dependencies answer for glib's and cairo's functions.
    ready = library.Bind(NewFromFile, "rsvg_handle_new_from_file") &&
            library.Bind(IntrinsicSize, "rsvg_handle_get_intrinsic_size_in_pixels") &&
            library.Bind(RenderDocument, "rsvg_handle_render_document") &&
            library.Bind(ObjectUnref, "g_object_unref") && library.Bind(ErrorFree, "g_error_free") &&
            library.Bind(SurfaceCreate, "cairo_image_surface_create") && library.Bind(Create, "cairo_create") &&
            library.Bind(Destroy, "cairo_destroy") && library.Bind(SurfaceDestroy, "cairo_surface_destroy") &&
            library.Bind(SurfaceFlush, "cairo_surface_flush") &&
            library.Bind(SurfaceData, "cairo_image_surface_get_data") &&
            library.Bind(SurfaceStride, "cairo_image_surface_get_stride");
    if (!ready) why = library.name() + " lacks a function the rasteriser needs";
    return ready;
  }
};

Rsvg& R() {
  static Rsvg r;  // main loop only, like the rest of the cache
  return r;
}

// Rasterised in-process with librsvg: no converter is started and no command line is built, so
// nothing in a folder or file name can ever run as a command.
bool RasteriseSvg(const std::string& file, int wantW, int wantH, std::vector<unsigned char>& rgba, int& w, int& h,
                  std::string& why) {
  Rsvg& r = R();
  if (!r.Ready()) {
    why = "no SVG rasteriser (" + r.why + ")";
    return false;
  }
  GError* err = nullptr;
  RsvgHandle* handle = r.NewFromFile(file.c_str(), &err);
  if (!handle) {
    why = err ? err->message : "not an SVG picture";
    if (err) r.ErrorFree(err);
    return false;
  }
  double iw = 0, ih = 0;
  // Without a usable size of its own, such as one given in percentages, the picture takes the size
  // the caller read from the tag.
  if (!r.IntrinsicSize(handle, &iw, &ih) || iw <= 0 || ih <= 0) {
    iw = wantW;
    ih = wantH;
  }
  // Beyond this a picture is a mistake (or an attack on the memory), not a sprite.
  constexpr double kMaxSide = 8192;
  // Written as a negated "all in range" so that a NaN, which fails every comparison, is refused as
  // well. This must come before the casts to int and the surface allocation below.
  if (!(iw >= 1 && ih >= 1 && iw <= kMaxSide && ih <= kMaxSide)) {
    r.ObjectUnref(handle);
    why = "its size is not between 1 and 8192 pixels a side";
    return false;
  }
  // Rounded up so a fractional edge still gets a pixel: 24.2 becomes 25. The viewport uses the
  // rounded size, so the drawing is fitted to the whole surface.
  w = static_cast<int>(std::ceil(iw));
  h = static_cast<int>(std::ceil(ih));
  cairo_surface_t* surface = r.SurfaceCreate(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = r.Create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
  const bool drawn = r.RenderDocument(handle, cr, &viewport, &err);
  // The context and the handle are finished with here, but the surface must live until its pixels
  // have been copied out below.
  r.Destroy(cr);
  r.ObjectUnref(handle);
  if (!drawn) {
    why = err ? err->message : "it does not draw";
    if (err) r.ErrorFree(err);
    r.SurfaceDestroy(surface);
    return false;
  }
  // Cairo requires a flush before its pixel memory is read directly, or pending drawing may be
  // missing.
  r.SurfaceFlush(surface);
  // Cairo keeps premultiplied alpha in native-endian 32-bit words; the game wants straight RGBA.
  const unsigned char* data = r.SurfaceData(surface);
  const int stride = r.SurfaceStride(surface);
  rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Rows are found by stride, not by w * 4, since cairo may pad a row; `rgba` is packed without
    // padding.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const unsigned a = p >> 24;
      unsigned char* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      const auto unpremultiply = [a](unsigned c) {
        // Divides the alpha back out, rounding to nearest: c = 64 at a = 128 gives (64 * 255 + 64)
        // / 128 = 128. Alpha 0 has no colour to recover and would divide by zero, and the min
        // stops a channel above its alpha from wrapping past 255.
        return static_cast<unsigned char>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
      };
      out[0] = unpremultiply((p >> 16) & 0xff);
      out[1] = unpremultiply((p >> 8) & 0xff);
      out[2] = unpremultiply(p & 0xff);
      out[3] = static_cast<unsigned char>(a);
    }
  }
  r.SurfaceDestroy(surface);
  return true;
}


// WAV length from its header; other formats report 0 until a decoder says otherwise.
float WavLength(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char riff[12];
  // A file that is too short to hold the 12-byte header ends here as well.
  if (!in.read(riff, 12) || std::string(riff, 4) != "RIFF" || std::string(riff + 8, 4) != "WAVE") return 0;
  uint32_t byteRate = 0;
  // Walks the chunks until "data" turns up. The bound of 64 ends the search in a file made of
  // endless tiny chunks.
  for (int guard = 0; guard < 64; ++guard) {
    char head[8];
    if (!in.read(head, 8)) return 0;
    // Chunk sizes are little-endian. The top byte is widened to uint32_t before its shift, as
    // shifting it into an int's sign bit could overflow.
    const uint32_t size = static_cast<unsigned char>(head[4]) | static_cast<unsigned char>(head[5]) << 8 |
                          static_cast<unsigned char>(head[6]) << 16 |
                          static_cast<uint32_t>(static_cast<unsigned char>(head[7])) << 24;
    const std::string id(head, 4);
    if (id == "fmt ") {
      char fmt[16];
      if (size < 16 || !in.read(fmt, 16)) return 0;
      byteRate = static_cast<unsigned char>(fmt[8]) | static_cast<unsigned char>(fmt[9]) << 8 |
                 static_cast<unsigned char>(fmt[10]) << 16 |
                 static_cast<uint32_t>(static_cast<unsigned char>(fmt[11])) << 24;
      // Skips what is left of the chunk after the 16 bytes read. RIFF pads chunks to an even
      // length, so an odd size has one more byte to pass over.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      // Data bytes over bytes per second: 88200 / 176400 gives 0.5 seconds. If no "fmt " chunk
      // came first the rate is 0 and so is the length.
      return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return 0;
}

}  // namespace

const std::string& Resources::ContentDir() { return C().contentDir; }

void Resources::SetContentDir(std::string dir) {
  // An empty name goes back to the compiled-in folder and does not look at PT_CONTENT again.
  // Resources already loaded stay cached, and their keys hold the folder they came from.
  C().contentDir = dir.empty() ? std::string(PT_CONTENT_DIR) : std::move(dir);
}

std::string Resources::ResolvePath(std::string_view relative) {
  return ContentDir() + "/" + std::string(relative);
}

std::string Resources::FindFile(std::string_view path, std::initializer_list<const char*> extensions) {
  const std::string base = ResolvedOrAbsolute(path);
  // A path is taken as written only if it has an extension. A name like "v1.2" counts as having
  // one, but when no such file exists it still goes on to "v1.2.png" and the rest.
  if (fs::path(base).has_extension() && IsFile(base)) return base;
  // The order of the list decides which file wins when several share a name.
  for (const char* ext : extensions)
    if (IsFile(base + ext)) return base + ext;
  return "";
}

const Sprite* Resources::LoadSprite(std::string_view path) {
  Cache& c = C();
  // The key is the resolved path as asked for, not the file found, so "star" and "star.png" are
  // cached as two sprites of the same file.
  const std::string key = ResolvedOrAbsolute(path);
  if (auto it = c.sprites.find(key); it != c.sprites.end()) return it->second.get();
  std::string file = FindFile(path, {".png", ".jpg", ".jpeg"});
  if (file.empty()) {
    // Pictures drawn as SVG are rasterised by the build; without that copy the SVG itself is
    // used and rasterised when its pixels are first asked for.
    const std::string svg = key + ".svg";
    if (IsFile(svg)) {
      const std::string generated = std::string(PT_GENERATED_CONTENT_DIR) + "/" + std::string(path) + ".png";
      // The build's copies belong to the default content folder, so they are used only while that
      // folder is in force and never for an absolute path.
      const bool fromBuild = *PT_GENERATED_CONTENT_DIR && !fs::path(path).is_absolute() && IsFile(generated) &&
                             fs::path(ContentDir()) == fs::path(PT_CONTENT_DIR);
      file = fromBuild ? generated : svg;
    }
  }
  if (file.empty()) {
    Log::Trace("no picture '" + std::string(path) + "'");
    return nullptr;
  }
  auto s = std::make_unique<Sprite>();
  s->path_ = std::string(path);
  s->file_ = file;
  if (IsSvg(file)) {
    // Only the text of the file is read here, so loading an SVG does not open librsvg.
    SvgSize(file, s->width_, s->height_);
  } else {
    int n = 0;
    // Reads the header for the size and leaves the decoding to Sprite::pixels().
    if (!stbi_info(file.c_str(), &s->width_, &s->height_, &n)) {
      Log::Error("picture '" + file + "' cannot be decoded: " + (stbi_failure_reason() ? stbi_failure_reason() : "?"));
      return nullptr;
    }
  }
  // The map holds pointers, so the sprite keeps its address when the table grows.
  return (c.sprites[key] = std::move(s)).get();
}

const std::vector<unsigned char>& Sprite::pixels() const {
  if (decoded_) return pixels_;
  // Set before the attempt, so a picture that fails is logged once and gives an empty vector from
  // then on. Callers must be ready for that.
  decoded_ = true;
  int w = 0, h = 0, n = 0;
  unsigned char* data = nullptr;
  if (IsSvg(file_)) {
    std::string why;
    if (!RasteriseSvg(file_, width_, height_, pixels_, w, h, why)) {
      pixels_.clear();
      Log::Error("picture '" + file_ + "' cannot be drawn: " + why);
      return pixels_;
    }
    // The size found at load came from the tag's attributes and may differ from what was drawn.
    // Width and height have to match the pixels, so they are replaced even on a const sprite.
    const_cast<Sprite*>(this)->width_ = w;
    const_cast<Sprite*>(this)->height_ = h;
    return pixels_;
  } else {
    data = stbi_load(file_.c_str(), &w, &h, &n, 4);
  }
  if (!data) {
    Log::Error("picture '" + file_ + "' cannot be decoded");
    return pixels_;
  }
  pixels_.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  const_cast<Sprite*>(this)->width_ = w;
  const_cast<Sprite*>(this)->height_ = h;
  return pixels_;
}

const AudioClip* Resources::LoadAudio(std::string_view path) {
  Cache& c = C();
  const std::string key = ResolvedOrAbsolute(path);
  if (auto it = c.sounds.find(key); it != c.sounds.end()) return it->second.get();
  std::string file = FindFile(path, {".wav", ".ogg", ".mp3", ".flac"});
  // Sounds synthesised by the build (tools/make_sounds) sit beside the rasterised pictures.
  if (file.empty() && *PT_GENERATED_CONTENT_DIR && !fs::path(path).is_absolute() &&
      fs::path(ContentDir()) == fs::path(PT_CONTENT_DIR)) {
    const std::string generated = std::string(PT_GENERATED_CONTENT_DIR) + "/" + std::string(path) + ".wav";
    if (IsFile(generated)) file = generated;
  }
  if (file.empty()) {
    Log::Trace("no sound '" + std::string(path) + "'");
    return nullptr;
  }
  auto a = std::make_unique<AudioClip>();
  a->path_ = std::string(path);
  a->file_ = file;
  // The length stays 0 for files other than WAV.
  a->length_ = WavLength(file);
  return (c.sounds[key] = std::move(a)).get();
}

const Template* Resources::LoadTemplate(std::string_view path, std::string& error) {
  Cache& c = C();
  const std::string key = ResolvedOrAbsolute(path);
  if (auto it = c.templates.find(key); it != c.templates.end()) return it->second.get();
  if (!IsFile(key)) {
    error = "missing template file '" + std::string(path) + "'";
    return nullptr;
  }
  // Templates placing templates: each level is a few frames of the loader's stack.
  constexpr size_t kMaxTemplateNesting = 32;
  // Counts the templates still loading above this one: with 32 in progress, the next is refused.
  if (c.templatesLoading.size() >= kMaxTemplateNesting) {
    error = std::string(path) + ": templates nested more than " + std::to_string(kMaxTemplateNesting) + " deep";
    return nullptr;
  }
  // The key is already in the set when this template is being loaded further up the stack, as when
  // A places B and B places A.
  if (!c.templatesLoading.insert(key).second) {
    error = std::string(path) + ": the template contains itself";
    return nullptr;
  }
  std::unique_ptr<Template> tpl = SceneLoader::LoadTemplate(std::string(path), error);
  // The call can come back into this function for nested templates. The key is erased on failure
  // too, or the next attempt would be reported as a template containing itself.
  c.templatesLoading.erase(key);
  if (!tpl) return nullptr;
  return (c.templates[key] = std::move(tpl)).get();
}

const Template* Resources::LoadTemplate(std::string_view path) {
  std::string error;
  const Template* t = LoadTemplate(path, error);
  if (!t) Log::Error(error);
  return t;
}

void Resources::SetAnimationGraphReader(AnimationGraphReader reader) { C().graphReader = std::move(reader); }

const AnimationGraph* Resources::LoadAnimationGraph(std::string_view path) {
  Cache& c = C();
  const std::string key = ResolvedOrAbsolute(path);
  if (auto it = c.graphs.find(key); it != c.graphs.end()) return it->second.get();
  const std::string file = FindFile(path, {".json"});
  std::string text;
  if (file.empty() || !detail::ReadText(file, text)) {
    Log::Error("no animation graph '" + std::string(path) + "'");
    return nullptr;
  }
  // The reader must be installed with SetAnimationGraphReader before the first graph is loaded;
  // graphs already cached are answered without it.
  if (!c.graphReader) {
    Log::Error("animation graph '" + std::string(path) + "': no animation reader is installed");
    return nullptr;
  }
  std::string error;
  std::shared_ptr<const AnimationGraph> g = c.graphReader(text, std::string(path), error);
  if (!g) {
    Log::Error(error.empty() ? "animation graph '" + std::string(path) + "' does not load" : error);
    return nullptr;
  }
  return (c.graphs[key] = std::move(g)).get();
}

// The material has no name, so LoadMaterial does not find it. It is kept in the cache's deque for
// the rest of the run.
Material* Resources::NewMaterial() { return &C().materials.emplace_back(); }

Material* Resources::LoadMaterial(std::string_view path) {
  Cache& c = C();
  const std::string file = FindFile(path, {".json"});
  // Looked up by file, so "skin" and "skin.json" give the same Material.
  if (auto it = c.namedMaterials.find(file); !file.empty() && it != c.namedMaterials.end()) return it->second;
  std::string text;
  if (file.empty() || !detail::ReadText(file, text)) {
    Log::Error("no material '" + std::string(path) + "'");
    return nullptr;
  }
  // Exceptions are off and comments in the JSON are allowed. Text that does not parse gives a
  // discarded value, which fails the is_object() test below.
  const auto j = nlohmann::json::parse(text, nullptr, false, true);
  // Filled in as a local first, so a bad file leaves no half-made material in the cache.
  Material m;
  bool ok = j.is_object();
  for (auto it = ok ? j.begin() : j.end(); ok && it != j.end(); ++it) {
    if (it.key() == "color" && it.value().is_string()) {
      ok = Color::FromHex(it.value().get<std::string>().c_str(), m.color);
    } else if (it.key() == "texture" && it.value().is_string()) {
      m.mainTexture = LoadSprite(it.value().get<std::string>());
      // A missing picture refuses the whole material, as does an unknown key or a value of the
      // wrong type.
      ok = m.mainTexture != nullptr;
    } else {
      ok = false;
    }
  }
  if (!ok) {
    Log::Error(std::string(path) + ": a material is {\"color\": \"#rrggbb\", \"texture\": picture}");
    return nullptr;
  }
  Material* made = NewMaterial();
  *made = m;
  // Later loads of this file get this same pointer, so a change made through it shows wherever the
  // material is used.
  return c.namedMaterials[file] = made;
}

}  // namespace pt
