/*
 * Runs one quiz from sitting down to the result. FirtSit picks the set from the saved number and
 * opens the quiz, Startquiz loads the current question, and Ansower scores a reply and starts
 * Wait, which leads either to the next Startquiz or to GetRusult. number drives the sequence,
 * while open_ and moving_ decide whether an answer is accepted. GetRusult ends in Initialize,
 * which readies the counters for another sitting.
 */
#include "minigames/QuizQuestion.h"

#include "characters/SitManager.h"
#include "minigames/MathDatta.h"
#include "minigames/SchoolManager.h"
#include "platform/analytics.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pt {
namespace {

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

}  // namespace

// A missing mathDatta counts as zero sets, so a range check against this also guards the pointer.
int QuizQuestion::SetCount() const { return mathDatta ? static_cast<int>(mathDatta->math.size()) : 0; }

void QuizQuestion::FirtSit() {
  if (!Store::HasKey("MathQUIZ")) Store::SetInt("MathQUIZ", 0);
  QuizNumber = Store::GetInt("MathQUIZ");
  // Past the last set, or a save that holds something no set has: start over with the first.
  if (QuizNumber < 0 || QuizNumber >= SetCount()) {
    Store::SetInt("MathQUIZ", 0);
    QuizNumber = 0;
  }
  if (SetCount() == 0) {
    Log::Error("QuizQuestion: no question sets in 'mathDatta'; the quiz stays closed");
    return;
  }
  Analytics::LevelStart("MathQUIZ", QuizNumber);
  Show(win, false);
  Show(lose, false);
  Show(MathObject, true);
  if (!mathDatta->math[0].quiz1.empty()) Log::Trace(mathDatta->math[0].quiz1[0]);
  moving_ = false;
  open_ = true;
  Startquiz();
}

// Copies the question for number into problem and quiz, then redraws. If the set has no problem
// under that number, the earlier texts stay.
void QuizQuestion::Startquiz() {
  if (number == 1) {
    Show(MathObject, true);
    Log::Trace("1");
  }
  if (mathDatta && QuizNumber >= 0 && QuizNumber < SetCount()) {
    const Mathclass& set = mathDatta->math[static_cast<size_t>(QuizNumber)];
    if (const std::string* p = set.problem(number)) {
      problem = *p;
      quiz = *set.quiz(number);
    }
  }
  ShowText();
}

void QuizQuestion::ShowText() {
  if (quizNumaber) quizNumaber->setText(std::to_string(number) + "/10");
  if (scoreText) scoreText->setText(std::to_string(score));
  if (problemText) problemText->setText(problem);
  // Labels beyond the choices given are blanked, so an earlier question's text cannot linger on
  // them.
  for (size_t i = 0; i < 4 && i < ansowerText.size(); ++i)
    if (ansowerText[i]) ansowerText[i]->setText(i < quiz.size() ? quiz[i] : std::string());
}

void QuizQuestion::Ansower(int ans) {
  if (!open_ || moving_ || number < 1 || number > 10) {
    Log::Trace("QuizQuestion: answer ignored");
    return;
  }
  if (mathDatta && QuizNumber >= 0 && QuizNumber < SetCount()) {
    const Mathclass& set = mathDatta->math[static_cast<size_t>(QuizNumber)];
    if (ans == *set.ansower(number)) ++score;
  }
  // Advanced at once, before the pause, so Wait already sees the next question's number, or 11
  // after the tenth answer.
  ++number;
  moving_ = true;
  StartCoroutine(Wait(0.2f));
}

// The wait is taken twice: the answered question stays up for the first 0.2 s, then the panel is
// hidden for another 0.2 s. The new score appears only when Startquiz redraws.
Routine QuizQuestion::Wait(float waitTime) {
  co_await WaitForSeconds(waitTime);
  Show(MathObject, false);
  co_await WaitForSeconds(waitTime);
  moving_ = false;
  if (number <= 10) {
    Show(MathObject, true);
    Startquiz();
  } else if (number == 11) {
    GetRusult();
  }
}

void QuizQuestion::GetRusult() {
  open_ = false;
  Show(MathObject, false);
  if (score < 8) {
    Analytics::LevelFail("MathQUIZ", QuizNumber);
    Show(lose, true);
    if (loseScoreText) loseScoreText->setText(std::to_string(score) + "/10");
  } else {
    Analytics::LevelComplete("MathQUIZ", QuizNumber);
    Show(win, true);
    if (winScoreText) winScoreText->setText(std::to_string(score) + "/10");
    // This may store a number one past the last set: with ten sets, passing set 9 saves 10, which
    // FirtSit turns back into 0 at the next sitting.
    Store::SetInt("MathQUIZ", QuizNumber + 1);
    QuizNumber = Store::GetInt("MathQUIZ");
  }
  // Must come last, because it clears the score and set number that the result texts and analytics
  // use.
  Initialize();
}

void QuizQuestion::Initialize() {
  // Restarts the school countdown but leaves isSchool as it is.
  if (schoolManager) schoolManager->ResetSchoolTime();
  QuizNumber = 0;
  score = 0;
  number = 1;
  problem.clear();
  quiz.clear();
}

void QuizQuestion::leave() {
  if (sitManager) sitManager->Leave();
  else Log::Error("QuizQuestion: 'sitManager' is not set; the player stays seated");
}

PT_COMPONENT(QuizQuestion) {
  t.field("schoolManager", &QuizQuestion::schoolManager);
  t.field("sitManager", &QuizQuestion::sitManager);
  t.field("MathObject", &QuizQuestion::MathObject);
  t.field("win", &QuizQuestion::win);
  t.field("lose", &QuizQuestion::lose);
  t.field("winScoreText", &QuizQuestion::winScoreText);
  t.field("loseScoreText", &QuizQuestion::loseScoreText);
  t.field("QuizNumber", &QuizQuestion::QuizNumber);
  t.field("mathDatta", &QuizQuestion::mathDatta);
  t.field("score", &QuizQuestion::score);
  t.field("number", &QuizQuestion::number);
  t.field("problem", &QuizQuestion::problem);
  t.field("quiz", &QuizQuestion::quiz);
  t.field("quizNumaber", &QuizQuestion::quizNumaber);
  t.field("scoreText", &QuizQuestion::scoreText);
  t.field("problemText", &QuizQuestion::problemText);
  t.field("ansowerText", &QuizQuestion::ansowerText);
  t.op("FirtSit", &QuizQuestion::FirtSit);
  t.op("Ansower", &QuizQuestion::Ansower);
  t.op("leave", &QuizQuestion::leave);
}

}  // namespace pt
