// The window app against a real display (Xvfb in CI): events from SDL reach the UI and the
// virtual controls, the app's own panels take what they cover, focus and minimising pause the
// game, cameras render into textures and frames are captured. Skips without a display.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/backend/desktop/Audio.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/backend/desktop/DesktopInput.h"
#include "platform/backend/desktop/DevOverlay.h"
#include "platform/backend/desktop/VideoPanel.h"
#include "platform/backend/desktop/Window.h"
#include "platform/camera.h"
#include "platform/data.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt::desktop {
namespace {

// Half the 1280x720 reference canvas each way, so canvas units halve into window points. The click
// points, finger positions and pixel offsets written out in the tests are worked out for this size
// and have to be redone if it changes.
constexpr int kW = 640, kH = 360;

// A DISPLAY that is set but empty counts as no display. SetUp and TearDown both ask this, so a
// skipped test does no teardown.
bool HasDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Records what the game side sees: app focus and pause, post-render captures, axis values.
class AppProbe : public Component {
 public:
  // Focus and pause go into one list, so a test can check the order between them as well as their
  // number.
  void OnApplicationFocus(bool focused) override { events.push_back(focused ? "focus" : "blur"); }
  void OnApplicationPause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
  // The axes are sampled inside the game frame, so after a Step the test reads what a component
  // saw in that frame. Drag movement lasts a single frame and would be easy to miss otherwise.
  void Update() override {
    mouseX = CrossInput::GetAxis("Mouse X");
    vertical = CrossInput::GetAxis("Vertical");
    ++updates;
  }
  // One capture for each request. The pointer is cleared afterwards so that later frames neither
  // overwrite the picture nor write into a texture the test has let go.
  void OnPostRender() override {
    if (captureInto) ScreenCapture::CaptureFrame(*captureInto);
    captureInto = nullptr;
  }
  std::vector<std::string> events;
  // Not owned: the test points it at its own texture, which must live until the next drawn frame.
  RenderTexture* captureInto = nullptr;
  float mouseX = 0, vertical = 0;
  int updates = 0;
};

// Each test gets a fresh runtime and its own window, then drives them by queuing SDL events and
// calling Step, which handles the queue and runs a frame. The frame length is fixed at 1/60 s, so
// a count of steps is a known stretch of game time however slow the machine is: 30 steps are half
// a second. Tests about real time close this window and open another without the fixed length.
class DesktopAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    RuntimeOptions o;
    o.seed = 3;
    Runtime::Init(o);
    // Input state is static and outlives a test, so a key or axis left held by the one before is
    // cleared here.
    InputFeed::Reset();
    CrossInput::Reset();
    DesktopOptions d;
    d.width = kW;
    d.height = kH;
    d.vsync = false;
    d.frameSeconds = 1.0f / 60;
    // A failed open ends SetUp before the probe exists. GoogleTest then leaves out the test body
    // but still runs TearDown.
    ASSERT_TRUE(app.Open(d));
    probe = Runtime::scene().CreateObject("Probe")->AddComponent<AppProbe>();
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped, and then nothing was started. Otherwise Close is
    // called even if the test has already closed the window itself.
    if (!HasDisplay()) return;
    app.Close();
    Runtime::Shutdown();
  }

  // The assertion returns from this helper only, so the calling test carries on after a failure.
  // Tests that expect Step to return false call it directly.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(app.Step());
  }
  uint32_t WindowId() { return SDL_GetWindowID(app.window().handle()); }
  // Only the message is queued; the real window is neither minimised nor unfocused by it. The app
  // acts on it in the next Step.
  void PushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = which;
    SDL_PushEvent(&e);
  }
  // Only the key code is filled in; scancode, modifiers and repeat stay zero. Nothing changes
  // until a Step takes the event from the queue.
  void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  // Coordinates are window points counted down from the top-left corner, as SDL reports them.
  void PushButton(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = WindowId();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  // The movement is passed apart from the position because a hand-made event has no earlier one
  // for SDL to measure from.
  void PushMotion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
  // SDL gives finger positions as fractions of the window from its top-left, so x 0.25 means point
  // 160 of 640.
  void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
  }
  // Press and release fall in separate frames, so the UI sees the button held for one frame before
  // it is let go. A click therefore moves the game on by two frames.
  void Click(int x, int y) {
    PushButton(x, y, true);
    Steps(1);
    PushButton(x, y, false);
    Steps(1);
  }

  // A 1280x720-reference canvas with a button of 200 x 100 canvas units at its centre: at
  // 640 x 360 it covers 270..370 x 155..205 in window points.
  Button* MakeButton(int& clicks) {
    GameObject* canvas = Runtime::scene().CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* b = Runtime::scene().CreateObject("Button", &canvas->transform());
    auto* rt = b->AddComponent<RectTransform>();
    rt->sizeDelta = {200, 100};
    // As bytes about 255, 153, 191. The pixel checks know the button by its high red and clearly
    // lower green, so a change of colour has to keep that gap.
    b->AddComponent<Image>()->color = Color(1.0f, 0.6f, 0.75f);
    auto* button = b->AddComponent<Button>();
    // The handler holds a reference to the caller's counter, which must outlive every click
    // delivered to the button.
    button->onClickHandlers.Add(Handler::Lambda([&clicks] { ++clicks; }));
    return button;
  }

  DesktopApp app;
  AppProbe* probe = nullptr;
};

