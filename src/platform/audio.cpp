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

}  // namespace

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

float AudioSource::clampedVolume() const {
  if (!(volume > 0)) return 0;  // NaN reads as silence
  return volume > 1 ? 1 : volume;
}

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
  t.op("Play", &AudioSource::Play);
  t.op("Stop", &AudioSource::Stop);
}

}  // namespace pt
