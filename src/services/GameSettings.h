#pragma once
// The player's settings, kept in the save beside the progress: music and sound volume (whole
// percent) with their mutes, and read-aloud. They are applied to the audio when the save is
// opened (the app's start and every restart) and at once when changed.
#include <string_view>

namespace pt {

class GameSettings {
 public:
  static constexpr std::string_view kMusicVolume = "musicVolume";
  static constexpr std::string_view kSoundVolume = "soundVolume";
  static constexpr std::string_view kMusicMute = "musicMute";
  static constexpr std::string_view kSoundMute = "soundMute";
  static constexpr std::string_view kReadAloud = "readAloud";
  static constexpr int kDefaultVolume = 80;

  // 0..100; an absent key reads the default, a stored value out of range reads clamped with a
  // trace line.
  static int volume(bool music);
  static bool muted(bool music);
  static bool readAloud();

  static void SetVolume(bool music, int percent);  // clamped to 0..100
  static void SetMuted(bool music, bool muted);
  static void SetReadAloud(bool on);

  static void Apply();  // the stored values to the audio groups
  // Erases every saved key but these settings: a fresh start keeps the grown-up's choices.
  static void ResetProgress();
};

}  // namespace pt
