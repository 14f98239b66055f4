// The parental gate: its tasks, its answers, the lock, and a gated binding from scene data.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "services/GateTask.h"
#include "services/GatedAction.h"
#include "services/ParentalGate.h"

namespace pt {
namespace {

// The cases cover each shape of number name: zero, a single digit, a teen, a round ten, and tens
// with a unit joined by a hyphen.
TEST(GateTaskTest, NumbersAreWrittenOutInWords) {
  const struct {
    int n;
    const char* word;
  } cases[] = {{0, "zero"}, {7, "seven"}, {13, "thirteen"}, {20, "twenty"}, {42, "forty-two"}, {99, "ninety-nine"}};
  for (const auto& c : cases) EXPECT_EQ(GateTask::NumberWord(c.n), c.word) << c.n;
}

// Draws 500 tasks from one fixed seed and feeds each question back into Make, so the check against
// repeats covers every neighbouring pair.
TEST(GateTaskTest, EveryTaskIsAnsweredByItsDigitsAndShowsNoDigit) {
  Random::InitState(11);
  std::set<GateTask::Kind> kinds;
  std::string previous;
  for (int i = 0; i < 500; ++i) {
    const GateTask t = GateTask::Make(previous);
    SCOPED_TRACE(t.question);
    kinds.insert(t.kind);
    EXPECT_NE(t.question, previous) << "never the same task twice in a row";
    EXPECT_EQ(t.question.find_first_of("0123456789"), std::string::npos) << "a digit in the question is a hint";
    // These two are ASSERTs because the cases below index the answer and pass it to std::stoi. The
    // upper bound ties the task to the gate: an answer longer than kMaxDigits could not be
    // accepted as a task here.
    ASSERT_GE(t.answer.size(), 2u);
    ASSERT_LE(t.answer.size(), ParentalGate::kMaxDigits);
    EXPECT_EQ(t.answer.find_first_not_of("0123456789"), std::string::npos);
    switch (t.kind) {
      case GateTask::Kind::Sequence:
        ASSERT_EQ(t.answer.size(), 3u);
        // Three equal digits are refused, so 777 fails while 773 passes.
        EXPECT_FALSE(t.answer[0] == t.answer[1] && t.answer[1] == t.answer[2]);
        // Each answer digit must appear in the question as its word: '7' - '0' is 7, whose word is
        // "seven".
        for (char c : t.answer) EXPECT_NE(t.question.find(GateTask::NumberWord(c - '0')), std::string::npos);
        break;
      case GateTask::Kind::Multiply:
        EXPECT_GE(std::stoi(t.answer), 16) << "past the small tables";
        break;
      case GateTask::Kind::Add:
        EXPECT_GE(std::stoi(t.answer), 33);
        break;
    }
    previous = t.question;
  }
  EXPECT_EQ(kinds.size(), 3u) << "every kind of task comes up";
}

TEST(GateTaskTest, TheSameSeedAsksTheSameTasks) {
  // Reseeds on every call, so both runs start from the same random state. The inner assignment
  // hands each question to the next Make, and the "|" keeps the borders between questions part of
  // the comparison.
  auto run = [] {
    Random::InitState(5);
    std::string all, previous;
    for (int i = 0; i < 20; ++i) all += (previous = GateTask::Make(previous).question) + "|";
    return all;
  };
  EXPECT_EQ(run(), run());
}

// A scene with the real gate template and a button whose action waits behind it.
class ParentalGateTest : public ::testing::Test {
 protected:
  // The scene is made current before Awaken, and Instance is read only after it. The last Step
  // runs one frame, so tests begin with a scene that has already been through its first update.
  void SetUp() override {
    RuntimeOptions o;
    o.seed = 3;
    Runtime::Init(o);
    ComponentRegistry::ResetStatics();
    std::string error;
    // "done" starts inactive and its PanelSwitch points at itself, so the Show call in onPassed
    // turns it on. Its active state is therefore how the tests tell whether the gated action ran.
    scene = SceneLoader::LoadText(R"({"objects": [
      {"id": "gate", "template": "templates/ui/parental_gate.json"},
      {"id": "canvas", "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
      {"id": "done", "name": "Done", "parent": "canvas", "active": false, "components": [{"type": "RectTransform"},
        {"type": "PanelSwitch", "fields": {"panel": {"ref": "done"}}}]},
      {"id": "ask", "name": "Ask", "parent": "canvas", "components": [{"type": "RectTransform"},
        {"type": "GatedAction", "fields": {"what": "test action",
          "onPassed": [{"target": "done", "call": "PanelSwitch.Show"}]}}]}
    ]})", "gate_test.json", error);
    ASSERT_NE(scene, nullptr) << error;
    Scene::SetCurrent(scene.get());
    scene->Awaken();
    gate = ParentalGate::Instance;
    ASSERT_NE(gate, nullptr);
    done = scene->Find("Canvas/Done");
    ask = scene->Find("Canvas/Ask")->GetComponent<GatedAction>();
    Step();
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when the scene may be null. The scene is
    // unloaded before the runtime it lives in shuts down.
    if (scene) {
      scene->Unload();
      Scene::SetCurrent(nullptr);
    }
    Runtime::Shutdown();
  }
  // Runs whole frames at 60 a second, rounded to the nearest: 1.5 s is 90 frames and 59 s is 3540.
  // Zero or less still runs one frame.
  void Step(float seconds = 0) {
    const int n = seconds <= 0 ? 1 : static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < n; ++i) scene->Frame(1.0f / 60);
  }
  // Presses the keys one by one and then OK, the same calls a player's taps would lead to. The
  // string must hold digits only.
  void Type(const std::string& digits) {
    for (char c : digits) gate->Digit(c - '0');
    gate->Submit();
  }
  // Changes only the last digit, so the result has the right length but never the right value: 42
  // becomes 43, and 49 becomes 40. The gate must hold a task, since back() needs a non-empty
  // string.
  std::string Wrong() const {
    std::string a = gate->expectedAnswer();
    a.back() = a.back() == '9' ? '0' : static_cast<char>(a.back() + 1);
    return a;
  }
  GameObject* Panel() const { return scene->Find("ParentalGate/Panel"); }
  std::string Question() const { return scene->Find("ParentalGate/Panel/Card/Question")->GetComponent<Text>()->text(); }

