/*
 * Checks a block of RGBA pixels and has stb_image_write encode it as a PNG, into a file or into
 * memory. The forms that take `error` do the work and hand the reason back, while the file forms
 * without it wrap them and log that reason. The vector form compares the byte count with the size
 * first, because a bare pointer cannot tell how many bytes stand behind it.
 */
#include "platform/backend/desktop/ScreenshotWriter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/log.h"

// Private copy of the encoder: static so it cannot clash with another stb user in the link.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace pt::desktop {
namespace {

// The 32768 limit on each side also keeps the row stride passed to stb, width * 4, at 131072 or
// less.
bool CheckInput(const char* what, int width, int height, const uint8_t* rgba, std::string& error) {
  if (width > 0 && height > 0 && rgba && width <= 32768 && height <= 32768) return true;
  error = std::string("ScreenshotWriter: ") + what + ": nothing to write (" + std::to_string(width) + "x" +
          std::to_string(height) + (rgba ? "" : ", no pixels") + ")";
  return false;
}

bool CheckInput(const char* what, int width, int height, const uint8_t* rgba) {
  std::string error;
  if (CheckInput(what, width, height, rgba, error)) return true;
  Log::Error(error);
  return false;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool ScreenshotWriter::WritePng(const std::string& path, int width, int height, const uint8_t* rgba,
                                std::string& error) {
  if (!CheckInput(path.c_str(), width, height, rgba, error)) return false;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    // A failure here is not reported by itself: without the folder the write below fails and sets
    // the error.
    std::filesystem::create_directories(parent, ec);
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
    error = "ScreenshotWriter: cannot write '" + path + "'";
    return false;
  }
  return true;
}

bool ScreenshotWriter::WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
  std::string error;
  if (WritePng(path, width, height, rgba, error)) return true;
  Log::Error(error);
  return false;
}

bool ScreenshotWriter::CheckPixels(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                                   std::string& error) {
  // Negative sides count as 0, since cast to size_t they would become huge. Such a size needs 0
  // bytes and passes here, then CheckInput turns it down. A 10x10 picture needs 400 bytes.
  if (rgba.size() < size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4) {
    error = "ScreenshotWriter: " + path + ": " + std::to_string(rgba.size()) + " bytes are too few for " +
            std::to_string(width) + "x" + std::to_string(height) + " RGBA";
    return false;
  }
  return CheckInput(path.c_str(), width, height, rgba.data(), error);
}

bool ScreenshotWriter::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::string error;
  if (!CheckPixels(path, width, height, rgba, error)) {
    Log::Error(error);
    return false;
  }
  return WritePng(path, width, height, rgba.data());
}

std::vector<uint8_t> ScreenshotWriter::EncodePng(int width, int height, const uint8_t* rgba) {
  std::vector<uint8_t> out;
  if (!CheckInput("in memory", width, height, rgba)) return out;
  if (!stbi_write_png_to_func(AppendBytes, &out, width, height, 4, rgba, width * 4)) {
    Log::Error("ScreenshotWriter: PNG encoding failed");
    // Callers know a failure only by the empty vector, so nothing may be left in it.
    out.clear();
  }
  return out;
}

}  // namespace pt::desktop
