#pragma once
// The school's clock. A countdown kept in the saved state ("time", the local tick count when it
// started) decides when school begins: then the bell rings, the label over the school reads
// "time for school" and every street character walks to its desk. School lasts until the
// player stands up from the desk, which restarts the countdown.
//
// Game rule: the countdown runs while the game is closed. Coming back after it ran out, or with
// the clock set back before its start, starts school at once, bell included.
#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace pt {

class AudioSource;
class Text;

class SchoolManager : public Component {
 public:
  bool isSchool = false;
  AudioSource* audioSchool = nullptr;
  Text* schoolTime = nullptr;
  float schooltime = 60;  // seconds from a restart until school begins

  void Start() override;
  void Update() override;

  void GoToSchool();
  void LeaveSchool();
  void ResetSchoolTime();

  // The text for `secondsLeft`: hours, minutes and seconds of the rounded count, two digits each
  // at least, hours taken modulo 60 ("00:02:05").
  static std::string CountdownText(float secondsLeft);

 private:
  // Street characters, found by their registered type so the school needs no more of them than
  // their two operations.
  std::vector<Component*> aICharacter;
  uint64_t lasttime = 0;
  uint64_t timesaved = 0;
  void ReadStart();
};

}  // namespace pt