  std::unique_ptr<Scene> scene;
  ParentalGate* gate = nullptr;
  GameObject* done = nullptr;
  GatedAction* ask = nullptr;
};

TEST_F(ParentalGateTest, TheActionRunsOnceAfterTheRightAnswer) {
  EXPECT_FALSE(Panel()->activeSelf());
  ask->Ask();
  ASSERT_TRUE(gate->isOpen());
  EXPECT_EQ(Question(), gate->task().question);
  EXPECT_FALSE(done->activeSelf()) << "nothing happens before the answer";
  Type(gate->expectedAnswer());
  EXPECT_FALSE(gate->isOpen());
  EXPECT_TRUE(done->activeSelf());
  // Hidden again so that a second run of the action would show.
  done->SetActive(false);
  gate->Submit();  // a second OK on a closed gate does nothing
  EXPECT_FALSE(done->activeSelf());
}

// Only two of the three tries count as wrong, the typed one and the empty one. Closing the gate
// drops the waiting action without adding to the count, so the total stays below the three that
// lock it.
TEST_F(ParentalGateTest, AWrongAnswerOrCloseDropsTheActionAndTheNextTaskDiffers) {
  ask->Ask();
  const std::string first = gate->task().question;
  Type(Wrong());
  EXPECT_FALSE(gate->isOpen()) << "a wrong answer closes the gate";
  ask->Ask();
  EXPECT_NE(gate->task().question, first);
  gate->Close();
  EXPECT_FALSE(gate->isOpen());
  ask->Ask();
  gate->Submit();  // nothing typed is a wrong answer too
  EXPECT_FALSE(done->activeSelf());
  EXPECT_FALSE(ParentalGate::IsLocked()) << "two wrong answers and a close do not lock";
}

