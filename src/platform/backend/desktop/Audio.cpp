/*
 * Plays game sounds and the read-aloud voice on SDL_mixer channels. Play and stop calls from
 * sources arrive at two static hooks, which act on the active instance. Until the device is open
 * they only edit a held list, which opening then replays. After that owners_ (channel to source)
 * and channels_ (source to channel) mirror each other and must change together. A per-frame update
 * hands finished channels back and refreshes volumes.
 */
#include "platform/backend/desktop/Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/speech.h"

namespace pt::desktop {

// The hooks are plain function pointers with no user data, so this is how they find their
// instance.
Audio* Audio::active_ = nullptr;

namespace {
constexpr int kChannels = 32;
// Must be 0: Mix_ReserveChannels sets aside the lowest-numbered channels.
constexpr int kVoiceChannel = 0;
// Rounds rather than truncates: 0.7 * 128 = 89.6 gives 90.
int MixVolume(const AudioSource& s) { return int(std::lround(s.effectiveVolume() * MIX_MAX_VOLUME)); }
}  // namespace

bool Audio::Init() {
  Hold();
  return Open();
}

void Audio::Hold() {
  Shutdown();
  holding_ = true;
  active_ = this;
  AudioSource::SetHooks({&Audio::PlayHook, &Audio::StopHook});
}

bool Audio::Open() {
  if (open_) return true;
  const bool opened = OpenDevice();
  std::vector<AudioSource*> held;
  // Emptied on both outcomes, so a failed open leaves no source pointers behind.
  held.swap(held_);
  holding_ = false;
  if (!opened) {
    // No sound: the sources keep their state alone, as in headless runs.
    if (active_ == this) {
      AudioSource::SetHooks({});
      active_ = nullptr;
    }
    return false;
  }
  active_ = this;
  AudioSource::SetHooks({&Audio::PlayHook, &Audio::StopHook});
  Speech::UseVoice();
  // What started while the device was opening starts now, from the start of its clip.
  for (AudioSource* source : held)
    if (source->isPlaying()) PlayHook(*source);
  return true;
}

bool Audio::OpenDevice() {
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Trace(std::string("Audio: no sound device (") + SDL_GetError() + "); playing silent");
      return false;
    }
    subsystem_ = true;
  }
  // A buffer of 1024 frames at 44100 Hz is about 23 ms of sound.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // The subsystem stays up until Shutdown: quitting it waits ~0.1 s, which the start cannot spare.
    Log::Trace(std::string("Audio: the mixer does not open (") + Mix_GetError() + "); playing silent");
    return false;
  }
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(1);  // channel 0 is the read-aloud voice's alone
  owners_.assign(kChannels, nullptr);
  open_ = true;
  return true;
}

