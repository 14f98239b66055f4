#pragma once
// Reading a text aloud, for children who cannot read yet. Say never waits: on the desktop a
// worker turns the text into speech with espeak-ng (a friendly voice at an unhurried pace) and
// the audio backend plays the result on its next frame; headless, the texts are only recorded,
// so scripts can check what would have been spoken. A new text cuts off the one before.
//
// Internals: the worker owns espeak-ng entirely; the main loop only hands it texts and takes
// finished sound back, both through one small locked slot.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pt {

class Speech {
 public:
  static void Say(std::string_view text);  // empty or blank texts are not spoken
  static void Stop();
  // Every text asked for since the start or the last Reset, in order.
  static const std::vector<std::string>& spoken();
  static void Reset();

  // --- Backend side. ---
  // Starts the espeak-ng worker; without it texts are only recorded.
  static void UseVoice();
  static void Shutdown();  // stops and joins the worker
  // Mono 16-bit samples of the latest finished text, once each; false when there is none.
  static bool TakeSound(std::vector<int16_t>& samples, int& sampleRate);
  // The backend should silence what it is playing (Stop, or a newer text is on its way).
  static bool TakeStopRequest();
};

}  // namespace pt
