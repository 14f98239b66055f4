#pragma once
// Settings that are addresses or service keys (store pages, the privacy page, the survey wall's
// key, the photo folder): read at start from content/settings.json, then from
// $XDG_CONFIG_HOME/pastel-town/settings.json (else ~/.config/pastel-town/settings.json), whose
// keys win. Values never reach the log, and they are never in source.
//
// A file is one JSON object of text values. A file that does not parse, or holds a value that is
// not text, is an error line naming the file and the key (never the value); its good keys still
// count, the bad ones are left out.
#include <string>
#include <string_view>

namespace pt {

class Settings {
 public:
  static bool Has(std::string_view key);
  static std::string Get(std::string_view key);  // empty when absent

  // --- App and test side. ---
  static void Load();                      // the two files above (Get loads on first use)
  static void LoadFile(const std::string& path);  // adds its keys over what is there
  static void Set(std::string_view key, std::string_view value);
  static void Clear();                     // nothing set, and nothing loaded on the next Get
};

}  // namespace pt
