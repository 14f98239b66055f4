#pragma once
// One question of the parental gate: a task an adult answers at once and a young child cannot
// answer by chance. Every number is written out in words, so a child who only matches digit
// shapes against the keypad gets no help from the picture. Answers are two to three digits
// typed on the gate's keypad, so a random press lands at most one time in eighty.
#include <string>
#include <string_view>

namespace pt {

class GateTask {
 public:
  enum class Kind { Sequence, Multiply, Add };

  Kind kind = Kind::Sequence;
  std::string question;  // what the panel shows
  std::string answer;    // the digits to type

  // A task from the game's random source whose question differs from `previous`.
  static GateTask Make(std::string_view previous);
  static GateTask Make(Kind kind);  // one of a given kind, same random source

  // "seven", "twenty-three": 0..99, for the written-out questions.
  static std::string NumberWord(int n);
};

}  // namespace pt