TEST_F(DesktopAppTest, ClicksReachUiButtonsWhereTheyAreDrawn) {
  int clicks = 0;
  MakeButton(clicks);
  Steps(1);
  Click(320, 180);
  EXPECT_EQ(clicks, 1) << "window points map to the UI's bottom-left pixels";
  // The button covers y 155 to 205, so 160 lies five points inside its top edge and 150 five
  // points outside.
  Click(320, 160);  // near the button's top edge
  EXPECT_EQ(clicks, 2);
  Click(320, 150);  // just above it
  Click(40, 300);
  EXPECT_EQ(clicks, 2);

  // What is drawn is where the click lands: the button's pink sits under the click point.
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(px, w, h));
  ASSERT_EQ(w, kW);
  // Frames come as four bytes a pixel, row by row from the top. Pixel (320, 180) starts at (180 *
  // 640 + 320) * 4 = 462080.
  const uint8_t* c = &px[(size_t(180) * size_t(w) + 320) * 4];
  EXPECT_GT(c[0], 230);
  EXPECT_LT(c[1], 180);
}

TEST_F(DesktopAppTest, ATurnedPictureIsDrawnAtItsAngle) {
  int clicks = 0;
  Button* b = MakeButton(clicks);
  b->GetComponent<RectTransform>()->sizeDelta = {200, 200};  // 100 x 100 pixels on this screen
  b->transform().setLocalEulerAngles({0, 0, 45});              // a diamond, like a wheel mid-spin
  Steps(1);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(px, w, h));
  auto pink = [&](int x, int y) {
    const uint8_t* c = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return c[0] > 230 && c[1] < 190;
  };
  EXPECT_TRUE(pink(320, 180)) << "the middle";
  // The square's half side is 50 pixels, so turned by 45 degrees its tips reach 50 * 1.414, about
  // 70.7, from the centre. A point 66 above the centre is inside the diamond but outside the
  // unturned square.
  EXPECT_TRUE(pink(320, 180 - 66)) << "a tip of the diamond reaches past the square's edge";
  // An offset of 45 each way is within the unturned square's 50. The diamond holds only points
  // whose two offsets add up to at most 70.7, and these make 90.
  EXPECT_FALSE(pink(320 - 45, 180 - 45)) << "the square's corner is empty once turned";
}

TEST_F(DesktopAppTest, KeysDriveRawKeysAndVirtualAxesButTheAppsKeysStayOut) {
  PushKey(SDLK_w, true);
  Steps(1);
  EXPECT_TRUE(Input::GetKey("w"));
  EXPECT_FLOAT_EQ(probe->vertical, 1.0f) << "desktop.json maps w onto Vertical";
  PushKey(SDLK_w, false);
  Steps(1);
  EXPECT_FALSE(Input::GetKey("w"));
  EXPECT_FLOAT_EQ(probe->vertical, 0.0f);

  // The starting state is remembered instead of assumed, and the second press has to bring it
  // back.
  const bool wasFullscreen = app.window().isFullscreen();
  PushKey(SDLK_F11, true);
  Steps(1);
  EXPECT_NE(app.window().isFullscreen(), wasFullscreen);
  EXPECT_FALSE(Input::GetKeyDown("f11")) << "the fullscreen key is the app's";
  // The release comes first so that the next event is a new press and not the same one still held.
  // One Step handles both.
  PushKey(SDLK_F11, false);
  PushKey(SDLK_F11, true);
  Steps(1);
  EXPECT_EQ(app.window().isFullscreen(), wasFullscreen);
}

TEST_F(DesktopAppTest, DraggingOverTheWorldTurnsTheLookAxisButDraggingOnUiDoesNot) {
  int clicks = 0;
  MakeButton(clicks);
  Steps(1);
  PushButton(40, 300, true);
  PushMotion(50, 300, 10, 0);
  Steps(1);
  EXPECT_FLOAT_EQ(probe->mouseX, 1.0f) << "10 pixels at 0.1 a pixel";
  // No new motion is queued although the button is still down, so the axis has to fall back to
  // zero by itself.
  Steps(1);
  EXPECT_FLOAT_EQ(probe->mouseX, 0.0f) << "a drag is movement of one frame";
  PushButton(50, 300, false);
  Steps(1);

  // The same 10-pixel movement as before; only the place of the press differs. The earlier drag
  // was released first, so this one counts as a new drag.
  PushButton(320, 180, true);  // on the button
  PushMotion(330, 180, 10, 0);
  Steps(1);
  EXPECT_FLOAT_EQ(probe->mouseX, 0.0f);
  PushButton(330, 180, false);
  Steps(1);
}

