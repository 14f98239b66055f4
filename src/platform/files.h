#pragma once
// Files on the device: list a folder, test, read and write a file, the special folders, and the
// shared-storage permissions (the desktop has no permission prompt: a request reports granted).
//
// Tests point the special folders at folders of their own with SetSpecialFolder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pt {

class Files {
 public:
  enum class Folder {
    Pictures,      // the shared pictures folder: XDG_PICTURES_DIR, else ~/Pictures
    MediaStorage,  // the first available media storage: the pictures folder on the desktop
    AppData,       // the app's own data folder: where the save lives
  };
  static std::string Special(Folder folder);

  // Full paths of the regular files in `folder` (not below it), in the order the file system
  // lists them; empty, with a trace line, when the folder cannot be read.
  static std::vector<std::string> ListFolder(std::string_view folder);
  static bool Exists(std::string_view path);  // a regular file
  // The whole file; false when it is missing, not a regular file or larger than `maxBytes`.
  static bool ReadAll(std::string_view path, std::vector<uint8_t>& out, size_t maxBytes = 64u << 20);
  // Writes `size` bytes under a name of its own beside `path`, then renames that over `path`: a
  // reader (a gallery, another copy of the game) sees the old file or the new one, never half of
  // one. False, with nothing left behind, when either step fails.
  static bool WriteWhole(std::string_view path, const void* data, size_t size);

  static constexpr std::string_view kReadStorage = "android.permission.READ_EXTERNAL_STORAGE";
  static constexpr std::string_view kWriteStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
  // Fire and forget; true when granted (always on the desktop).
  static bool RequestPermission(std::string_view permission);

  // --- Test side. ---
  static void SetSpecialFolder(Folder folder, std::string path);  // empty: back to the real one
  static void Reset();
};

}  // namespace pt