TEST_F(ParentalGateTest, ErasedAndExtraDigitsAreHandled) {
  ask->Ask();
  const std::string answer = gate->expectedAnswer();
  // Picks a digit that differs from the first one of the answer: 1 if that is 0, otherwise 0. If
  // Erase failed to remove it, the digits typed next would no longer match.
  gate->Digit(answer[0] == '0' ? 1 : 0);
  gate->Erase();
  for (char c : answer) gate->Digit(c - '0');
  EXPECT_EQ(scene->Find("ParentalGate/Panel/Card/Entry/Digits")->GetComponent<Text>()->text().find_first_of("0123456789"),
            std::string::npos) << "the entry shows dots, not digits";
  // Sent after the full answer and before OK, so a gate that took it as input would refuse the
  // answer and leave "done" hidden.
  gate->Digit(12);  // not a key: ignored
  gate->Submit();
  EXPECT_TRUE(done->activeSelf());
}

// Follows the lock from start to end: the third wrong answer sets it, asking again opens a panel
// without a keypad, and once the minute is over a right answer works again.
TEST_F(ParentalGateTest, ThreeWrongAnswersLockItForAMinute) {
  for (int i = 0; i < 3; ++i) {
    ask->Ask();
    Type(Wrong());
  }
  EXPECT_TRUE(ParentalGate::IsLocked());
  ask->Ask();
  EXPECT_TRUE(gate->isOpen()) << "the locked gate says why";
  EXPECT_FALSE(scene->Find("ParentalGate/Panel/Card/Keypad")->activeSelf());
  EXPECT_NE(Question().find("wait a minute"), std::string::npos);
  gate->Submit();
  gate->Close();
  EXPECT_FALSE(done->activeSelf());

  // Time passes only through frames, so 59 s leaves the lock on and the further 1.5 s carries it
  // to 60.5 s, past the minute.
  Step(59);
  ask->Ask();
  // Holds whether the gate stays closed or opens without its keypad; what it rules out is a gate
  // that can be answered.
  EXPECT_FALSE(gate->isOpen() && scene->Find("ParentalGate/Panel/Card/Keypad")->activeSelf()) << "still locked";
  gate->Close();
  Step(1.5f);
  EXPECT_FALSE(ParentalGate::IsLocked());
  ask->Ask();
  EXPECT_TRUE(scene->Find("ParentalGate/Panel/Card/Keypad")->activeSelf());
  Type(gate->expectedAnswer());
  EXPECT_TRUE(done->activeSelf());
}

// Four wrong answers in all, but never three without a right one between them. If a right answer
// did not reset the count, the first wrong one of the second round would lock the gate.
TEST_F(ParentalGateTest, ARightAnswerStartsTheWrongCountAgain) {
  for (int round = 0; round < 2; ++round) {
    ask->Ask();
    Type(Wrong());
    ask->Ask();
    Type(Wrong());
    ask->Ask();
    Type(gate->expectedAnswer());
  }
  EXPECT_FALSE(ParentalGate::IsLocked());
}

TEST_F(ParentalGateTest, AnActionWhoseOwnerIsGoneIsNotRun) {
  ask->Ask();
  // The frame after Destroy lets the removal finish before the answer is typed. From then on "ask"
  // points to a freed component and must not be used.
  scene->Destroy(&ask->gameObject());
  Step();
  Type(gate->expectedAnswer());
  EXPECT_FALSE(done->activeSelf());
}

// Uses a bare runtime instead of the fixture, so no gate is loaded. Ask must return false and drop
// the callback, not run it ungated.
TEST(ParentalGateAloneTest, WithoutAGateInTheSceneNothingIsDone) {
  RuntimeOptions o;
  Runtime::Init(o);
  ComponentRegistry::ResetStatics();
  Log::ClearCaptured();
  bool ran = false;
  GameObject* owner = Runtime::scene().CreateObject("Owner");
  auto* c = owner->AddComponent<RectTransform>();
  EXPECT_FALSE(ParentalGate::Ask(*c, [&] { ran = true; }, "a link"));
  EXPECT_FALSE(ran);
  Runtime::Shutdown();
}

}  // namespace
}  // namespace pt
