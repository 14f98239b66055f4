#pragma once
// The mechanism the four once-per-cooldown activities share (the coin bonus, the spin, the fashion
// show, the style challenge): the moment of the last use is kept in the save as a local tick
// count, a label counts down while the cooldown runs, and the activity's button comes alive when
// it is over. Members say which keys they use, what their ready and waiting looks are and which
// reminder they schedule.
//
// Game rule: the countdown runs on the local clock while the game is closed. A clock set back
// before the stored moment wraps the difference, which saturates: the activity is ready at once.
#include <cstdint>
#include <string>

#include "platform/scene.h"

namespace pt {

class Text;

class CooldownTimer : public Component {
 public:
  uint64_t lasttime = 0;   // tick count of the last reset, as read back from the save
  uint64_t timesaved = 0;  // tick count written by the last reset
  Text* dailyTime = nullptr;
  float time = 10800;      // cooldown length in seconds

  void Start() override;
  void Update() override;
  void ResetTime();

  bool ready() const { return ready_; }

  // Whole seconds from `from` to `now` as the save's arithmetic has them: unsigned difference,
  // then through a 32-bit count that saturates.
  static float ElapsedSeconds(uint64_t from, uint64_t now);
  // HH:MM:SS of the seconds left, each part two digits at least; hours modulo 60; a count past
  // its end reads "00:00:00".
  static std::string CountdownText(float left);

 protected:
  virtual const char* flagKey() const = 0;
  virtual const char* timeKey() const = 0;
  virtual void Opening() {}    // before the first-run check
  virtual void OnFirstRun() {}
  virtual void OnReset() {}
  virtual bool ForcedReady() const { return false; }
  virtual void ApplyLook(bool ready) = 0;

 private:
  void WriteNow();
  void ReadBack();
  bool ready_ = false;
};

}  // namespace pt
