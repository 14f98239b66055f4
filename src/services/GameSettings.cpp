/*
 * Reads and writes the settings directly in the store and keeps no copy in memory. The volume and
 * mute setters write their key and then call Apply, which sets both audio groups from the stored
 * values. ResetProgress carries the settings across a full erase.
 */
#include "services/GameSettings.h"

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace pt {
namespace {

// The bool exists only so that its initialiser runs and registers Apply for the opening of the
// store.
const bool g_applyRegistered = [] {
  Runtime::OnStoreOpened(&GameSettings::Apply);
  return true;
}();

std::string_view VolumeKey(bool music) { return music ? GameSettings::kMusicVolume : GameSettings::kSoundVolume; }
std::string_view MuteKey(bool music) { return music ? GameSettings::kMusicMute : GameSettings::kSoundMute; }

}  // namespace

int GameSettings::volume(bool music) {
  const std::string_view key = VolumeKey(music);
  if (!Store::HasKey(key)) return kDefaultVolume;
  const int v = Store::GetInt(key);
  if (v >= 0 && v <= 100) return v;
  const int clamped = v < 0 ? 0 : 100;
  Log::Trace("GameSettings: stored " + std::string(key) + " " + std::to_string(v) + " is outside 0..100; using " +
             std::to_string(clamped));
  return clamped;
}

bool GameSettings::muted(bool music) { return Store::GetInt(MuteKey(music)) != 0; }
bool GameSettings::readAloud() { return Store::GetInt(kReadAloud) != 0; }

void GameSettings::SetVolume(bool music, int percent) {
  Store::SetInt(VolumeKey(music), percent < 0 ? 0 : percent > 100 ? 100 : percent);
  Apply();
}

void GameSettings::SetMuted(bool music, bool on) {
  Store::SetInt(MuteKey(music), on ? 1 : 0);
  Apply();
}

void GameSettings::SetReadAloud(bool on) { Store::SetInt(kReadAloud, on ? 1 : 0); }

void GameSettings::Apply() {
  // Muting leaves the stored volume alone, so unmuting restores it: 80 gives 0.8, muted gives 0,
  // unmuted gives 0.8 again.
  for (bool music : {false, true})
    AudioSource::SetGroupVolume(music, muted(music) ? 0.0f : float(volume(music)) / 100.0f);
}

void GameSettings::ResetProgress() {
  // A new setting must be listed here too, or a reset erases it.
  const std::string_view keys[] = {kMusicVolume, kSoundVolume, kMusicMute, kSoundMute, kReadAloud};
  struct Kept {
    std::string_view key;
    int value;
  };
  std::vector<Kept> kept;
  // Read before DeleteAll, and only where the key exists: an absent volume stays absent and goes
  // on reading its default.
  for (std::string_view k : keys)
    if (Store::HasKey(k)) kept.push_back({k, Store::GetInt(k)});
  Store::DeleteAll();
  for (const Kept& k : kept) Store::SetInt(k.key, k.value);
  Store::Save();
  Log::Trace("GameSettings: progress reset");
}

}  // namespace pt
