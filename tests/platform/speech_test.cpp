// Read-aloud off the main loop: texts are recorded in order, blank ones are skipped, and with the
// voice on a worker turns the latest text into sound that the audio backend takes once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/speech.h"

namespace pt {
namespace {

TEST(SpeechTest, TextsAreRecordedInOrderAndBlankOnesAreNot) {
  Speech::Reset();
  Speech::Say("Hello, Mia!");
  Speech::Say("  \n");
  Speech::Say("");
  Speech::Say("3 + 4 = ?");
  ASSERT_EQ(Speech::spoken().size(), 2u);
  EXPECT_EQ(Speech::spoken()[0], "Hello, Mia!");
  EXPECT_EQ(Speech::spoken()[1], "3 + 4 = ?");
  std::vector<int16_t> samples;
  int rate = 0;
  EXPECT_FALSE(Speech::TakeSound(samples, rate)) << "without the voice nothing is synthesised";
  Speech::Reset();
  EXPECT_TRUE(Speech::spoken().empty());
}

TEST(SpeechTest, TheVoiceTurnsTheLatestTextIntoSoundOnce) {
  Speech::UseVoice();
  Speech::Say("Hello");
  EXPECT_TRUE(Speech::TakeStopRequest()) << "what played before is cut off";
  std::vector<int16_t> samples;
  int rate = 0;
  bool got = false;
  // A generous bound for a slow machine: this waits for the worker, it does not time it.
  for (int i = 0; i < 300 && !got; ++i) {
    got = Speech::TakeSound(samples, rate);
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(got) << "espeak-ng produced no sound";
  EXPECT_GT(rate, 8000);
  EXPECT_GT(samples.size(), size_t(rate) / 10) << "at least a tenth of a second of speech";
  EXPECT_FALSE(Speech::TakeSound(samples, rate)) << "taken once";
  Speech::Shutdown();
  Speech::Reset();
}

}  // namespace
}  // namespace pt
