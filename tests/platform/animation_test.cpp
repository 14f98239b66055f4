/*
 * Plays a small animation graph, parsed from JSON, on scene objects and checks state switches,
 * clip time, triggers, behaviour callbacks and the errors for bad graphs. The fixture hands the
 * parsed graph to an animator and steps the scene, by default in quarter seconds, so that clip
 * times can be worked out by hand. Two behaviours that the graph attaches to Idle by name take
 * part: one writes each callback to a global journal, the other sets a trigger that a later
 * frame's transition uses. The journal, the log and the time scale are shared between tests, so
 * setup clears them first.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "support/TempFolder.h"

namespace pt {
namespace {

// Writes what it is told to a shared journal; keeps a visit count of its own.
std::vector<std::string> g_journal;

class JournalBehaviour : public StateMachineBehaviour {
 public:
  // Counts entries for one animator's instance. The instance lives on when its state is left, so a
  // return to Idle reads visit 2, while another animator on the same graph keeps its own count.
  int visits = 0;
  void OnStateEnter(Animator& a, const AnimatorStateInfo& info, int layer) override {
    ++visits;
    Note(a, "enter", info, layer);
  }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo& info, int layer) override {
    Note(a, "update", info, layer);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo& info, int layer) override { Note(a, "exit", info, layer); }

 private:
  void Note(Animator& a, const char* what, const AnimatorStateInfo& info, int layer) {
    // to_string writes six decimals, and the first four characters are kept: 0.250000 becomes
    // 0.25. This cuts and does not round, and from 10 upwards only one decimal would be left.
    g_journal.push_back(a.gameObject().name() + " " + what + " " + std::to_string(info.normalizedTime).substr(0, 4) +
                        " visit " + std::to_string(visits) + " layer " + std::to_string(layer));
  }
};
// Registers the class under its name, which is how the graph's "behaviours" list finds it. A name
// that is not registered makes the whole graph fail to load.
PT_STATE_BEHAVIOUR(JournalBehaviour);

// As the player's idle does: once the clip has played through, ask for a variation.
class FidgetBehaviour : public StateMachineBehaviour {
 public:
  void OnStateUpdate(Animator& a, const AnimatorStateInfo& info, int) override {
    // Strictly more than 1, so a clip standing exactly at its end does not count yet. It fires
    // again on each update until Idle is left.
    if (info.normalizedTime > 1) a.SetTrigger("fidget");
  }
  // Idle may be left by another transition while the trigger is set. Without this reset it would
  // stay set and pull the next visit to Idle straight into Fidget.
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override { a.ResetTrigger("fidget"); }
};
PT_STATE_BEHAVIOUR(FidgetBehaviour);

// The order of transitions matters: when several from Idle are possible in the same frame, the one
// listed first is taken. Wave has no transition of its own, so only the jump from Any leaves it.
// The Face layer names no default state and starts in its only one.
constexpr const char* kGraph = R"({
  "parameters": [
    {"name": "speed", "type": "Float"},
    {"name": "grounded", "type": "Bool", "default": true},
    {"name": "mood", "type": "Int", "default": 0},
    {"name": "jump", "type": "Trigger"},
    {"name": "wave", "type": "Trigger"},
    {"name": "fidget", "type": "Trigger"}
  ],
  "layers": [
    {
      "name": "Base Layer",
      "defaultState": "Idle",
      "states": [
        {"name": "Idle", "length": 1, "loop": true, "behaviours": ["JournalBehaviour", "FidgetBehaviour"]},
        {"name": "Walk", "length": 0.5, "loop": true},
        {"name": "Jump", "length": 1, "loop": false},
        {"name": "Wave", "length": 2, "loop": false},
        {"name": "Cheer", "length": 1, "loop": true},
        {"name": "Fidget", "length": 1, "loop": false}
      ],
      "transitions": [
        {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "speed", "mode": "Greater", "threshold": 0.1}]},
        {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "speed", "mode": "Less", "threshold": 0.1}]},
        {"from": "Walk", "to": "Wave", "conditions": [{"parameter": "wave"}]},
        {"from": "Any", "to": "Jump", "conditions": [{"parameter": "jump"}, {"parameter": "grounded", "mode": "If"}]},
        {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1},
        {"from": "Idle", "to": "Cheer", "hasExitTime": true, "exitTime": 0.5,
         "conditions": [{"parameter": "mood", "mode": "Equals", "threshold": 2}]},
        {"from": "Idle", "to": "Fidget", "conditions": [{"parameter": "fidget"}]},
        {"from": "Fidget", "to": "Idle", "hasExitTime": true, "exitTime": 1}
      ]
    },
    {
      "name": "Face",
      "states": [{"name": "Blink", "length": 4, "loop": true}]
    }
  ]
})";

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Log::ClearCaptured();
    g_journal.clear();
    std::string error;
    graph = AnimationGraph::FromJson(kGraph, "Animations/test.json", error);
    ASSERT_TRUE(graph) << error;
    Scene::SetCurrent(&scene);
    object = scene.CreateObject("Hero");
    animator = object->AddComponent<Animator>();
    // The animator gets a bare pointer, and gets it before the scene wakes its objects; the
    // fixture keeps the graph.
    animator->controller = graph.get();
    scene.Awaken();
  }
  // The scene is a member and is destroyed after this, so the global pointer to it is cleared
  // first.
  void TearDown() override { Scene::SetCurrent(nullptr); }

  // A quarter second is exact in binary, so adding up frames brings no rounding error and checks
  // at 0.5 or 1.0 fall on the very frame expected.
  void Frames(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
  std::string Playing(int layer = 0) const { return std::string(animator->GetCurrentStateName(layer)); }
  float Time0() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }

  // Declared before the scene because members are destroyed in reverse order: the animators go
  // first, while the graph they point to still exists.
  std::unique_ptr<AnimationGraph> graph;
  Scene scene{"animation"};
  GameObject* object = nullptr;
  Animator* animator = nullptr;
};

TEST(AnimatorHash, IsCrc32OfTheName) {
  // The hash is the unsigned CRC-32 kept as an int, so values from 0x80000000 up turn negative:
  // this one is -873187034.
  EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int>(0xCBF43926u));
  EXPECT_EQ(Animator::StringToHash("The quick brown fox jumps over the lazy dog"), static_cast<int>(0x414FA339u));
  EXPECT_EQ(Animator::StringToHash(""), 0);
}

TEST_F(AnimatorTest, ConditionsSwitchStatesAndTheInfoNamesThePlayingState) {
  // An animator's first frame only enters the default state at time 0 and does not advance the
  // clip. The frame counts in these tests allow for it.
  Frames(1);
  EXPECT_EQ(Playing(), "Idle");
  animator->SetFloat("speed", 1.0f);
  Frames(1);
  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base Layer.Walk"));
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Walk"));
  EXPECT_TRUE(info.IsName("Walk"));
  EXPECT_TRUE(info.IsName("Base Layer.Walk"));
  EXPECT_FALSE(info.IsName("Idle"));
  EXPECT_FLOAT_EQ(info.length, 0.5f);

  // Exactly at the threshold "Greater" and "Less" both fail: it stays.
  animator->SetFloat("speed", 0.1f);
  Frames(2);
  EXPECT_EQ(Playing(), "Walk");
  animator->SetFloat("speed", 0.0f);
  Frames(1);
  EXPECT_EQ(Playing(), "Idle");

  // Layers run side by side; the full path carries the layer's own name.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).fullPathHash, Animator::StringToHash("Face.Blink"));
  // Asking for a layer beyond the last gives an info with hash 0 and does not fail.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(2).fullPathHash, 0);  // no such layer
}

TEST_F(AnimatorTest, NormalisedTimeLoopsOnAndHoldsAtOneWithoutLoop) {
  Frames(1);
  ASSERT_TRUE(animator->Play("Cheer"));
  // After Play the very next frame already advances the clip. A looping clip's time keeps counting
  // whole plays: 2.5 is two of them and half of a third.
  Frames(10);  // 2.5 s of a 1 s looping clip
  EXPECT_NEAR(Time0(), 2.5f, 1e-4f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).loop);

  ASSERT_TRUE(animator->Play("Wave"));  // 2 s, no loop, nothing leaves it
  Frames(4);
  EXPECT_NEAR(Time0(), 0.5f, 1e-4f);
  // Five more seconds run far past the end of the 2 s clip; without a loop the time stops at 1 and
  // the state stays.
  Frames(20);
  EXPECT_EQ(Playing(), "Wave");
  EXPECT_FLOAT_EQ(Time0(), 1.0f);

  // The animator's speed scales the clip and slow motion scales the frame.
  animator->Play("Cheer");
  animator->speed = 2;
  Time::setTimeScale(0.5f);
  // Two frames of 0.25 s at half time scale and double animator speed: 2 x 0.25 x 0.5 x 2 = 0.5 of
  // the 1 s clip.
  Frames(2);
  Time::setTimeScale(1);
  EXPECT_NEAR(Time0(), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClipOrTheNextLoopPoint) {
  Frames(1);
  animator->SetTrigger("jump");
  Frames(1);
  EXPECT_EQ(Playing(), "Jump");
  EXPECT_FALSE(animator->GetBool("jump"));  // consumed by the transition
  Frames(3);                                // 0.75 of the jump
  EXPECT_EQ(Playing(), "Jump");
  Frames(1);
  EXPECT_EQ(Playing(), "Idle");

  // Idle -> Cheer needs mood 2 at the 0.5 point of a loop: set after that point, it waits a loop.
  Frames(3);  // Idle at 0.75
  animator->SetInteger("mood", 2);
  Frames(2);  // 1.25: the 1.5 point is not reached yet
  EXPECT_EQ(Playing(), "Idle");
  // At 1.25 the behaviour has also set "fidget", so on this frame both Cheer and Fidget are open
  // to Idle. Cheer is listed first in the graph and wins.
  Frames(1);  // 1.5
  EXPECT_EQ(Playing(), "Cheer");
}

TEST_F(AnimatorTest, TriggersStayUntilATransitionUsesThemOrTheyAreReset) {
  Frames(1);
  animator->SetTrigger("wave");  // only Walk listens to it
  Frames(5);
  EXPECT_TRUE(animator->GetBool("wave"));
  animator->SetFloat("speed", 1);
  // A layer takes one transition in a frame. The waiting "wave" trigger therefore does not carry
  // the hero through Walk at once: this frame ends in Walk and the next one in Wave.
  Frames(1);
  EXPECT_EQ(Playing(), "Walk");
  Frames(1);
  EXPECT_EQ(Playing(), "Wave");
  EXPECT_FALSE(animator->GetBool("wave"));

  // A trigger whose transition also needs a false condition is not used up.
  animator->Play("Idle");
  animator->SetFloat("speed", 0);
  animator->SetBool("grounded", false);
  animator->SetTrigger("jump");
  Frames(2);
  EXPECT_EQ(Playing(), "Idle");
  EXPECT_TRUE(animator->GetBool("jump"));
  // Cleared before "grounded" turns true again; in the other order the waiting jump would be taken
  // on the next frame.
  animator->ResetTrigger("jump");
  animator->SetBool("grounded", true);
  Frames(2);
  EXPECT_EQ(Playing(), "Idle");
}

TEST_F(AnimatorTest, BehavioursHearEnterUpdateAndExitWithNormalisedTime) {
  GameObject* other = scene.CreateObject("Pal");
  Animator* second = other->AddComponent<Animator>();
  // Both animators share one graph but keep their own state, parameters and behaviour instances:
  // the hero's speed does not move Pal.
  second->controller = graph.get();
  Frames(3);
  animator->SetFloat("speed", 1);
  Frames(1);
  animator->SetFloat("speed", 0);
  // The first of these frames returns the hero to Idle, the second updates it at 0.25. Pal reaches
  // 1.25 on the last one and sets its own "fidget", but the run ends before a transition can use
  // it.
  Frames(2);
  const std::vector<std::string> expected = {
      "Hero enter 0.00 visit 1 layer 0",  "Pal enter 0.00 visit 1 layer 0",
      "Hero update 0.25 visit 1 layer 0", "Pal update 0.25 visit 1 layer 0",
      "Hero update 0.50 visit 1 layer 0", "Pal update 0.50 visit 1 layer 0",
      // Hero leaves for Walk: the exit sees the time advanced this frame, and no update runs.
      "Hero exit 0.75 visit 1 layer 0",   "Pal update 0.75 visit 1 layer 0",
      // Back in Idle: the same instance, a second visit.
      "Hero enter 0.00 visit 2 layer 0",  "Pal update 1.00 visit 1 layer 0",
      "Hero update 0.25 visit 2 layer 0", "Pal update 1.25 visit 1 layer 0",
  };
  EXPECT_EQ(g_journal, expected);
}

TEST_F(AnimatorTest, ABehaviourCanFireATriggerAfterAFullPlay) {
  Frames(1);
  Frames(4);  // Idle at 1.0: not past a full play yet
  EXPECT_EQ(Playing(), "Idle");
  Frames(1);  // 1.25: the behaviour fires "fidget", taken on the next frame
  EXPECT_EQ(Playing(), "Idle");
  Frames(1);
  EXPECT_EQ(Playing(), "Fidget");
  // The transition uses the trigger up, and the behaviour resets it on leaving Idle as well.
  EXPECT_FALSE(animator->GetBool("fidget"));
}

TEST_F(AnimatorTest, UnknownParametersAreATraceLineAndChangeNothing) {
  Frames(1);
  animator->SetFloat("nope", 3);
  animator->SetBool("speed", true);  // a float, not a bool
  // The overload that takes a hash: 12345 belongs to no parameter of the graph.
  animator->SetTrigger(12345);
  EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.0f);
  int traces = 0;
  // Counts only lines that are not errors and that name both the call and the object. One is
  // expected for each of the three calls above, including the one with the wrong type.
  for (const LogLine& l : Log::Captured())
    if (!l.error && l.text.find("Animator.") != std::string::npos && l.text.find("Hero") != std::string::npos) ++traces;
  EXPECT_EQ(traces, 3);
  EXPECT_FALSE(animator->Play("Nowhere"));
  EXPECT_EQ(Playing(), "Idle");
}

TEST_F(AnimatorTest, DisabledAnimatorsPauseAndRestartInTheirDefaultState) {
  Frames(1);
  animator->SetFloat("speed", 1);
  Frames(2);
  ASSERT_EQ(Playing(), "Walk");
  animator->setEnabled(false);
  // Walk was entered on the first of the two frames and advanced on the second: 0.25 s of a 0.5 s
  // clip, so 0.5 is held.
  const float held = Time0();
  Frames(3);
  EXPECT_FLOAT_EQ(Time0(), held);
  // 0.05 is below the 0.1 that would take Idle to Walk, so the restarted Idle stays. It also
  // differs from the default of 0, so reading it back shows that the value was kept.
  animator->SetFloat("speed", 0.05f);
  animator->setEnabled(true);
  Frames(1);
  EXPECT_EQ(Playing(), "Idle");
  EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.05f);  // parameters survive
}

TEST(AnimationGraphLoad, BadGraphsNameTheFileThePathAndTheReason) {
  struct Case {
    const char* json;
    const char* expect;
  };
  // Each message must hold the place in the graph, with indices from 0, or the reason. The last
  // two cases also have an empty "layers", which is an error in itself, so they require the
  // parameters to be checked first.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"parameters": []})", "missing \"layers\""},
      {R"({"layers": [{"states": [{"name": "A"}]}]})", "layers[0].states[0]: missing \"length\""},
      {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "layers[0].states[0].length"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1, "lop": true}]}]})", "unknown key \"lop\""},
      {R"({"layers": [{"states": [{"name": "A", "length": 1}, {"name": "A", "length": 1}]}]})", "used twice"},
      {R"({"layers": [{"defaultState": "B", "states": [{"name": "A", "length": 1}]}]})", "layers[0].defaultState"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1, "behaviours": ["Nobody"]}]}]})",
       "states[0].behaviours[0]: no StateMachineBehaviour"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1}],
          "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]}]})", "transitions[0].to"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1}],
          "transitions": [{"from": "Any", "to": "A"}]}]})", "transitions[0]: needs a condition or an exit time"},
      {R"({"parameters": [{"name": "s", "type": "Float"}], "layers": [{"states": [{"name": "A", "length": 1}],
          "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "s", "mode": "If"}]}]}]})",
       "conditions[0].mode"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1}],
          "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "x"}]}]}]})",
       "conditions[0].parameter: no parameter \"x\""},
      {R"({"parameters": [{"name": "t", "type": "Trigger", "default": true}], "layers": []})", "parameters[0].default"},
      {R"({"parameters": [{"name": "t", "type": "Vector"}], "layers": []})", "parameters[0].type"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left by the case before cannot satisfy the
    // checks.
    std::string error;
    EXPECT_EQ(AnimationGraph::FromJson(c.json, "Animations/bad.json", error), nullptr) << c.json;
    EXPECT_NE(error.find("Animations/bad.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error << "\nwanted: " << c.expect;
  }
}

TEST(AnimationGraphLoad, ControllerFilesLoadThroughResourcesOnceAndBadOnesAreAnErrorLine) {
  const test::TempFolder tmp("pt-animation-graphs");
  ASSERT_TRUE(tmp.ok());
  const std::filesystem::path& dir = tmp.path();
  // Both temporary streams close at the end of their statements, so the files are complete before
  // loading. The loader is given the path without ".json" and adds the ending itself.
  std::ofstream(dir / "good.json") << kGraph;
  std::ofstream(dir / "bad.json") << R"({"layers": []})";
  const AnimationGraph* g = Resources::LoadAnimationGraph((dir / "good").string());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->layers().size(), 2u);
  // The same pointer comes back: the graph is kept after the first load, and the caller does not
  // own it.
  EXPECT_EQ(Resources::LoadAnimationGraph((dir / "good").string()), g);
  Log::ClearCaptured();
  EXPECT_EQ(Resources::LoadAnimationGraph((dir / "bad").string()), nullptr);
  bool named = false;
  for (const LogLine& l : Log::Captured()) named = named || (l.error && l.text.find("bad") != std::string::npos);
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace pt
