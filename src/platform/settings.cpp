/*
 * Keeps one process-wide map of text settings, filled from JSON files on first use. Each public
 * call takes the same mutex before touching the map, and all but Clear make sure the files have
 * been read. Later reads overwrite earlier keys, which is how the user's file wins over the
 * shipped one.
 */
#include "platform/settings.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/data.h"
#include "platform/file_text.h"
#include "platform/log.h"

namespace pt {
namespace {

struct SettingsState {
  std::mutex mutex;
  bool loaded = false;
  std::map<std::string, std::string, std::less<>> values;
};

SettingsState& S() {
  static SettingsState s;
  return s;
}

// A variable that is set but empty counts as unset. With neither usable the result is empty and no
// user file is read.
std::string UserFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/pastel-town/settings.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/pastel-town/settings.json";
  return {};
}

void ReadInto(const std::string& path, std::map<std::string, std::string, std::less<>>& out) {
  std::string text;
  if (!detail::ReadText(path, text)) return;  // an absent file is no error
  // The last two arguments turn exceptions off and allow comments, so bad JSON comes back as a
  // discarded value.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error(path + ": settings are not a JSON object; the file is ignored");
    return;
  }
  for (const auto& [key, value] : j.items()) {
    if (!value.is_string()) {
      Log::Error(path + ": setting '" + key + "' is not a text; left out");
      continue;
    }
    out[key] = value.get<std::string>();
  }
}

// The caller must hold the mutex, which is not recursive. The flag goes up before reading, so
// absent files are not looked for again on every Get.
void EnsureLoaded() {
  if (S().loaded) return;
  S().loaded = true;
  ReadInto(Resources::ResolvePath("settings.json"), S().values);
  const std::string user = UserFile();
  if (!user.empty()) ReadInto(user, S().values);
}

}  // namespace

bool Settings::Has(std::string_view key) {
  std::lock_guard lock(S().mutex);
  EnsureLoaded();
  return S().values.find(key) != S().values.end();
}

std::string Settings::Get(std::string_view key) {
  std::lock_guard lock(S().mutex);
  EnsureLoaded();
  const auto it = S().values.find(key);
  return it == S().values.end() ? std::string() : it->second;
}

void Settings::Load() {
  std::lock_guard lock(S().mutex);
  S().loaded = false;
  S().values.clear();
  EnsureLoaded();
}

void Settings::LoadFile(const std::string& path) {
  std::lock_guard lock(S().mutex);
  EnsureLoaded();
  ReadInto(path, S().values);
}

void Settings::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(S().mutex);
  // Loading first matters: otherwise the first Get would read the files over the value set here.
  EnsureLoaded();
  S().values[std::string(key)] = std::string(value);
}

void Settings::Clear() {
  std::lock_guard lock(S().mutex);
  S().values.clear();
  S().loaded = false;
}

}  // namespace pt
