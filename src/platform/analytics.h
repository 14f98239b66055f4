#pragma once
// The analytics service: level-start, level-complete and level-fail events, each with a level
// name and index. This is a children's game, so nothing is ever sent anywhere: on the desktop
// each event is one line appended to a local file in the data folder, and in tests and scripts
// the events are only recorded. Every event also writes a trace line,
// "analytics: level-complete Race_Level 2", which scripts check with `expect log`.
#include <string>
#include <string_view>
#include <vector>

namespace pt {

class Analytics {
 public:
  enum class Kind { LevelStart, LevelComplete, LevelFail };
  struct Event {
    Kind kind;
    std::string name;
    int index;
  };

  static void LevelStart(std::string_view name, int index);
  static void LevelComplete(std::string_view name, int index);
  static void LevelFail(std::string_view name, int index);

  // Desktop: append one tab-separated line per event ("level-fail\tMathQUIZ\t3") to `file`.
  // A file that cannot be opened costs an error line once; events are still recorded.
  static void UseLocalFile(std::string file);
  // Tests and scripts: record only (the start-up behaviour).
  static void SetScripted();
  static const std::vector<Event>& recorded();
  static void ClearRecorded();
  static const char* KindName(Kind kind);  // "level-start", "level-complete", "level-fail"
};

}  // namespace pt
