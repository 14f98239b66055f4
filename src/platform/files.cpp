/*
 * Answers questions about folders and reads or replaces whole files, reporting failure by return
 * value. Special folders resolve in a fixed order: an override set by SetSpecialFolder wins, then
 * the environment and the user's desktop settings for pictures, or the save's location for app
 * data. The override map is the one piece of state kept here; the other calls go straight to the
 * file system each time, using error codes rather than exceptions for its checks.
 */
#include "platform/files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/file_text.h"
#include "platform/log.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace pt {
namespace {

std::map<Files::Folder, std::string>& Overrides() {
  static std::map<Files::Folder, std::string> o;
  return o;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "";
}

// XDG_PICTURES_DIR from the environment, else from user-dirs.dirs ("$HOME/Pictures" form).
std::string PicturesFolder() {
  // Taken as it stands, with no check that the folder exists; a variable that is set but empty
  // counts as unset.
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && *env) return env;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config && *config ? std::string(config) : Home() + "/.config") + "/user-dirs.dirs";
  std::string text;
  if (detail::ReadText(dirs, text)) {
    size_t at = text.find("XDG_PICTURES_DIR=\"");
    if (at != std::string::npos) {
      // 18 is the length of the searched text, from the X through the opening quote, so `at` lands
      // on the value's first character.
      at += 18;
      const size_t end = text.find('"', at);
      if (end != std::string::npos) {
        std::string value = text.substr(at, end - at);
        // With HOME=/home/ann, "$HOME/Pictures" drops its first five characters and becomes
        // "/home/ann/Pictures".
        if (value.starts_with("$HOME")) value = Home() + value.substr(5);
        // A relative value is ignored and the default below is used.
        if (!value.empty() && value.front() == '/') return value;
      }
    }
  }
  return Home().empty() ? "" : Home() + "/Pictures";
}

}  // namespace

std::string Files::Special(Folder folder) {
  if (auto it = Overrides().find(folder); it != Overrides().end()) return it->second;
  switch (folder) {
    case Folder::Pictures:
    case Folder::MediaStorage: return PicturesFolder();
    case Folder::AppData: {
      std::string save = Store::Path();
      // No save path set yet: the default one still tells which folder holds the save.
      if (save.empty()) save = Store::DefaultPath();
      return fs::path(save).parent_path().string();
    }
  }
  return {};
}

std::vector<std::string> Files::ListFolder(std::string_view folder) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), ec), end;
  if (ec) {
    Log::Trace("Files: cannot list '" + std::string(folder) + "'");
    return out;
  }
  // increment(ec) reports a read error through ec, where ++ would throw; the files found so far
  // are still returned.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    // Links are not followed: a photo folder never leads a reader somewhere else.
    if (it->is_regular_file(typeError) && !it->is_symlink(typeError)) out.push_back(it->path().string());
  }
  return out;
}

bool Files::Exists(std::string_view path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

bool Files::ReadAll(std::string_view path, std::vector<uint8_t>& out, size_t maxBytes) {
  // Cleared first, so `out` is empty after every false return.
  out.clear();
  std::error_code ec;
  const fs::path p(path);
  if (!fs::is_regular_file(p, ec)) return false;
  const auto size = fs::file_size(p, ec);
  // The size is checked before the buffer grows, so an oversized file costs no memory.
  if (ec || size > maxBytes) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // Fewer bytes than measured means the file shrank meanwhile; part of a file is not handed out.
  if (static_cast<size_t>(in.gcount()) != out.size()) {
    out.clear();
    return false;
  }
  return true;
}

bool Files::WriteWhole(std::string_view path, const void* data, size_t size) {
  const std::string target(path);
  // Process 812 writing save.dat uses save.dat.part812, so two processes never share a part file.
  // Staying in the same folder keeps the rename within one file system.
  const std::string part = target + ".part" + std::to_string(getpid());
  bool written = false;
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    written = out && out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)) && out.flush();
  }
  std::error_code ec;
  if (written) {
    fs::rename(part, target, ec);
    written = !ec;
  }
  // Covers a failed write and a failed rename alike.
  if (!written) fs::remove(part, ec);
  return written;
}

bool Files::RequestPermission(std::string_view permission) {
  Log::Trace("Files: permission " + std::string(permission) + " granted");
  return true;
}

void Files::SetSpecialFolder(Folder folder, std::string path) {
  if (path.empty())
    Overrides().erase(folder);
  else
    Overrides()[folder] = std::move(path);
}

void Files::Reset() { Overrides().clear(); }

}  // namespace pt
