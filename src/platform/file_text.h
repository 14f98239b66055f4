#pragma once
// Whole-file reads for the loaders in src/platform; not for game code.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace pt::detail {

// Content files (scenes, templates, graphs, materials, the scene list) are a few hundred
// kilobytes at most; anything past this is a mistake or an attack, not content.
inline constexpr std::uintmax_t kMaxTextFileBytes = 16u << 20;

// The file's bytes as they are (no newline translation). False when it is not a regular file
// (a folder, a device such as /dev/zero, a pipe), is larger than `maxBytes`, or cannot be
// opened; `why`, when given, says which.
inline bool ReadText(const std::string& path, std::string& out, std::string* why = nullptr,
                     std::uintmax_t maxBytes = kMaxTextFileBytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    if (why) *why = "no such file";
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    if (why) *why = "not a regular file";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > maxBytes) {
    if (why)
      *why = ec ? "cannot tell its size" : "larger than the limit of " + std::to_string(maxBytes >> 20) + " MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot open it";
    return false;
  }
  // Read no more than the limit even if the file grows meanwhile.
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  out.resize(static_cast<size_t>(in.gcount()));
  if (in.peek() != std::char_traits<char>::eof()) {
    if (why) *why = "it grew while being read";
    return false;
  }
  return true;
}

}  // namespace pt::detail