// Each stage has its own flag, so a second call, or one after a half-failed open (subsystem up,
// mixer not), undoes only what was done. Channels halt before their chunks are freed, and chunks
// go before the mixer closes.
void Audio::Shutdown() {
  if (active_ == this) {
    AudioSource::SetHooks({});
    active_ = nullptr;
  }
  if (open_) {
    Speech::Shutdown();
    Mix_HaltChannel(-1);
    if (voice_) Mix_FreeChunk(voice_);
    voice_ = nullptr;
    for (auto& [file, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
  chunks_.clear();
  channels_.clear();
  owners_.clear();
  held_.clear();
  holding_ = false;
  open_ = false;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

// The returned chunk stays owned by chunks_; callers must not free it.
Mix_Chunk* Audio::ChunkFor(const AudioClip& clip) {
  auto it = chunks_.find(clip.file());
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(clip.file().c_str());
  if (!chunk) Log::Error("Audio: sound '" + clip.path() + "' does not decode: " + Mix_GetError());
  chunks_[clip.file()] = chunk;  // a failure is remembered so the error shows once
  return chunk;
}

// Clears both directions of the mapping, but neither halts the channel nor tells the source.
void Audio::Release(int channel) {
  if (channel < 0 || channel >= int(owners_.size())) return;
  if (AudioSource* owner = owners_[size_t(channel)]) channels_.erase(owner);
  owners_[size_t(channel)] = nullptr;
}

void Audio::PlayHook(AudioSource& source) {
  Audio* a = active_;
  if (!a || !source.clip) return;
  // Keeps a source to one channel; while holding, it also removes the earlier entry, so a
  // restarted source is queued once, at the end.
  StopHook(source);
  if (!a->open_) {
    if (a->holding_) a->held_.push_back(&source);
    return;
  }
  Mix_Chunk* chunk = a->ChunkFor(*source.clip);
  if (!chunk) {
    // Play() sets its playing flag before calling the hook, so this clears it for good.
    source.MarkFinished();
    return;
  }
  // Picks a free channel from 1 to 31, or returns -1 when all are busy.
  const int channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
  if (channel < 0 || channel >= int(a->owners_.size())) {
    Log::Trace(std::string("Audio: no free channel for '") + source.clip->path() + "'");
    return;
  }
  // The mixer hands out a channel that finished since the last Update; its old source is done.
  if (AudioSource* previous = a->owners_[size_t(channel)]) {
    a->channels_.erase(previous);
    previous->MarkFinished();
  }
  // A channel keeps the volume of its previous clip until told otherwise.
  Mix_Volume(channel, MixVolume(source));
  a->owners_[size_t(channel)] = &source;
  a->channels_[&source] = channel;
}

// Also runs from a source's destructor, so no pointer to it may remain here. A source without a
// channel is ignored.
void Audio::StopHook(AudioSource& source) {
  Audio* a = active_;
  if (!a) return;
  if (!a->open_) {
    a->held_.erase(std::remove(a->held_.begin(), a->held_.end(), &source), a->held_.end());
    return;
  }
  auto it = a->channels_.find(&source);
  if (it == a->channels_.end()) return;
  const int channel = it->second;
  Mix_HaltChannel(channel);
  a->Release(channel);
}

void Audio::Update() {
  if (!open_) return;
  PlayVoice();
  for (int c = 0; c < int(owners_.size()); ++c) {
    AudioSource* owner = owners_[size_t(c)];
    if (!owner) continue;
    // Paused channels still count as playing, so a pause finishes no source.
    if (!Mix_Playing(c)) {
      Release(c);
      owner->MarkFinished();
    } else {
      Mix_Volume(c, MixVolume(*owner));
    }
  }
}

void Audio::PlayVoice() {
  // Handled before the new sound is taken, so a pending stop cannot silence it.
  if (Speech::TakeStopRequest()) Mix_HaltChannel(kVoiceChannel);
  std::vector<int16_t> samples;
  int rate = 0;
  if (!Speech::TakeSound(samples, rate)) return;
  Mix_HaltChannel(kVoiceChannel);
  if (voice_) Mix_FreeChunk(voice_);
  voice_ = nullptr;
  // Wrapped as a WAV in memory so the mixer converts the voice's rate and channels itself.
  const uint32_t bytes = uint32_t(samples.size() * sizeof(int16_t));
  // The 44 header bytes are 12 for RIFF, 24 for the format and 8 for the data heading.
  std::vector<uint8_t> wav(44 + bytes);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) wav[at + size_t(i)] = uint8_t(v >> (8 * i)); };
  auto put16 = [&](size_t at, uint16_t v) { wav[at] = uint8_t(v); wav[at + 1] = uint8_t(v >> 8); };
  std::memcpy(wav.data(), "RIFF", 4);
  // Counts what follows the first 8 bytes: 1000 samples are 2000 bytes, so 2036 here and 2000 at
  // offset 40.
  put32(4, 36 + bytes);
  std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 1);  // mono
  put32(24, uint32_t(rate));
  // Bytes per second: one channel of two-byte samples.
  put32(28, uint32_t(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(wav.data() + 36, "data", 4);
  put32(40, bytes);
  for (size_t i = 0; i < samples.size(); ++i) put16(44 + 2 * i, uint16_t(samples[i]));
  // The final 1 closes the stream; the mixer converts into its own buffer, so wav may go
  // afterwards.
  voice_ = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
  if (!voice_) {
    Log::Trace(std::string("Audio: the read-aloud voice does not play (") + Mix_GetError() + ")");
    return;
  }
  // The voice has no owner for Update to follow, so its volume is fixed when it starts.
  Mix_Volume(kVoiceChannel, int(std::lround(AudioSource::groupVolume(false) * MIX_MAX_VOLUME)));
  Mix_PlayChannel(kVoiceChannel, voice_, 0);
}

// Does nothing before the device opens, so DesktopApp::Step pauses again after a late Open.
void Audio::SetPaused(bool paused) {
  if (!open_) return;
  if (paused) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

int Audio::playingChannels() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace pt::desktop
