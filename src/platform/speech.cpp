/*
 * Reads text aloud with espeak-ng on a worker thread. Say records the text and, once UseVoice has
 * been called, starts the worker and leaves the text in a slot; Work turns it into samples, which
 * TakeSound collects. Each slot holds one item, so a newer text replaces an older one instead of
 * queuing. Starting and joining the worker happen outside the lock, so the public calls belong on
 * one thread.
 */
#include "platform/speech.h"

#include <espeak-ng/speak_lib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/log.h"
#include "platform/shared_library.h"

namespace pt {
namespace {

struct SpeechState {
  std::vector<std::string> spoken;
  // Shared with the worker, under `lock`.
  std::mutex lock;
  std::condition_variable wake;
  std::thread worker;
  bool voiceWanted = false;
  bool running = false;
  bool quit = false;
  bool hasText = false;
  std::string text;
  uint64_t generation = 0;  // bumped by every Say and Stop, so stale results are dropped
  bool hasSound = false;
  // Raised by Say and Stop alike, since a new text also cuts off the old sound.
  bool stopRequest = false;
  std::vector<int16_t> sound;
  int rate = 22050;
};

SpeechState& S() {
  static SpeechState s;
  return s;
}

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

std::vector<int16_t>* g_collecting = nullptr;  // worker only

// espeak-ng delivers the sound in pieces and ends with a null `wav`. Returning 0 lets synthesis go
// on.
int Collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_collecting) g_collecting->insert(g_collecting->end(), wav, wav + count);
  return 0;
}

// espeak-ng and its sound libraries are opened by the worker on the first text, not linked: most
// sessions never read aloud, and linked they cost every start its loading and its memory.
struct Espeak {
  detail::SharedLibrary library;
  // decltype takes each signature from the header without calling the function, so nothing has to
  // be linked.
  decltype(&espeak_Initialize) Initialize = nullptr;
  decltype(&espeak_SetSynthCallback) SetSynthCallback = nullptr;
  decltype(&espeak_SetVoiceByProperties) SetVoiceByProperties = nullptr;
  decltype(&espeak_SetVoiceByName) SetVoiceByName = nullptr;
  decltype(&espeak_SetParameter) SetParameter = nullptr;
  decltype(&espeak_Synth) Synth = nullptr;
  decltype(&espeak_Terminate) Terminate = nullptr;

  bool tried = false, ready = false;
  std::string why;

  // Tries once per process: the outcome outlives the worker, so a later worker does not search for
  // a missing library again.
  bool Ready() {
    if (tried) return ready;
    tried = true;
    if (!library.Open({"libespeak-ng.so.1", "libespeak-ng.so"}, why)) return false;
    ready = library.Bind(Initialize, "espeak_Initialize") &&
                     library.Bind(SetSynthCallback, "espeak_SetSynthCallback") &&
                     library.Bind(SetVoiceByProperties, "espeak_SetVoiceByProperties") &&
                     library.Bind(SetVoiceByName, "espeak_SetVoiceByName") &&
                     library.Bind(SetParameter, "espeak_SetParameter") && library.Bind(Synth, "espeak_Synth") &&
                     library.Bind(Terminate, "espeak_Terminate");
    if (!ready) why = library.name() + " lacks a function the voice needs";
    return ready;
  }
};

Espeak& E() {
  static Espeak e;  // the worker's alone; one worker at a time
  return e;
}

