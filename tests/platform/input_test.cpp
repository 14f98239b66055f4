/*
 * Feeds keys, mouse and touches through InputFeed, or virtual buttons and axes through CrossInput,
 * and checks what Input and CrossInput report frame by frame. Fed input takes effect when the
 * scene runs its next frame, so a test feeds first, calls Frame() and then reads, either
 * afterwards or inside the probe's Update as game code would. On-screen controls turn touches into
 * the same virtual buttons and axes that scripts and key mappings drive. This state is static and
 * shared between tests, so the fixture resets it on both sides.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt {
namespace {

// Runs a check during every frame's Update, where game code reads input.
class InputProbe : public Component {
 public:
  void Update() override {
    // Many tests set no callback but still run frames, and calling an empty std::function throws.
    if (onUpdate) onUpdate();
  }
  // Callbacks capture the test's local variables by reference, so no frame may run once the test
  // body has returned.
  std::function<void()> onUpdate;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    InputFeed::Reset();
    CrossInput::ClearMappings();
    // Touch positions in the tests rely on this size: the screen's centre is at 640, 360.
    UiScreen::SetSize(1280, 720);
    Scene::SetCurrent(&scene);
    scene.Awaken();
    probe = scene.CreateObject("Probe")->AddComponent<InputProbe>();
  }
  void TearDown() override {
    CrossInput::ClearMappings();
    InputFeed::Reset();
    // The stick test doubles the screen, so the size is put back for whatever runs next.
    UiScreen::SetSize(1280, 720);
    Scene::SetCurrent(nullptr);
  }
  void Frame() { scene.Frame(1.0f / 60); }

  // A full-screen canvas with one on-screen control of `size` units centred at `pos`.
  template <typename T>
  T* Control(Vector2 pos, Vector2 size) {
    // The first control creates the canvas and later ones share it, so two controls can be used in
    // one test.
    if (!canvas) {
      GameObject* c = scene.CreateObject("Canvas");
      c->AddComponent<RectTransform>();
      canvas = c->AddComponent<Canvas>();
    }
    GameObject* o = scene.CreateObject("Control", &canvas->transform());
    auto* rt = o->AddComponent<RectTransform>();
    // Counted from the canvas centre: {-300, 0} on a 1280 by 720 screen puts the control at 340,
    // 360.
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    o->AddComponent<Image>();
    return o->AddComponent<T>();
  }

  Scene scene{"input"};
  InputProbe* probe = nullptr;
  Canvas* canvas = nullptr;
};

// ---- The touch-joystick library's buttons -------------------------------------------------------

TEST_F(InputTest, AScriptPressIsSeenAsPressedDuringExactlyTheNextFrame) {
  std::vector<std::string> seen;
  probe->onUpdate = [&seen] {
    seen.push_back(std::string(CrossInput::GetButtonDown("Jump") ? "down" : "-") +
                   (CrossInput::GetButton("Jump") ? "+held" : "") + (CrossInput::GetButtonUp("Jump") ? "+up" : ""));
  };
  Frame();
  CrossInput::SetButtonDown("Jump");  // `button Jump press`: down and up between two frames
  CrossInput::SetButtonUp("Jump");
  Frame();
  Frame();
  CrossInput::SetButtonDown("Jump");  // `button Jump hold`
  Frame();
  Frame();
  CrossInput::SetButtonUp("Jump");
  Frame();
  Frame();
  // One entry per frame. A press and release before the same frame show as down and up without
  // held. With the hold, down lasts one frame, held lasts until the release, and up appears once.
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "down+up", "-", "down+held", "-+held", "-+up", "-"}));
  EXPECT_EQ(CrossInput::GetAxis("Never Set"), 0);
  EXPECT_FALSE(CrossInput::GetButton("Never Set"));
}

TEST_F(InputTest, APressMadeDuringAFrameBelongsToTheNextOne) {
  int frame = 0;
  std::vector<int> downFrames;
  probe->onUpdate = [&] {
    ++frame;
    if (CrossInput::GetButtonDown("Toggle Walk")) downFrames.push_back(frame);
    if (frame == 2) CrossInput::SetButtonDown("Toggle Walk");  // game code, mid-frame
  };
  for (int i = 0; i < 4; ++i) Frame();
  // The button is never released, so its absence from frame 4 shows that down marks the start of a
  // press and not the held state.
  EXPECT_EQ(downFrames, (std::vector<int>{3}));
}

// ---- Keys, mouse, axes --------------------------------------------------------------------------

TEST_F(InputTest, KeysAreDownUpAndHeldPerFrameByName) {
  InputFeed::KeyDown("O");  // any case
  Frame();
  EXPECT_TRUE(Input::GetKeyDown("o"));
  EXPECT_TRUE(Input::GetKey(KeyCode::O));
  EXPECT_TRUE(CrossInput::GetKey("o"));
  InputFeed::KeyDown("o");  // a key repeat is no new press
  Frame();
  EXPECT_FALSE(Input::GetKeyDown("o"));
  EXPECT_TRUE(Input::GetKey("o"));
  InputFeed::KeyUp("o");
  InputFeed::KeyDown("space");  // pressed and released between two frames
  InputFeed::KeyUp("space");
  Frame();
  EXPECT_TRUE(Input::GetKeyUp("o"));
  EXPECT_FALSE(Input::GetKey("o"));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp("space"));
  EXPECT_FALSE(Input::GetKey("space"));
  EXPECT_EQ(Input::KeyName(KeyCode::LeftShift), "left shift");
  EXPECT_EQ(Input::KeyName(KeyCode::F1), "f1");

  Log::ClearCaptured();
  EXPECT_FALSE(Input::GetKey("jump"));
  EXPECT_FALSE(Input::GetKey("jump"));
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error && l.text.find("'jump'") != std::string::npos;
  EXPECT_EQ(errors, 1) << "an unknown key name is reported once";
}

TEST_F(InputTest, PlatformAxesComeFromKeysMouseAndDevices) {
  InputFeed::KeyDown("d");
  InputFeed::KeyDown("up");
  // Gives the mouse a known starting point. The next move is then 30 right and 10 down in value,
  // and the axes report a tenth of it: 3 and -1.
  InputFeed::PointerMove(100, 100);
  Frame();
  InputFeed::PointerMove(130, 90);
  Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1);
  EXPECT_EQ(Input::GetAxis("Vertical"), 1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1);
  EXPECT_EQ(Input::mousePosition(), Vector3(130, 90, 0));
  // The d key is still held and counts as 1, so the two sources add up to 0.5.
  InputFeed::SetPlatformAxis("Horizontal", -0.5f);  // a gamepad stick against the key
  InputFeed::Scroll(2);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0) << "no movement this frame";
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);

  // Desktop mappings drive the virtual controls from the devices.
  CrossInput::MapKey("space", "Jump");
  // The first name is the device axis and the second the virtual one, read through Input and
  // CrossInput respectively. Key and stick are both still in effect, so the virtual axis also
  // reads 0.5.
  CrossInput::MapAxis("Horizontal", "Horizontal");
  InputFeed::KeyDown("space");
  Frame();
  EXPECT_TRUE(CrossInput::GetButtonDown("Jump"));
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Horizontal"), 0.5f);
  InputFeed::KeyUp("space");
  Frame();
  EXPECT_TRUE(CrossInput::GetButtonUp("Jump"));
  EXPECT_FALSE(CrossInput::GetButton("Jump"));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesFrameByFrame) {
  Control<TouchButton>({0, 0}, {100, 100});
  std::vector<std::string> phases;
  auto record = [&phases] {
    std::string s;
    for (int i = 0; i < Input::touchCount(); ++i) {
      const Touch t = Input::GetTouch(i);
      // The phase is used as an index, so this order must match the values of the phase enum.
      static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
      s += std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)] + (t.overUI ? "(ui)" : "") + " ";
    }
    phases.push_back(s);
  };
  probe->onUpdate = record;
  InputFeed::TouchBegin(0, 640, 360);  // on the control
  Frame();
  InputFeed::TouchBegin(1, 10, 10);
  InputFeed::TouchMove(0, 650, 360);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 10);
  InputFeed::TouchEnd(0, 650, 360);
  InputFeed::TouchEnd(1, 10, 10);
  InputFeed::TouchBegin(2, 20, 20);  // a tap shorter than a frame
  InputFeed::TouchEnd(2, 20, 20);
  Frame();
  Frame();
  Frame();
  // Finger 2 began and ended before the third frame, so its Ended is held back to the fourth and
  // neither phase is lost. Fingers 0 and 1 are gone one frame after their Ended.
  EXPECT_EQ(phases, (std::vector<std::string>{"0:Began(ui) ", "0:Moved(ui) 1:Began ", "0:Ended(ui) 1:Ended 2:Began ",
                                              "2:Ended ", ""}));
  Log::ClearCaptured();
  // No touch is left, so index 3 is out of range and gives a placeholder with finger -1 and a
  // logged error.
  EXPECT_EQ(Input::GetTouch(3).fingerId, -1);
  ASSERT_FALSE(Log::Captured().empty());
  EXPECT_TRUE(Log::Captured().back().error);
}

// ---- On-screen controls -------------------------------------------------------------------------

TEST_F(InputTest, TouchStickAxesStayInsideTheUnitCircleAndReturnToRest) {
  struct Case {
    Vector2 offset;  // pixels from the stick's centre
    float x, y;
  };
  // With a range of 100, {50, 0} gives 0.5. {300, 400} is 500 long, so it is shortened to length 1
  // in the same direction: 0.6 and 0.8.
  const Case cases[] = {
      {{50, 0}, 0.5f, 0}, {{0, -100}, 0, -1}, {{300, 0}, 1, 0}, {{300, 400}, 0.6f, 0.8f}, {{-30, 40}, -0.3f, 0.4f},
  };
  auto* stick = Control<TouchStick>({0, 0}, {300, 300});
  stick->movementRange = 100;
  for (const Case& c : cases) {
    // A tenth of the offset keeps the press on the control, which reaches 150 from its centre.
    // Deflection counts from that centre and not from the press: {50, 0} starts at 5 and must
    // still read 0.5, not 0.45.
    InputFeed::TouchBegin(4, 640 + c.offset.x * 0.1f, 360 + c.offset.y * 0.1f);  // press near the centre
    Frame();
    InputFeed::TouchMove(4, 640 + c.offset.x, 360 + c.offset.y);  // drag out, even past the edge
    Frame();
    EXPECT_NEAR(CrossInput::GetAxis("Horizontal"), c.x, 1e-5f) << c.offset.x << "," << c.offset.y;
    EXPECT_NEAR(CrossInput::GetAxis("Vertical"), c.y, 1e-5f) << c.offset.x << "," << c.offset.y;
    EXPECT_LE(stick->value().magnitude(), 1.0f + 1e-5f);
    InputFeed::TouchEnd(4, 640 + c.offset.x, 360 + c.offset.y);
    Frame();
    EXPECT_EQ(CrossInput::GetAxis("Horizontal"), 0);
    EXPECT_EQ(CrossInput::GetAxis("Vertical"), 0);
  }
  // The range is in canvas units: on a doubled screen the same deflection needs twice the pixels.
  UiScreen::SetSize(2560, 1440);
  // The centre is now 1280, 720 and one canvas unit covers two pixels, so 100 pixels are 50 units,
  // half the range. The press alone deflects the stick, without a move.
  InputFeed::TouchBegin(4, 1280 + 100, 720);
  Frame();
  EXPECT_NEAR(CrossInput::GetAxis("Horizontal"), 0.5f, 1e-5f);
  // Hiding the stick mid-drag lets go of it.
  stick->gameObject().SetActive(false);
  // No frame runs after the hiding, so the axis must drop at once.
  EXPECT_EQ(CrossInput::GetAxis("Horizontal"), 0);
}

TEST_F(InputTest, TouchButtonAndTouchPadFeedTheVirtualControlsInTheSameFrame) {
  auto* jump = Control<TouchButton>({-300, 0}, {100, 100});
  jump->buttonName = "Jump";
  auto* pad = Control<TouchPad>({300, 0}, {400, 400});
  pad->sensitivity = 0.5f;
  std::vector<std::string> seen;
  probe->onUpdate = [&seen] {
    // The axis is logged times ten and rounded, so float noise cannot disturb the text comparison.
    seen.push_back(std::string(CrossInput::GetButtonDown("Jump") ? "jump " : "") +
                   (CrossInput::GetButton("Jump") ? "held " : "") + "x=" +
                   std::to_string(static_cast<int>(std::lround(CrossInput::GetAxis("Mouse X") * 10))));
  };
  InputFeed::TouchBegin(0, 340, 360);  // the jump button
  InputFeed::TouchBegin(1, 940, 360);  // the look pad
  Frame();
  // Moves within one frame add up: 20 pixels at sensitivity 0.5 give 10, logged as 100. The later
  // move from 960 to 930 gives -15, logged as -150.
  InputFeed::TouchMove(1, 950, 360);
  InputFeed::TouchMove(1, 960, 360);
  Frame();
  Frame();  // the finger rests: no look input
  InputFeed::TouchEnd(0, 340, 360);
  InputFeed::TouchMove(1, 930, 360);
  Frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"jump held x=0", "held x=100", "held x=0", "x=-150"}));
  EXPECT_TRUE(CrossInput::GetButtonUp("Jump"));
}

TEST_F(InputTest, ResetOnRestartForgetsEveryHeldInput) {
  Control<TouchButton>({0, 0}, {100, 100});
  InputFeed::KeyDown("left shift");
  InputFeed::PointerDown(640, 360);
  CrossInput::SetAxis("Vertical", 1);
  Frame();
  // Proves the inputs were really held, otherwise the checks after the reset would pass without
  // showing anything.
  ASSERT_TRUE(CrossInput::GetButton("Jump"));
  ASSERT_TRUE(Input::GetKey("left shift"));
  InputFeed::KeyDown("a");  // queued, never applied
  InputFeed::Reset();  // what an app restart runs
  Frame();
  EXPECT_FALSE(Input::GetKey("left shift"));
  EXPECT_FALSE(Input::GetKey("a"));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(CrossInput::GetButton("Jump"));
  EXPECT_EQ(CrossInput::GetAxis("Vertical"), 0);
  EXPECT_FALSE(EventSystem::IsPointerDown(-1));
}

}  // namespace
}  // namespace pt
