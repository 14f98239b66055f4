#pragma once
// Sound through SDL_mixer: AudioSource's hooks start and stop mixer channels; each frame the
// finished channels are handed back to their sources. Without a sound device the game runs
// silent: the sources keep their state as in headless runs.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"

typedef struct Mix_Chunk Mix_Chunk;

namespace pt::desktop {

class Audio {
 public:
  Audio() = default;
  ~Audio() { Shutdown(); }
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Hold then Open at once. False with a trace line when there is no sound device; the hooks are
  // then not installed.
  bool Init();
  // The hooks without the device: sources started now are remembered, and start when Open has
  // opened it. The device takes its sound server's libraries and connection, which the window's
  // first frame need not wait for.
  void Hold();
  // Opens the device (once; true when open) and starts the sources held since Hold that still
  // play. Without a device the hooks go and the held sources keep their state alone.
  bool Open();
  void Shutdown();
  bool ready() const { return open_; }

  // Once a frame: channels that ran out tell their sources; volumes follow the sources.
  void Update();
  // The app was paused or minimised: everything holds, then carries on.
  void SetPaused(bool paused);

  int playingChannels() const;
  static Audio* active() { return active_; }

 private:
  static void PlayHook(AudioSource& source);
  static void StopHook(AudioSource& source);
  bool OpenDevice();
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  void PlayVoice();  // the read-aloud worker's latest finished text
  void Release(int channel);

  Mix_Chunk* voice_ = nullptr;
  bool open_ = false;
  bool holding_ = false;
  bool subsystem_ = false;
  std::vector<AudioSource*> held_;  // started between Hold and Open, in that order
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // by file, for the app's life
  std::vector<AudioSource*> owners_;                    // per channel
  std::unordered_map<const AudioSource*, int> channels_;
  static Audio* active_;
};

}  // namespace pt::desktop