void Work() {
  SpeechState& s = S();
  Espeak& e = E();
  const bool loaded = e.Ready();
  // In synchronous mode Synth returns only after its callbacks have run, so Work can collect into
  // a local vector. A rate of 0 or less covers both a missing library and a failed start.
  const int rate = loaded ? e.Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) : 0;
  if (rate <= 0) {
    Log::Trace(loaded ? "Speech: espeak-ng could not start; read-aloud stays silent"
                      : "Speech: no espeak-ng (" + e.why + "); read-aloud stays silent");
    std::unique_lock<std::mutex> l(s.lock);
    // Stays alive without a voice, so `running` remains true and Say does not start another thread
    // for each text. Shutdown ends the wait.
    s.wake.wait(l, [&] { return s.quit; });
    return;
  }
  e.SetSynthCallback(&Collect);
  espeak_VOICE voice{};
  voice.languages = "en";
  voice.gender = 2;  // a soft, higher voice suits the game's young players
  voice.age = 12;
  if (e.SetVoiceByProperties(&voice) != EE_OK) e.SetVoiceByName("en");
  e.SetParameter(espeakRATE, 145, 0);  // a little slower than the default 175
  e.SetParameter(espeakPITCH, 62, 0);
  e.SetParameter(espeakRANGE, 70, 0);
  for (;;) {
    std::string text;
    uint64_t generation;
    {
      std::unique_lock<std::mutex> l(s.lock);
      s.wake.wait(l, [&] { return s.quit || s.hasText; });
      // Tested before the text, so a text still waiting at shutdown is dropped.
      if (s.quit) break;
      text = std::move(s.text);
      s.hasText = false;
      // Copied under the same lock as the text, so the two belong together.
      generation = s.generation;
    }
    std::vector<int16_t> samples;
    g_collecting = &samples;
    // The size includes the closing zero. The lock is not held here, so Say and Stop need not wait
    // for synthesis.
    e.Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    g_collecting = nullptr;
    std::lock_guard<std::mutex> l(s.lock);
    // If text A carries generation 1 and Say brings B meanwhile, the count is 2 and A's samples
    // are dropped. `hasText` is then still set, so the next wait returns at once with B.
    if (generation != s.generation || samples.empty()) continue;  // a newer text or a Stop came
    s.sound = std::move(samples);
    s.rate = rate;
    s.hasSound = true;
  }
  e.Terminate();
}

}  // namespace

void Speech::Say(std::string_view text) {
  if (IsBlank(text)) return;
  SpeechState& s = S();
  // Recorded even when no voice is wanted; blank texts are not.
  s.spoken.emplace_back(text);
  if (!s.voiceWanted) return;
  if (!s.running) {
    // Started at the first text, not at start-up: most sessions never turn read-aloud on.
    s.quit = false;
    s.running = true;
    s.worker = std::thread(&Work);
  }
  std::lock_guard<std::mutex> l(s.lock);
  s.text = std::string(text);
  s.hasText = true;
  ++s.generation;
  s.hasSound = false;
  s.stopRequest = true;
  s.wake.notify_one();
}

// The worker needs no wake-up: a waiting text is withdrawn, and the new generation discards one
// already being synthesised.
void Speech::Stop() {
  SpeechState& s = S();
  if (!s.running) return;
  std::lock_guard<std::mutex> l(s.lock);
  s.hasText = false;
  ++s.generation;
  s.hasSound = false;
  s.stopRequest = true;
}

const std::vector<std::string>& Speech::spoken() { return S().spoken; }
void Speech::Reset() { S().spoken.clear(); }

void Speech::UseVoice() { S().voiceWanted = true; }

void Speech::Shutdown() {
  SpeechState& s = S();
  s.voiceWanted = false;
  if (!s.running) return;
  {
    std::lock_guard<std::mutex> l(s.lock);
    // Set under the lock so the worker cannot miss it between testing its condition and going to
    // sleep. The join then waits for any synthesis in progress.
    s.quit = true;
  }
  s.wake.notify_one();
  s.worker.join();
  s.running = false;
}

bool Speech::TakeSound(std::vector<int16_t>& samples, int& sampleRate) {
  SpeechState& s = S();
  if (!s.running) return false;
  std::lock_guard<std::mutex> l(s.lock);
  if (!s.hasSound) return false;
  // Hands the samples over without copying; whatever the caller's vector held is cleared next.
  samples.swap(s.sound);
  s.sound.clear();
  sampleRate = s.rate;
  s.hasSound = false;
  return true;
}

bool Speech::TakeStopRequest() {
  SpeechState& s = S();
  if (!s.running) return false;
  std::lock_guard<std::mutex> l(s.lock);
  const bool stop = s.stopRequest;
  // Read and cleared under one lock, so each request is reported once.
  s.stopRequest = false;
  return stop;
}

}  // namespace pt