TEST_F(DesktopAppTest, FingersBecomeTouchesNumberedFromZero) {
  // SDL's finger ids are arbitrary, so the game numbers fingers in the order they land: 9001
  // becomes 0 and 42 becomes 1. For the second finger, y is (1 - 0.25) * 360 = 270 once counted
  // from the bottom.
  PushFinger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f);
  PushFinger(SDL_FINGERDOWN, 42, 0.75f, 0.25f);
  Steps(1);
  ASSERT_EQ(Input::touchCount(), 2);
  const Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
  EXPECT_EQ(a.fingerId, 0);
  EXPECT_EQ(b.fingerId, 1);
  EXPECT_FLOAT_EQ(a.position.x, 160);
  EXPECT_FLOAT_EQ(a.position.y, 180);
  EXPECT_FLOAT_EQ(b.position.y, 270) << "y counts up from the bottom";
  PushFinger(SDL_FINGERUP, 9001, 0.25f, 0.5f);
  Steps(1);
  // Finger 42 still holds number 1, so the newcomer gets the freed 0. The search below goes
  // through all touches because their order in the list is not part of the check.
  PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
  Steps(1);
  bool sawZero = false;
  for (int i = 0; i < Input::touchCount(); ++i) sawZero |= Input::GetTouch(i).fingerId == 0;
  EXPECT_TRUE(sawZero) << "a lifted finger's number is handed out again";
  EXPECT_EQ(app.input().fingerCount(), 2);
  PushFinger(SDL_FINGERUP, 42, 0.75f, 0.25f);
  PushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f);
  // Two frames leave room for the lifted fingers to be reported as ended before the count has to
  // be zero.
  Steps(2);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(DesktopAppTest, AGamepadDrivesTheVirtualAxesAndButtonsThroughTheBindings) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test Pad";
  // Returns a device index, or a negative number where SDL cannot make virtual pads; the test then
  // skips.
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
  Steps(2);  // the added-device event opens it
  ASSERT_EQ(app.input().gamepadCount(), 1);
  // A device index is only a place in SDL's current list, so it is turned into the instance id
  // first. The lookup finds only joysticks that are already open, which is why the app must have
  // taken the pad up before this.
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(pad, nullptr);
  // Virtual pads report through their joystick; SDL turns that into controller events.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // stick pushed forward
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  // Two frames, because the new pad state has to pass through SDL's joystick update and come out
  // as controller events before a game frame can see it.
  Steps(2);
  EXPECT_FLOAT_EQ(probe->vertical, 1.0f) << "desktop.json: lefty, scale -1, onto Vertical";
  EXPECT_TRUE(CrossInput::GetButton("Jump"));
  EXPECT_TRUE(Input::GetKey("joystick button 0"));
  // 2000 of 32767 is about 0.06 of the full travel, the kind of drift a resting stick shows. It
  // has to read as exactly zero.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 2000);  // inside the dead zone
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  Steps(2);
  EXPECT_FLOAT_EQ(probe->vertical, 0.0f);
  EXPECT_FALSE(CrossInput::GetButton("Jump"));
  // The stick is pushed again so that the axis is held at the moment the pad goes; otherwise the
  // last check would pass with nothing to release.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32767);
  Steps(2);
  SDL_JoystickDetachVirtual(index);
  Steps(2);
  EXPECT_EQ(app.input().gamepadCount(), 0);
  EXPECT_FLOAT_EQ(probe->vertical, 0.0f) << "an unplugged pad lets go of what it held";
}

