/*
 * Builds a question in words and the digits that answer it from the same random numbers. One Make
 * builds a task of a given kind; the other draws kind and task until the question differs from the
 * previous one.
 */
#include "services/GateTask.h"

#include "platform/random.h"

namespace pt {

std::string GateTask::NumberWord(int n) {
  static const char* const kSmall[] = {"zero",    "one",     "two",       "three",    "four",
                                       "five",    "six",     "seven",     "eight",    "nine",
                                       "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                      "ninety"};
  if (n < 0 || n > 99) return std::to_string(n);
  if (n < 20) return kSmall[n];
  // 23 takes "twenty" from 23 / 10 and "-three" from 23 % 10, while 40 has no remainder and stays
  // "forty". The two empty tens are not reached, as numbers below 20 have already returned.
  std::string word = kTens[n / 10];
  if (n % 10) word += std::string("-") + kSmall[n % 10];
  return word;
}

GateTask GateTask::Make(Kind kind) {
  GateTask t;
  t.kind = kind;
  switch (kind) {
    case Kind::Sequence: {
      // Three digits, never all alike: "one, one, one" is a guess a child makes.
      int d[3];
      do {
        for (int& x : d) x = Random::Range(0, 10);
      } while (d[0] == d[1] && d[1] == d[2]);
      t.question = "Type these numbers in order:\n" + NumberWord(d[0]) + ", " + NumberWord(d[1]) + ", " +
                   NumberWord(d[2]);
      // Joined as characters, not as a number, so a leading zero survives: 0, 4, 7 gives "047".
      for (int x : d) t.answer += static_cast<char>('0' + x);
      break;
    }
    case Kind::Multiply: {
      // Past the small tables a child may know by heart.
      const int a = Random::Range(4, 10), b = Random::Range(4, 10);
      t.question = "What is " + NumberWord(a) + " times " + NumberWord(b) + "?";
      t.answer = std::to_string(a * b);
      break;
    }
    case Kind::Add: {
      // The sums run from 33 to 98, so the answer has two digits.
      const int a = Random::Range(21, 60), b = Random::Range(12, 40);
      t.question = "What is " + NumberWord(a) + " plus " + NumberWord(b) + "?";
      t.answer = std::to_string(a + b);
      break;
    }
  }
  return t;
}

GateTask GateTask::Make(std::string_view previous) {
  for (;;) {
    GateTask t = Make(static_cast<Kind>(Random::Range(0, 3)));
    // An empty `previous` matches no question, so the first draw is returned.
    if (t.question != previous) return t;
  }
}

}  // namespace pt
