#pragma once
// The quiz panel at the school desk: ten multiple-choice questions from one set of MathDatta.
// Eight or more right answers pass and move the player on to the next set ("MathQUIZ"); fewer
// fail, and the same set comes back next time. After the tenth set the quiz starts over.
//
// Game rule: each question takes one answer. Taps while the panel moves on to the next question
// (0.4 s) and after the tenth answer are ignored, so a quick double tap cannot score twice.
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class MathDatta;
class SchoolManager;
class SitManager;
class Text;

class QuizQuestion : public Component {
 public:
  SchoolManager* schoolManager = nullptr;
  SitManager* sitManager = nullptr;
  GameObject* MathObject = nullptr;
  GameObject* win = nullptr;
  GameObject* lose = nullptr;
  Text* winScoreText = nullptr;
  Text* loseScoreText = nullptr;
  int QuizNumber = 0;
  MathDatta* mathDatta = nullptr;
  int score = 0;
  int number = 1;  // 1..10 the question shown; 11 once all ten are answered
  std::string problem;
  std::vector<std::string> quiz;
  Text* quizNumaber = nullptr;
  Text* scoreText = nullptr;
  Text* problemText = nullptr;
  std::vector<Text*> ansowerText;

  void FirtSit();
  void Ansower(int ans);
  void leave();
  void Startquiz();
  void ShowText();
  void GetRusult();
  void Initialize();
  Routine Wait(float waitTime);

 private:
  int SetCount() const;
  bool moving_ = false;  // between an answer and the next question
  bool open_ = false;    // from sitting down to the result: the only time answers count
};

}  // namespace pt