TEST_F(DesktopAppTest, ResizingTheWindowResizesTheUiAndTheCameras) {
  // The window system may apply the new size later, so the loop gives it up to 20 frames with 10
  // ms between them. The checks after it fail if the size never arrives.
  SDL_SetWindowSize(app.window().handle(), 800, 500);
  for (int i = 0; i < 20 && UiScreen::width() != 800; ++i) {
    Steps(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(UiScreen::width(), app.window().drawableWidth());
  EXPECT_EQ(UiScreen::height(), app.window().drawableHeight());
  EXPECT_EQ(Camera::screenWidth(), app.window().drawableWidth());
  EXPECT_EQ(UiScreen::width(), 800);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(px, w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 500);
}

TEST_F(DesktopAppTest, LosingFocusOrMinimisingPausesTheGameUntilItComesBack) {
  Steps(2);
  const int before = Time::frameCount();
  const int updates = probe->updates;
  // No release is ever queued for this key. Only the app's own handling of the lost focus can let
  // it go, which is checked once the game is back.
  PushKey(SDLK_w, true);
  Steps(1);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Steps(3);
  EXPECT_TRUE(app.paused());
  // The one added frame is the step that took the key press; the three steps after the focus went
  // add none.
  EXPECT_EQ(Time::frameCount(), before + 1) << "no game frames while paused";
  EXPECT_EQ(probe->updates, updates + 1);
  EXPECT_EQ(probe->events, (std::vector<std::string>{"blur", "pause"}));

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Steps(1);
  EXPECT_FALSE(app.paused());
  EXPECT_EQ(Time::frameCount(), before + 2);
  EXPECT_FALSE(Input::GetKey("w")) << "a key held when the focus went is let go";
  EXPECT_FLOAT_EQ(probe->vertical, 0.0f);

  // The queued event says nothing about focus, so this round adds only a pause and a resume to the
  // list, with no blur or focus.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Steps(2);
  EXPECT_TRUE(app.paused());
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Steps(1);
  EXPECT_FALSE(app.paused());
  EXPECT_EQ(probe->events, (std::vector<std::string>{"blur", "pause", "focus", "resume", "pause", "resume"}));
}

TEST_F(DesktopAppTest, TheRewardedVideoCoversTheGameAndClosesByItsButtonOrByItself) {
  int clicks = 0;
  MakeButton(clicks);
  // Ready after 0.1 s and over after 1 s. Ten steps are 0.17 s, enough to become ready. Later, 30
  // steps are 0.5 s, past 0.4 of the video, and 35 more make 1.08 s, past its end.
  RewardedVideo::UseDesktopBehaviour(0.1f, 1.0f);
  Steps(10);
  ASSERT_TRUE(RewardedVideo::IsReady());
  std::vector<uint8_t> before, during;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(before, w, h));
  RewardedVideo::Show();
  Steps(1);
  ASSERT_TRUE(RewardedVideo::showing());
  ASSERT_TRUE(app.ReadFrame(during, w, h));
  long changed = 0;
  // A pixel counts as changed when its red and green differences add up to more than 40. More than
  // half the screen's 230400 pixels must have changed.
  for (size_t i = 0; i < before.size(); i += 4)
    changed += std::abs(before[i] - during[i]) + std::abs(before[i + 1] - during[i + 1]) > 40;
  EXPECT_GT(changed, long(w) * h / 2) << "the panel covers the screen";
  EXPECT_TRUE(app.WriteScreenshot(std::string(PT_BIN_DIR) + "/../shots/video.png"));

  // The centre lies over both the panel and the button, so this shows that the panel takes the
  // click and that a click away from its close button does not end the video.
  Click(320, 180);
  EXPECT_EQ(clicks, 0) << "the button under the panel is out of reach";
  EXPECT_TRUE(RewardedVideo::showing());
  // The close button's place comes from the panel's own layout function, so the test follows if
  // the layout is moved.
  const VideoPanel::Layout l = VideoPanel::LayoutFor(kW, kH);
  Click(int(l.closeX), int(l.closeY));
  EXPECT_FALSE(RewardedVideo::showing());
  Click(320, 180);
  EXPECT_EQ(clicks, 1);

  // A video shown once is used up, so the wait for the next to become ready starts again.
  Steps(10);
  ASSERT_TRUE(RewardedVideo::IsReady());
  RewardedVideo::Show();
  Steps(30);
  EXPECT_TRUE(RewardedVideo::showing());
  EXPECT_GT(RewardedVideo::showProgress(), 0.4f);
  Steps(35);
  EXPECT_FALSE(RewardedVideo::showing()) << "the video ends itself";
}

TEST_F(DesktopAppTest, TheOverlayListsTheSceneSelectsByClickAndTakesItsOwnClicks) {
  int clicks = 0;
  MakeButton(clicks);
  GameObject* cam = Runtime::scene().CreateObject("Eye Camera");
  // An unusual value, so that finding 42 in the field list shows it was read from this camera.
  cam->AddComponent<Camera>()->fieldOfView = 42;
  Store::SetInt("coins", 1234);
  Store::SetString("name", "Mia");
  PushKey(SDLK_F1, true);
  Steps(2);
  ASSERT_TRUE(app.overlay().visible());
  const auto& tree = app.overlay().treeLines();
  // Stays -1 when no line names the camera, which the assertion catches before the number is used
  // to find a row.
  int camLine = -1;
  for (size_t i = 0; i < tree.size(); ++i)
    if (tree[i].find("Eye Camera") != std::string::npos) camLine = int(i);
  ASSERT_GE(camLine, 0);
  bool sawButton = false;
  for (const std::string& line : tree) sawButton |= line.find("  Button") != std::string::npos;
  EXPECT_TRUE(sawButton) << "children are indented under their parent";

  const UiRect r = app.overlay().treeLineRect(camLine);
  ASSERT_GT(r.width, 0);
  Click(int(r.x + 20), int(r.y + r.height / 2));
  EXPECT_EQ(app.overlay().selected(), cam);
  bool sawFov = false;
  for (const std::string& line : app.overlay().fieldLines()) sawFov |= line.find("fieldOfView = 42") != std::string::npos;
  EXPECT_TRUE(sawFov);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the store list refreshes a few times a second
  Steps(1);
  const auto& store = app.overlay().storeLines();
  EXPECT_NE(std::find(store.begin(), store.end(), "coins = 1234"), store.end());
  EXPECT_NE(std::find(store.begin(), store.end(), "name = \"Mia\""), store.end());

  EXPECT_TRUE(app.WriteScreenshot(std::string(PT_BIN_DIR) + "/../shots/overlay.png"));

  EXPECT_EQ(clicks, 0);
  Click(320, 180);  // the button sits between the overlay's two columns
  EXPECT_EQ(clicks, 1);
  // As with the fullscreen key, a release is needed between the two presses; the second press then
  // hides the overlay.
  PushKey(SDLK_F1, false);
  PushKey(SDLK_F1, true);
  Steps(1);
  EXPECT_FALSE(app.overlay().visible());
}

TEST_F(DesktopAppTest, CamerasRenderIntoTexturesAndFramesAreCapturedAsDrawn) {
  GameObject* main = Runtime::scene().CreateObject("Main Camera");
  main->setTag("MainCamera");
  main->AddComponent<Camera>()->clearColor = Color(0.55f, 0.80f, 1.0f);
  GameObject* box = Runtime::scene().CreateObject("Box");
  box->transform().setPosition({0, 0, 5});
  auto* mr = box->AddComponent<MeshRenderer>();
  mr->SetColor(Color(1.0f, 0.2f, 0.2f));

  RenderTexture photo(64, 48);
  GameObject* eye = Runtime::scene().CreateObject("Photo Camera");
  eye->transform().setPosition({0, 0, 3});  // close up: the box fills the middle
  auto* cam = eye->AddComponent<Camera>();
  cam->targetTexture = &photo;
  cam->setEnabled(false);  // only rendered when asked
  // The version tells users of the texture that its picture is new, so a render has to change it.
  const uint32_t version = photo.version();
  cam->Render();
  EXPECT_NE(photo.version(), version);
  const Color centre = photo.GetPixel(32, 24);
  EXPECT_GT(centre.r, 0.6f);
  EXPECT_LT(centre.g, 0.5f) << "the red box, lit";
  EXPECT_GT(photo.GetPixel(1, 1).b, 0.8f) << "the sky around it";
  EXPECT_FLOAT_EQ(photo.GetPixel(1, 1).a, 1.0f);

  RenderTexture grabbed, midFrame;
  // Picked up by the probe after the next frame is rendered. The texture starts without a size and
  // takes the window's from the capture.
  probe->captureInto = &grabbed;
  Steps(1);
  ASSERT_EQ(grabbed.width(), kW);
  ASSERT_EQ(grabbed.height(), kH);
  std::vector<uint8_t> frame;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(frame, w, h));
  long off = 0;
  // The two reads may differ slightly, so a byte counts only when it is off by more than 8. Fewer
  // than one in a hundred may be, which is under 9216 of the frame's 921600 bytes.
  for (size_t i = 0; i < frame.size(); ++i) off += std::abs(int(frame[i]) - int(grabbed.pixels()[i])) > 8;
  EXPECT_LT(off, long(frame.size() / 100)) << "the capture is the frame on screen";
  EXPECT_GT(grabbed.GetPixel(kW / 2, kH / 2).r, 0.6f);

  ScreenCapture::CaptureFrame(midFrame);  // outside the frame: drawn on demand
  ASSERT_EQ(midFrame.width(), kW);
  EXPECT_GT(midFrame.GetPixel(kW / 2, kH / 2).r, 0.6f);
}

