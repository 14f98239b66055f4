#include "platform/audio.h"

#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

AudioSource::Hooks& H() {
  static AudioSource::Hooks hooks;
  return hooks;
}

float g_groupVolume[2] = {1, 1};  // sound, music

float Clamp01(float v) {
  if (!(v > 0)) return 0;  // NaN reads as silence
  return v > 1 ? 1 : v;
}

}  // namespace

void AudioSource::SetGroupVolume(bool music, float volume) { g_groupVolume[music ? 1 : 0] = Clamp01(volume); }
float AudioSource::groupVolume(bool music) { return g_groupVolume[music ? 1 : 0]; }
float AudioSource::effectiveVolume() const { return clampedVolume() * groupVolume(music); }

void AudioSource::SetHooks(const Hooks& hooks) { H() = hooks; }

AudioSource::~AudioSource() {
  // Sources in templates and unloaded scenes may die without OnDisable; the channel must not
  // outlive its source.
  if (playing_ && H().stop) H().stop(*this);
}

void AudioSource::Play() {
  if (!clip) {
    Log::Trace("AudioSource '" + gameObject().name() + "': no clip to play");
    return;
  }
  if (playing_ && H().stop) H().stop(*this);
  playing_ = true;
  startedAt_ = Time::unscaledTime();
  if (H().play) H().play(*this);
}

void AudioSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  if (H().stop) H().stop(*this);
}

float AudioSource::time() const {
  if (!playing_) return 0;
  const float t = Time::unscaledTime() - startedAt_;
  const float length = clip ? clip->length() : 0;
  return loop && length > 0 ? std::fmod(t, length) : t;
}

float AudioSource::clampedVolume() const { return Clamp01(volume); }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  // A clip of unknown length (not a WAV) plays until stopped or until the backend says it ended.
  if (!playing_ || loop || !clip || clip->length() <= 0) return;
  if (Time::unscaledTime() - startedAt_ >= clip->length()) {
    playing_ = false;
    if (H().stop) H().stop(*this);
  }
}

void AudioSource::OnDisable() { Stop(); }

PT_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("loop", &AudioSource::loop);
  t.field("volume", &AudioSource::volume);
  t.field("music", &AudioSource::music);
  t.op("Play", &AudioSource::Play);
  t.op("Stop", &AudioSource::Stop);
}

}  // namespace pt
