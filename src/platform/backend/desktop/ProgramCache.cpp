#include "platform/backend/desktop/ProgramCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/backend/desktop/Gl.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pt::desktop {
namespace {

std::string g_folder;

// What a kept file starts with; the driver's blob follows.
constexpr char kMagic[8] = {'P', 'T', 'P', 'R', 'O', 'G', '1', '\n'};
struct Header {
  char magic[8];
  uint32_t format;    // the driver's binary format
  uint32_t size;      // of the blob, in bytes
  uint64_t checksum;  // of the blob
};
// A program's blob is a few kilobytes; anything near this is not one of ours.
constexpr uint64_t kMaxBlob = 16u << 20;

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 14695981039346656037ull) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

uint64_t FnvText(const char* text, uint64_t hash) {
  if (!text) text = "";
  return Fnv1a(text, std::strlen(text) + 1, hash);  // the terminator keeps "ab"+"c" from "a"+"bc"
}

bool BinariesSupported() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

std::string PathOf(const std::string& key) { return (std::filesystem::path(g_folder) / (key + ".bin")).string(); }

}  // namespace

void ProgramCache::SetFolder(std::string folder) { g_folder = std::move(folder); }

const std::string& ProgramCache::folder() { return g_folder; }

std::string ProgramCache::DefaultFolder() {
  // Relative XDG paths are invalid by the XDG rules and are ignored (as for the save).
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return (std::filesystem::path(xdg) / "pastel-town").string();
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return (std::filesystem::path(home) / ".cache" / "pastel-town").string();
  return "";
}

std::string ProgramCache::Key(const char* vertexSource, const char* fragmentSource) {
  uint64_t hash = 14695981039346656037ull;
  for (GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION})
    hash = FnvText(reinterpret_cast<const char*>(glGetString(what)), hash);
  hash = FnvText(vertexSource, hash);
  hash = FnvText(fragmentSource, hash);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

uint32_t ProgramCache::Load(const std::string& key, const char* name) {
  if (g_folder.empty() || !BinariesSupported()) return 0;
  const std::string path = PathOf(key);
  if (!Files::Exists(path)) return 0;  // not kept yet
  std::vector<uint8_t> bytes;
  const bool read = Files::ReadAll(path, bytes, sizeof(Header) + kMaxBlob);
  Header header{};
  if (bytes.size() >= sizeof header) std::memcpy(&header, bytes.data(), sizeof header);
  const bool whole = read && bytes.size() >= sizeof header && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
                     header.size > 0 && header.size <= kMaxBlob && bytes.size() == sizeof header + header.size &&
                     Fnv1a(bytes.data() + sizeof header, header.size) == header.checksum;
  if (!whole) {
    Log::Error(std::string("ProgramCache: the kept program '") + name + "' (" + path +
               ") is damaged; it is built from source again");
    return 0;
  }
  const GLuint program = glCreateProgram();
  glProgramBinary(program, header.format, bytes.data() + sizeof header, GLsizei(header.size));
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    // As after a driver update: its binaries say which build made them (and, for llvmpipe, on
    // which set of processors).
    Log::Trace(std::string("ProgramCache: the driver does not take the kept program '") + name +
               "'; it is built from source again");
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void ProgramCache::Store(const std::string& key, const char* name, uint32_t program) {
  if (g_folder.empty() || !program || !BinariesSupported()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || uint64_t(length) > kMaxBlob) return;
  std::vector<char> bytes(sizeof(Header) + size_t(length));
  GLsizei got = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &got, &format, bytes.data() + sizeof(Header));
  if (got <= 0) return;
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.format = format;
  header.size = uint32_t(got);
  header.checksum = Fnv1a(bytes.data() + sizeof header, size_t(got));
  std::memcpy(bytes.data(), &header, sizeof header);
  bytes.resize(sizeof header + size_t(got));

  // Another copy of the game starting meanwhile reads the old file or the new one.
  std::error_code ec;
  std::filesystem::create_directories(g_folder, ec);
  if (!Files::WriteWhole(PathOf(key), bytes.data(), bytes.size()))
    Log::Trace(std::string("ProgramCache: the program '") + name + "' is not kept in " + g_folder);
}

}  // namespace pt::desktop