// A photo shown in a frame never comes back to the CPU; asking for its pixels reads it once.
// A photo saved to disk is read from the next drawn frame and written by the worker.
TEST_F(DesktopAppTest, APhotoInItsFrameStaysOnTheGpuAndASavedOneIsWrittenOffTheLoop) {
  GameObject* main = Runtime::scene().CreateObject("Main Camera");
  main->setTag("MainCamera");
  main->AddComponent<Camera>()->clearColor = Color(0.55f, 0.80f, 1.0f);
  GameObject* subject = Runtime::scene().CreateObject("Subject");
  // The photo camera is moved 40 units aside along with the subject, so any red on screen can only
  // come through the photo in its frame.
  subject->transform().setPosition({40, 0, 5});  // out of the main camera's view
  subject->AddComponent<MeshRenderer>()->SetColor(Color(1.0f, 0.2f, 0.2f));
  RenderTexture photo(64, 48);
  GameObject* eye = Runtime::scene().CreateObject("Photo Camera");
  eye->transform().setPosition({40, 0, 3});
  auto* cam = eye->AddComponent<Camera>();
  cam->targetTexture = &photo;
  cam->setEnabled(false);
  GameObject* frame = Runtime::scene().CreateObject("Frame");  // the photo on a quad facing the camera
  frame->transform().setPosition({0, 0, 4});
  frame->transform().setLocalScale({3, 2, 1});
  auto* shown = frame->AddComponent<MeshRenderer>();
  shown->mesh = PrimitiveMesh::Quad;
  shown->castShadows = false;
  shown->SetMainTexture(&photo);

  cam->Render();
  EXPECT_TRUE(photo.fetchPending()) << "drawn on the GPU, not read back";
  Steps(3);
  EXPECT_TRUE(photo.fetchPending()) << "shown for three frames, still not read back";
  std::vector<uint8_t> screen;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(screen, w, h));
  const uint8_t* mid = &screen[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
  EXPECT_GT(mid[0], 150);
  EXPECT_LT(mid[1], 120) << "the frame shows the red subject from the GPU copy";
  // Reading a pixel is what brings the picture back from the GPU and clears the pending mark, so
  // the checks that it is still pending must all come earlier.
  EXPECT_GT(photo.GetPixel(32, 24).r, 0.6f) << "asked for: read back";
  EXPECT_FALSE(photo.fetchPending());

  const std::string dir = ::testing::TempDir() + "pt-photos";
  // Cleared first, so that a file left by an earlier run cannot satisfy the checks below.
  std::filesystem::remove_all(dir);
  // True means the request was taken, not that the file is there. The frame is read at the next
  // Step and written by the worker, so both Step and FinishPhotos have to run before looking for
  // the files.
  ASSERT_TRUE(app.SaveFramePng(dir + "/shot.png"));
  ASSERT_TRUE(app.SaveTexturePng(photo, dir + "/photo.png"));
  EXPECT_FALSE(app.SaveTexturePng(RenderTexture{}, dir + "/empty.png")) << "nothing to save";
  Steps(1);
  app.FinishPhotos();
  ASSERT_TRUE(std::filesystem::exists(dir + "/shot.png"));
  ASSERT_TRUE(std::filesystem::exists(dir + "/photo.png"));
  EXPECT_GT(std::filesystem::file_size(dir + "/shot.png"), 1000u);
  // A photo asked for just before closing is still written, and a picture only the GPU held
  // comes home before the context goes.
  ASSERT_TRUE(app.SaveFramePng(dir + "/last.png"));
  // The earlier picture has already been read back, so a new one is drawn to have something only
  // the GPU holds. No Step follows before Close, which leaves both the pending file and this
  // texture for Close to finish.
  photo.Resize(64, 48);
  cam->Render();
  ASSERT_TRUE(photo.fetchPending());
  app.Close();
  EXPECT_TRUE(std::filesystem::exists(dir + "/last.png"));
  EXPECT_FALSE(photo.fetchPending());
  EXPECT_GT(photo.GetPixel(32, 24).r, 0.6f);
  std::filesystem::remove_all(dir);
}

