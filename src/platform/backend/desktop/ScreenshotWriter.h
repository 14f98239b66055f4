#pragma once
// PNG files from RGBA pixels (top-down rows, 4 bytes each), for screenshots and photo captures.
#include <cstdint>
#include <string>
#include <vector>

namespace pt::desktop {

class ScreenshotWriter {
 public:
  // False with an error line when the size is empty, the pixels are missing or the file cannot
  // be written. Missing parent folders are created.
  static bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);
  static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
  // The same without a log line: false with the reason in `error`. Safe on any thread.
  static bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string& error);
  // Whether `rgba` holds a whole picture of that size; else false with the reason in `error`.
  static bool CheckPixels(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                          std::string& error);
  // The same PNG bytes in memory (empty on failure), e.g. to hand to the photo gallery.
  static std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgba);
};

}  // namespace pt::desktop
