#pragma once
// Sound sources: a clip played once or looped at a volume. The state (playing or not, for how
// long) is kept here on game frames, so headless runs and scripts see the same isPlaying() a
// window would; the desktop backend installs hooks and makes the actual sound with SDL_mixer.
#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class AudioSource : public Component {
 public:
  const AudioClip* clip = nullptr;
  bool playOnAwake = true;  // plays whenever the source is enabled on a shown object
  bool loop = false;
  float volume = 1;         // 0..1; values outside are clamped when played
  bool music = false;       // follows the music volume; every other source follows the sound volume

  ~AudioSource() override;

  // From the start, replacing whatever it was playing. Without a clip: a trace line, nothing.
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  // Seconds into the clip (wrapped for loops); 0 when stopped.
  float time() const;
  float clampedVolume() const;
  // What the speaker gets: the clamped volume times its group's (0 while the group is muted).
  float effectiveVolume() const;

  // The player's music and sound volumes (0..1, clamped), applied to playing sources at once
  // and to every later one. They outlive scenes; an app restart keeps them until set again.
  static void SetGroupVolume(bool music, float volume);
  static float groupVolume(bool music);

  // --- Backend side. ---
  struct Hooks {
    void (*play)(AudioSource& source) = nullptr;  // start the clip (from the start)
    void (*stop)(AudioSource& source) = nullptr;  // silence it; also called for sources dying
  };
  static void SetHooks(const Hooks& hooks);  // empty hooks: state only, no sound
  // The backend's channel ran out before the clip's known length did (or the length is unknown).
  void MarkFinished() { playing_ = false; }

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  bool playing_ = false;
  float startedAt_ = 0;  // unscaled game time of Play(): sound does not follow slow motion
};

}  // namespace pt