TEST_F(DesktopAppTest, TheDeepestScreenCameraFillsTheScreen) {
  auto sky = [this] {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // The lambda returns a value, and GoogleTest's ASSERT macros work only in functions returning
    // void, hence EXPECT.
    EXPECT_TRUE(app.ReadFrame(px, w, h));
    return std::vector<int>{px[0], px[1], px[2]};  // the top-left corner is sky
  };
  GameObject* main = Runtime::scene().CreateObject("Main Camera");
  main->setTag("MainCamera");
  main->AddComponent<Camera>()->clearColor = Color(1.0f, 0.3f, 0.3f);
  GameObject* rig = Runtime::scene().CreateObject("Rig Camera");
  auto* over = rig->AddComponent<Camera>();
  over->clearColor = Color(0.3f, 1.0f, 0.3f);
  over->depth = 1;
  Steps(1);
  std::vector<int> c = sky();
  EXPECT_GT(c[1], c[0]) << "the rig's camera draws above the main one";
  over->setEnabled(false);
  Steps(1);
  c = sky();
  EXPECT_GT(c[0], c[1]);
  // The rig's camera is enabled again with its higher depth kept, so only its texture target stops
  // it from covering the main camera.
  RenderTexture target(32, 32);
  over->targetTexture = &target;
  over->setEnabled(true);
  Steps(1);
  c = sky();
  EXPECT_GT(c[0], c[1]) << "a camera drawing into a texture never takes the screen";
}

