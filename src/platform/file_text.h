#pragma once
// Whole-file reads for the loaders in src/platform; not for game code.
#include <fstream>
#include <sstream>
#include <string>

namespace pt::detail {

// The file's bytes as they are (no newline translation); false when it cannot be opened.
inline bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace pt::detail
