// Desktop device mappings from content/input/desktop.json feeding the virtual controls.
#include "platform/input_bindings.h"

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pt {
namespace {

// Feeds key, pointer and gamepad events into mappings loaded from the default set and checks what
// arrives as virtual axes and buttons. The tests report device events first, advance the scene by
// one frame, and only then read CrossInput. The virtual controls and the captured log are static
// state that outlives a test, so the fixture resets the feed before and after each one and empties
// the log at the start. The last test turns to loading itself: faulty texts must be refused with a
// logged reason while the earlier mappings keep working.
class player_InputBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    Log::ClearCaptured();
    Scene::SetCurrent(&scene);
    scene.Awaken();
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against
    // missing mappings.
    ASSERT_TRUE(bindings.LoadDefault());
  }
  void TearDown() override {
    InputFeed::Reset();
    // The scene is a member and dies with the fixture after this call, so the global pointer to it
    // is cleared while it still exists.
    Scene::SetCurrent(nullptr);
  }
  void Frame() { scene.Frame(1.0f / 60); }
  // Matches a substring of error lines only, over everything captured since the last clear, so
  // clear the log before the step to be checked.
  static bool LoggedError(const std::string& part) {
    for (const LogLine& l : Log::Captured())
      if (l.error && l.text.find(part) != std::string::npos) return true;
    return false;
  }

  Scene scene{"bindings"};
  InputBindings bindings;
};

TEST_F(player_InputBindings, KeysDriveTheMovementAxesAsTheSumOfWhatIsHeld) {
  struct Step {
    const char* key;
    bool down;
    float horizontal, vertical;
  };
  // The rows build on each other, since nothing is released between them. With "d" and "right"
  // held, letting go of "d" leaves 1, "a" then gives 1 - 1 = 0, and letting go of "right" leaves
  // -1. The repeated "up" is undone by a single release, so repeats must not be counted as extra
  // holds.
  const Step steps[] = {
      {"w", true, 0, 1},       {"d", true, 1, 1},      {"right", true, 1, 1},  // both right keys: still 1
      {"d", false, 1, 1},      {"a", true, 0, 1},      {"s", true, 0, 0},      // opposites cancel
      {"right", false, -1, 0}, {"W", false, -1, -1},  {"s", false, -1, 0},    // names in any case
      {"a", false, 0, 0},      {"up", true, 0, 1},     {"up", true, 0, 1},     // key repeat
      {"up", false, 0, 0},     {"q", true, 0, 0},                              // not mapped
  };
  for (const Step& s : steps) {
    bindings.OnKey(s.key, s.down);
    Frame();
    EXPECT_FLOAT_EQ(CrossInput::GetAxis("Horizontal"), s.horizontal) << s.key << (s.down ? " down" : " up");
    EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), s.vertical) << s.key << (s.down ? " down" : " up");
  }
  // The axes are written only when the keys change them, so a script or touch stick keeps its value.
  CrossInput::SetAxis("Vertical", 0.3f);
  // Every mapped key is up by now, so the keys add up to 0; an axis rewritten each frame would
  // lose the 0.3 here.
  bindings.OnKey("q", true);
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), 0.3f);
}

TEST_F(player_InputBindings, ButtonsArePressedOnceAndReleasedWhenTheLastSourceLetsGo) {
  bindings.OnKey("space", true);
  Frame();
  EXPECT_TRUE(CrossInput::GetButtonDown("Jump"));
  bindings.OnGamepadButton("a", true);  // the same button from the pad: no second press
  Frame();
  EXPECT_FALSE(CrossInput::GetButtonDown("Jump"));
  // The pad's "a" still holds Jump, so this release must not end it; GetButtonUp comes only with
  // the last one.
  bindings.OnKey("space", false);
  Frame();
  EXPECT_TRUE(CrossInput::GetButton("Jump"));
  bindings.OnGamepadButton("a", false);
  Frame();
  EXPECT_FALSE(CrossInput::GetButton("Jump"));
  EXPECT_TRUE(CrossInput::GetButtonUp("Jump"));

  const std::pair<const char*, const char*> keys[] = {
      {"left shift", "Sprint"}, {"c", "Toggle Walk"}, {"t", "Slow Motion"}};
  for (const auto& [key, button] : keys) {
    bindings.OnKey(key, true);
    Frame();
    EXPECT_TRUE(CrossInput::GetButtonDown(button)) << key;
    bindings.OnKey(key, false);
    Frame();
    EXPECT_FALSE(CrossInput::GetButton(button)) << key;
  }
}

// The arrow keys and the d-pad walk and press the dance lanes in the same stroke: the town reads
// the axis, the dance scene the lane's button.
TEST_F(player_InputBindings, ArrowKeysAndTheDpadWalkAndPressTheDanceLanes) {
  struct Case {
    bool pad;
    const char* source;
    const char* button;
    float horizontal, vertical;
  };
  const Case cases[] = {{false, "left", "Dance Left", -1, 0}, {false, "down", "Dance Down", 0, -1},
                        {false, "up", "Dance Up", 0, 1},      {false, "right", "Dance Right", 1, 0},
                        {true, "dpleft", "Dance Left", -1, 0}, {true, "dpdown", "Dance Down", 0, -1},
                        {true, "dpup", "Dance Up", 0, 1},      {true, "dpright", "Dance Right", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    c.pad ? bindings.OnGamepadButton(c.source, true) : bindings.OnKey(c.source, true);
    Frame();
    EXPECT_TRUE(CrossInput::GetButtonDown(c.button));
    EXPECT_FLOAT_EQ(CrossInput::GetAxis("Horizontal"), c.horizontal);
    EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), c.vertical);
    // Let go before the next row, or opposites would cancel: "down" still held would turn the 1
    // expected from "up" into 0.
    c.pad ? bindings.OnGamepadButton(c.source, false) : bindings.OnKey(c.source, false);
    Frame();
    EXPECT_FALSE(CrossInput::GetButton(c.button));
  }
}