TEST_F(DesktopAppTest, WhatStandsOnTheGroundGetsASoftShadowAndWhatFloatsDoesNot) {
  GameObject* eye = Runtime::scene().CreateObject("Main Camera");
  eye->setTag("MainCamera");
  eye->AddComponent<Camera>();
  eye->transform().setPosition({0, 10, 0});
  eye->transform().setEulerAngles({90, 0, 0});  // straight down
  GameObject* ground = Runtime::scene().CreateObject("Ground");
  auto* g = ground->AddComponent<MeshRenderer>();
  g->mesh = PrimitiveMesh::Plane;
  g->SetColor(Color(0.8f, 0.95f, 0.8f));
  auto post = [](const char* name, float x, float bottom) {
    GameObject* o = Runtime::scene().CreateObject(name);
    // The posts are one unit tall and placed by their middle: the standing one has its centre at
    // 0.5 and touches the ground, while the floating one has it at 2 and spans 1.5 to 2.5.
    o->transform().setPosition({x, bottom + 0.5f, 0});
    o->transform().setLocalScale({0.3f, 1, 0.3f});
    o->AddComponent<MeshRenderer>()->SetColor(Color(1.0f, 0.7f, 0.8f));
  };
  post("Standing", -2, 0);
  post("Floating", 2, 1.5f);
  Steps(1);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(app.ReadFrame(px, w, h));
  // Ground pixels 0.3 units in front of each post's foot (clear of the post seen in perspective),
  // and far from both.
  auto brightness = [&](float worldX) {
    // A post reaches 0.15 from its centre, so 0.3 samples the ground just past its foot. Screen
    // points count y from the bottom and frame rows from the top, hence the flip when the pixel is
    // looked up.
    const Vector3 s = Camera::main()->WorldToScreenPoint({worldX, 0, worldX == 0 ? 0.0f : -0.3f});
    const uint8_t* c = &px[(size_t(h - 1 - int(s.y)) * size_t(w) + size_t(s.x)) * 4];
    return c[0] + c[1] + c[2];
  };
  // The figures are sums of three bytes, 0 to 765. A shadow must take off more than 30, while the
  // ground under the floating post may differ by no more than 12.
  const int open = brightness(0), besideStanding = brightness(-2), besideFloating = brightness(2);
  EXPECT_LT(besideStanding, open - 30) << "a soft shadow pools at the foot";
  EXPECT_NEAR(besideFloating, open, 12) << "nothing under what floats";
}

TEST_F(DesktopAppTest, AStalledFrameCountsAsATenthOfASecondAtMost) {
  // The fixture's window runs on a fixed frame length, so it is replaced by one that measures real
  // time. The first Step sets the moment from which the stall is counted.
  app.Close();
  DesktopOptions d;
  d.width = kW;
  d.height = kH;
  d.vsync = false;
  ASSERT_TRUE(app.Open(d));
  Steps(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  Steps(1);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  Steps(1);
  EXPECT_LT(Time::unscaledDeltaTime(), 0.1f);
}

TEST_F(DesktopAppTest, TheTargetFrameRateIsKeptWithoutVsync) {
  app.Close();
  DesktopOptions d;
  d.width = kW;
  d.height = kH;
  d.vsync = false;
  ASSERT_TRUE(app.Open(d));
  // Two frames let the pacing settle before the clock starts. Fifteen frames at 30 a second take
  // 0.5 s; the lower bound catches a loop that does not wait, and the wide upper one allows for a
  // busy machine.
  Time::setTargetFrameRate(30);
  Steps(2);
  const auto start = std::chrono::steady_clock::now();
  Steps(15);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rate is a static setting, so it is put back for whatever runs next.
  Time::setTargetFrameRate(60);
  EXPECT_GT(seconds, 0.4) << "15 frames at 30 per second take half a second";
  EXPECT_LT(seconds, 1.5);
}

TEST_F(DesktopAppTest, AFrameCountStopsTheLoopAndTheFirstSceneMustLoad) {
  app.Close();
  DesktopOptions d;
  d.width = kW;
  d.height = kH;
  d.vsync = false;
  d.frameSeconds = 1.0f / 60;
  // The third Step still draws its frame but returns false to end the loop, so only the first two
  // return true.
  d.frames = 3;
  ASSERT_TRUE(app.Open(d));
  EXPECT_TRUE(app.Step());
  EXPECT_TRUE(app.Step());
  EXPECT_FALSE(app.Step());
  EXPECT_GT(app.firstFrameMs(), 0.0);
  app.Close();

  d.firstScene = "no such scene";
  EXPECT_FALSE(app.Open(d));
  EXPECT_FALSE(app.isOpen());
  // Run gives the process exit code, so a first scene that fails to load ends in 1.
  EXPECT_EQ(DesktopApp::Run(d), 1);
}

TEST_F(DesktopAppTest, QuittingFromTheGameWritesTheSaveAndClosesTheWindow) {
  const std::string path = ::testing::TempDir() + "pt-quit-save.db";
  // Removed first, so the coins read back later cannot come from an earlier run.
  std::remove(path.c_str());
  ASSERT_TRUE(Store::Open(path));
  Steps(1);
  Store::SetInt("coins", 4321);  // written this frame, not yet at the end of one
  Device::Quit();
  EXPECT_FALSE(app.Step());
  EXPECT_FALSE(app.isOpen()) << "the window is closed at once";
  // Closed and opened again so that the value is read from the file and not from memory.
  Store::Close();
  ASSERT_TRUE(Store::Open(path));
  EXPECT_EQ(Store::GetInt("coins"), 4321);
  Store::Close();
  // Store and device are static, so both are put back for the tests that follow.
  Store::OpenInMemory();
  Device::Reset();
}

TEST(DesktopAudioTest, SourcesPlayOnMixerChannelsAndHandThemBackWhenDone) {
  // The dummy driver consumes sound in real time without a sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio;
  const bool ready = audio.Init();
  // SDL reads the variable while the device is being opened, so it is set only around that call
  // and does not reach later tests.
  unsetenv("SDL_AUDIODRIVER");
  if (!ready) GTEST_SKIP() << "SDL has no dummy sound driver here";
  Scene scene("audio");
  // These tests run without the Runtime, so they make their own scene current. It is a local
  // object and has to be unset again before it goes away.
  Scene::SetCurrent(&scene);
  scene.Awaken();
  GameObject* o = scene.CreateObject("Speaker");
  auto* loop = o->AddComponent<AudioSource>();
  auto* blip = o->AddComponent<AudioSource>();
  loop->playOnAwake = blip->playOnAwake = false;
  loop->clip = Resources::LoadAudio("Sounds/dance");
  loop->loop = true;
  blip->clip = Resources::LoadAudio("Sounds/click");
  ASSERT_NE(loop->clip, nullptr);
  ASSERT_NE(blip->clip, nullptr);

  loop->Play();
  blip->Play();
  EXPECT_EQ(audio.playingChannels(), 2);
  // Stopping frees the channel at once, with no Update needed, unlike a clip that runs out on the
  // mixer.
  loop->Stop();
  EXPECT_EQ(audio.playingChannels(), 1);
  // Waits up to 100 * 20 ms, two seconds, for the clip to run out. Update is called each time
  // because that is where a finished channel is passed back to its source.
  for (int i = 0; i < 100 && blip->isPlaying(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    audio.Update();
  }
  EXPECT_FALSE(blip->isPlaying()) << "the mixer's finished channel ends the source";
  EXPECT_EQ(audio.playingChannels(), 0);
  loop->Play();
  scene.DestroyImmediate(o);
  EXPECT_EQ(audio.playingChannels(), 0) << "a destroyed source is silenced";
  audio.Shutdown();
  Scene::SetCurrent(nullptr);
}

// The window opens the sound device only after its first frame: what the scene started before
// then sounds once the device is open, and what stopped or died meanwhile does not.
TEST(DesktopAudioTest, SourcesStartedWhileTheDeviceIsHeldPlayOnceItOpens) {
  Audio audio;
  audio.Hold();
  EXPECT_FALSE(audio.ready());
  Scene scene("audio");
  Scene::SetCurrent(&scene);
  scene.Awaken();
  GameObject* o = scene.CreateObject("Speaker");
  GameObject* gone = scene.CreateObject("Gone");
  auto* music = o->AddComponent<AudioSource>();
  auto* stopped = o->AddComponent<AudioSource>();
  auto* dying = gone->AddComponent<AudioSource>();
  // Three fates while the device is held: one plays on, one is stopped, one is destroyed. All
  // loop, so none can end by itself and blur the channel counts.
  for (AudioSource* s : {music, stopped, dying}) {
    s->playOnAwake = false;
    s->clip = Resources::LoadAudio("Sounds/dance");
    s->loop = true;
    ASSERT_NE(s->clip, nullptr);
  }
  music->Play();
  stopped->Play();
  dying->Play();
  stopped->Stop();
  scene.DestroyImmediate(gone);
  EXPECT_TRUE(music->isPlaying()) << "the game sees it playing while the device opens";
  EXPECT_EQ(audio.playingChannels(), 0);

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const bool ready = audio.Open();
  unsetenv("SDL_AUDIODRIVER");
  if (!ready) {
    // The skip leaves the test early, so this path does the same clean-up as the end of the test.
    audio.Shutdown();
    Scene::SetCurrent(nullptr);
    GTEST_SKIP() << "SDL has no dummy sound driver here";
  }
  EXPECT_TRUE(audio.ready());
  EXPECT_EQ(audio.playingChannels(), 1) << "only the source still playing starts";
  music->Stop();
  EXPECT_EQ(audio.playingChannels(), 0);
  music->Play();
  EXPECT_EQ(audio.playingChannels(), 1) << "later sources play at once";
  audio.Shutdown();
  Scene::SetCurrent(nullptr);
}

TEST(DesktopAudioTest, WithoutADeviceHeldSourcesKeepTheirStateAlone) {
  Audio audio;
  audio.Hold();
  Scene scene("audio");
  Scene::SetCurrent(&scene);
  scene.Awaken();
  auto* source = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = Resources::LoadAudio("Sounds/click");
  ASSERT_NE(source->clip, nullptr);
  source->Play();
  // SDL knows no driver of this name, so opening fails the same way on any machine.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(audio.Open());
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(audio.ready());
  EXPECT_EQ(Audio::active(), nullptr) << "the hooks go with the device";
  EXPECT_TRUE(source->isPlaying()) << "the game's state is kept as in headless runs";
  // With the hooks gone, Stop has only the source's own state to change and must still work.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  audio.Shutdown();
  Scene::SetCurrent(nullptr);
}

}  // namespace
}  // namespace pt::desktop