TEST_F(player_InputBindings, DragsLookForOneFrameAndSticksHoldWithADeadZone) {
  // A drag of 30 arrives as 3 and -10 as -1, a tenth with the sign kept. The second frame has no
  // new drag, so the axis falls back to 0.
  bindings.OnPointerDrag(30, -10);
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Mouse Y"), -1);
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Mouse X"), 0);

  struct Case {
    const char* axis;
    float value;
    const char* virtualAxis;
    float expected;
  };
  // Outside the dead zone the value passes unstretched: 0.7 stays 0.7. Both vertical stick axes
  // change sign on the way.
  const Case cases[] = {
      {"leftx", 0.7f, "Horizontal", 0.7f}, {"leftx", 0.1f, "Horizontal", 0},  // inside the dead zone
      {"lefty", -1, "Vertical", 1},                                          // pad y points down
      {"rightx", 0.5f, "Mouse X", 0.5f},  {"righty", 0.4f, "Mouse Y", -0.4f},
  };
  for (const Case& k : cases) {
    bindings.OnGamepadAxis(k.axis, k.value);
    Frame();
    Frame();  // a held stick keeps its value from frame to frame
    EXPECT_FLOAT_EQ(CrossInput::GetAxis(k.virtualAxis), k.expected) << k.axis << " " << k.value;
  }
  // A stick and a key on one axis add up, within -1..1.
  bindings.OnKey("w", true);
  // "lefty" is still at -1 from the table and gives 1, the key gives another 1, and the sum of 2
  // is cut to 1. With the stick at 0.5 below, the sum is 1 - 0.5 = 0.5.
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), 1);
  bindings.OnGamepadAxis("lefty", 0.5f);
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), 0.5f);

  // A trigger is an analogue axis driving a button. Moving from 0.8 to 0.9 stays on the pressed
  // side, so it is no new press; 0.2 is low enough to let go.
  bindings.OnGamepadAxis("righttrigger", 0.8f);
  Frame();
  EXPECT_TRUE(CrossInput::GetButtonDown("Sprint"));
  bindings.OnGamepadAxis("righttrigger", 0.9f);
  Frame();
  EXPECT_FALSE(CrossInput::GetButtonDown("Sprint"));
  EXPECT_TRUE(CrossInput::GetButton("Sprint"));
  bindings.OnGamepadAxis("righttrigger", 0.2f);
  Frame();
  EXPECT_FALSE(CrossInput::GetButton("Sprint"));

  bindings.OnGamepadButton("dpright", true);
  // "w" and the half-pushed "lefty" are still held, and "dpright" has just gone down without a
  // frame in between. A key left behind would show as 0.5 on Vertical, a stick as -0.5, and the
  // d-pad as 1 on Horizontal.
  bindings.ReleaseAll();
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), 0);
}

TEST_F(player_InputBindings, ABadFileIsNamedWithItsEntryAndTheOldMappingsStay) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // The second row names no target and the third names two: an entry needs exactly one of axis and
  // button.
  const Case cases[] = {
      {R"({"keys": [{"key": "hyperspace", "button": "Jump"}]})", "$.keys[0].key: \"hyperspace\" is not a key name"},
      {R"({"keys": [{"key": "w"}]})", "$.keys[0]: needs either \"axis\" or \"button\""},
      {R"({"keys": [{"key": "w", "axis": "Vertical", "button": "Jump"}]})", "needs either"},
      {R"({"gamepadButtons": [{"gamepadButton": "z", "button": "Jump"}]})", "not a gamepad button name"},
      {R"({"gamepadAxes": [{"gamepadAxis": "leftx", "axis": "Horizontal", "deadZone": 2}]})", "within 0..1"},
      {R"({"pointerDrag": [{"drag": "x", "axis": "Mouse X", "value": 1}]})", "use \"scale\" here"},
      {R"({"keys": [], "mouse": []})", "$.mouse: unknown key"},
      {R"({"keys": [)", "not valid JSON"},
  };
  const size_t before = bindings.bindingCount();
  for (const Case& k : cases) {
    // Cleared for each row, because the "bad.json" prefix is the same in all of them and an older
    // line would satisfy the check.
    Log::ClearCaptured();
    EXPECT_FALSE(bindings.LoadText(k.json, "bad.json")) << k.json;
    EXPECT_TRUE(LoggedError("InputBindings: bad.json: ")) << k.json;
    EXPECT_TRUE(LoggedError(k.reason)) << k.json;
  }
  EXPECT_FALSE(bindings.Load("input/no-such-file.json"));
  EXPECT_EQ(bindings.bindingCount(), before);
  // An equal count does not prove that the same mappings survived, so one of them is used as well.
  bindings.OnKey("w", true);
  Frame();
  EXPECT_FLOAT_EQ(CrossInput::GetAxis("Vertical"), 1);
}

}  // namespace
}  // namespace pt
