// The desktop backend's parts that need no display: key names, window-to-screen mapping, the
// slice borders read from pictures, sound sources' state, the build's synthesised sounds and the
// release of start-up code pages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/backend/desktop/CodePages.h"
#include "platform/backend/desktop/DesktopInput.h"
#include "platform/backend/desktop/TextureCache.h"
#include "platform/backend/desktop/UiRenderer.h"
#include "platform/data.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "support/TempFolder.h"

namespace pt::desktop {
namespace {

// Both Return and the keypad's Enter must give "return", so the game sees one key for either. Keys
// with no name, such as Caps Lock, F13 and keypad 5, come back as an empty string, which the loop
// below doesn't pass on to the input layer's check.
TEST(DesktopKeysTest, SdlKeysGetTheGamesNamesAndUnknownOnesNone) {
  const struct {
    SDL_Keycode key;
    const char* name;
  } cases[] = {
      {SDLK_w, "w"},           {SDLK_a, "a"},          {SDLK_z, "z"},           {SDLK_0, "0"},
      {SDLK_9, "9"},           {SDLK_SPACE, "space"},  {SDLK_RETURN, "return"}, {SDLK_KP_ENTER, "return"},
      {SDLK_LSHIFT, "left shift"}, {SDLK_RCTRL, "right ctrl"}, {SDLK_PAGEUP, "page up"}, {SDLK_F1, "f1"},
      {SDLK_F12, "f12"},       {SDLK_UP, "up"},        {SDLK_BACKSLASH, "\\"},  {SDLK_BACKQUOTE, "`"},
      {SDLK_CAPSLOCK, ""},     {SDLK_F13, ""},         {SDLK_KP_5, ""},
  };
  for (const auto& c : cases) {
    const std::string name = DesktopInput::KeyName(c.key);
    EXPECT_EQ(name, c.name) << "SDL key " << c.key;
    // Whatever we feed must be a name the input layer knows, or the game would log errors.
    if (!name.empty()) {
      EXPECT_TRUE(Input::IsKeyName(name)) << name;
    }
  }
}

TEST(DesktopKeysTest, EveryLetterDigitAndFunctionKeyIsKnownToTheInputLayer) {
  // Stepping through the key codes works because SDL numbers the letters, the digits and F1 to F12
  // in unbroken runs.
  for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k) EXPECT_TRUE(Input::IsKeyName(DesktopInput::KeyName(k)));
  for (SDL_Keycode k = SDLK_0; k <= SDLK_9; ++k) EXPECT_TRUE(Input::IsKeyName(DesktopInput::KeyName(k)));
  for (SDL_Keycode k = SDLK_F1; k <= SDLK_F12; ++k) EXPECT_TRUE(Input::IsKeyName(DesktopInput::KeyName(k)));
}

// Each mapping holds the window's size in points, then the drawable's in pixels. A point is scaled
// by drawable over window and its y is flipped: with 1280x720 on 2560x1440, (100, 50) scales to
// (200, 100) and becomes (200, 1440 - 100 = 1340). Normalised input is scaled by the drawable
// alone, so (0.5, 0.25) gives (1280, 0.75 * 1440 = 1080).
TEST(ScreenMappingTest, WindowPointsBecomeDrawablePixelsFromTheBottomLeft) {
  const struct {
    ScreenMapping m;
    Vector2 in, out;
    bool normalised;
  } cases[] = {
      {{1280, 720, 1280, 720}, {0, 0}, {0, 720}, false},         // top-left corner
      {{1280, 720, 1280, 720}, {1280, 720}, {1280, 0}, false},   // bottom-right
      {{1280, 720, 2560, 1440}, {100, 50}, {200, 1340}, false},  // high-DPI: two pixels a point
      {{800, 600, 1200, 900}, {400, 300}, {600, 450}, false},    // the centre stays the centre
      {{1280, 720, 2560, 1440}, {0.5f, 0.25f}, {1280, 1080}, true},
      {{1280, 720, 1280, 720}, {0, 1}, {0, 0}, true},
  };
  for (const auto& c : cases) {
    const Vector2 p = c.normalised ? c.m.FromNormalised(c.in.x, c.in.y) : c.m.FromWindow(c.in.x, c.in.y);
    EXPECT_FLOAT_EQ(p.x, c.out.x);
    EXPECT_FLOAT_EQ(p.y, c.out.y);
  }
}

// ---- Slice borders -------------------------------------------------------------------------

struct Picture {
  int w, h;
  // RGBA, four bytes a pixel, rows from the top with no padding between them. Pixels never set
  // stay clear black.
  std::vector<uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4, 0) {}
  // The colour becomes white even when `a` is 0, so only alpha tells a drawn pixel from a cut-out
  // one. The index isn't checked: x and y must lie inside the picture.
  void Set(int x, int y, uint8_t a) {
    uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = a;
  }
};

// A white rounded box with corner radius `r`, inset by `inset`, antialiased by coverage.
Picture RoundedBox(int w, int h, float r, int inset = 0) {
  Picture p(w, h);
  const float x0 = float(inset), y0 = float(inset), x1 = float(w - inset), y1 = float(h - inset);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The nearest point of the box shrunk by `r` on each side; along straight edges it lies
      // directly across, in a corner it is the arc's centre. The box must be at least 2r wide and
      // high, or the clamp's bounds would cross.
      const float cx = std::clamp(x + 0.5f, x0 + r, x1 - r), cy = std::clamp(y + 0.5f, y0 + r, y1 - r);
      // Signed distance from the pixel's centre to the outline, negative inside. In the pill's top
      // row, away from its ends, it is 31.5 - 32 = -0.5, which the next lines turn into full
      // alpha; at the corner pixel it is about 44.5 - 32 = 12.5, which gives zero.
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
      const bool inside = x + 0.5f >= x0 && x + 0.5f <= x1 && y + 0.5f >= y0 && y + 0.5f <= y1;
      p.Set(x, y, inside ? uint8_t(std::clamp(0.5f - d, 0.0f, 1.0f) * 255) : 0);
    }
  }
  return p;
}

TEST(SliceBorderTest, RoundedBoxesStretchByTheirMiddleAndOtherPicturesDoNot) {
  // The radius is half the height, so the ends are full half circles and only the columns between
  // them are alike.
  const Picture pill = RoundedBox(256, 64, 32);
  const Picture panel = RoundedBox(512, 400, 48, 6);
  Picture square(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) square.Set(x, y, 255);
  const Picture disc = RoundedBox(128, 128, 64);  // a round icon: no straight middle to stretch
  // A rounded badge with a round window in the middle: its middle column is not like the
  // columns near the corners, so stretching it there would smear the window.
  Picture badge = RoundedBox(200, 100, 20);
  // The hole reaches 30 pixels from the centre, across columns 70 to 130, well clear of the
  // 20-pixel corners. The outline alone would allow a border; the hole is what has to rule it out.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (std::hypot(x - 100.0f, y - 50.0f) < 30) badge.Set(x, y, 0);

  const int pillBorder = TextureCache::SliceBorder(pill.px.data(), pill.w, pill.h);
  EXPECT_EQ(pillBorder, 32) << "a pill keeps its round ends: the border is half its height";
  const int panelBorder = TextureCache::SliceBorder(panel.px.data(), panel.w, panel.h);
  // The border is held to a range because antialiasing blurs where the curve ends. Less than 54
  // would cut into the corner, and the stretch would distort it.
  EXPECT_GE(panelBorder, 48 + 6);  // at least the corner plus the inset
  EXPECT_LE(panelBorder, 80) << "but not much more: the middle is what stretches";
  EXPECT_EQ(TextureCache::SliceBorder(square.px.data(), 64, 64), 0) << "square corners stretch as they are";
  EXPECT_EQ(TextureCache::SliceBorder(disc.px.data(), 128, 128), 64) << "a disc is a pill both ways";
  EXPECT_EQ(TextureCache::SliceBorder(badge.px.data(), badge.w, badge.h), 0);
  // Zero is also the answer when there is nothing to measure: no pixels, or a picture as small as
  // 3 by 3.
  EXPECT_EQ(TextureCache::SliceBorder(nullptr, 10, 10), 0);
  EXPECT_EQ(TextureCache::SliceBorder(pill.px.data(), 3, 3), 0);
}

TEST(BleedEdgesTest, ClearPixelsTakeTheirNeighboursColourForTwoRingsAndStayClear) {
  // One row: opaque pink, then four clear black pixels, then opaque blue at the far end.
  std::vector<uint8_t> px = {255, 160, 200, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 100, 150, 255, 255};
  // The row is eight pixels wide: pink at 0, blue at 7, clear from 1 to 6. Two rings reach 1 and 2
  // from the left and 6 and 5 from the right, so 3 and 4 keep their black. Only colour may spread;
  // a changed alpha would make the picture visibly larger.
  TextureCache::BleedEdges(px.data(), 8, 1);
  auto at = [&](int x) { return std::vector<int>{px[x * 4], px[x * 4 + 1], px[x * 4 + 2], px[x * 4 + 3]}; };
  EXPECT_EQ(at(1), (std::vector<int>{255, 160, 200, 0})) << "the first ring, still clear";
  EXPECT_EQ(at(2), (std::vector<int>{255, 160, 200, 0})) << "the second ring";
  EXPECT_EQ(at(3), (std::vector<int>{0, 0, 0, 0})) << "beyond two rings nothing is sampled";
  EXPECT_EQ(at(6), (std::vector<int>{100, 150, 255, 0}));
  EXPECT_EQ(at(0), (std::vector<int>{255, 160, 200, 255})) << "coloured pixels are left alone";
  std::vector<uint8_t> clear(16, 0);
  TextureCache::BleedEdges(clear.data(), 2, 2);
  EXPECT_EQ(clear, std::vector<uint8_t>(16, 0)) << "a picture with nothing in it stays as it is";
}

// The radius is 14 pixels times the UI scale, but at most half the shorter side, so a bar 10 high
// gets 5. A rect that covers the whole screen gets 0, even when it overhangs by 10 on every side,
// since rounding would let the scene show at the screen's corners.
TEST(PlainRadiusTest, BoxesAreSoftlyRoundedButScreenDimmersAreNot) {
  EXPECT_FLOAT_EQ(UiRenderer::PlainRadius({100, 100, 300, 200}, 1.0f, 1280, 720), 14.0f);
  EXPECT_FLOAT_EQ(UiRenderer::PlainRadius({100, 100, 300, 200}, 2.0f, 2560, 1440), 28.0f);
  EXPECT_FLOAT_EQ(UiRenderer::PlainRadius({100, 100, 300, 10}, 1.0f, 1280, 720), 5.0f) << "a thin bar: a pill";
  EXPECT_FLOAT_EQ(UiRenderer::PlainRadius({0, 0, 1280, 720}, 1.0f, 1280, 720), 0.0f);
  EXPECT_FLOAT_EQ(UiRenderer::PlainRadius({-10, -10, 1300, 740}, 1.0f, 1280, 720), 0.0f);
}

// ---- Sound sources -------------------------------------------------------------------------

struct HookLog {
  int plays = 0, stops = 0;
};
// The hooks capture nothing, so their counts live here rather than in the fixture. SetUp clears
// them, which lets each test expect exact totals.
HookLog g_hooks;

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Scene::SetCurrent(&scene);
    scene.Awaken();
    g_hooks = {};
    // Installed before a test creates any source, so that even a play triggered by enabling an
    // object is counted.
    AudioSource::SetHooks({[](AudioSource&) { ++g_hooks.plays; }, [](AudioSource&) { ++g_hooks.stops; }});
    coin = Resources::LoadAudio("Sounds/coin");
    dance = Resources::LoadAudio("Sounds/dance");
    ASSERT_NE(coin, nullptr) << "the build synthesises Sounds/coin into content-gen";
    ASSERT_NE(dance, nullptr);
  }
  // Runs before the fixture's members are destroyed, so the current-scene pointer is dropped while
  // `scene` still exists and its teardown calls no counting hook.
  void TearDown() override {
    AudioSource::SetHooks({});
    Scene::SetCurrent(nullptr);
  }
  void Run(float seconds) {
    // Whole frames of 0.05 s, so the time that passes is rounded up: 0.12 s takes three frames,
    // 0.15 s in all. Tests that expect a clip to be still playing need room for that last step.
    for (float t = 0; t < seconds; t += 0.05f) scene.Frame(0.05f);
  }
  // On a hidden object so the source's fields are set before it is first enabled.
  AudioSource* Source(const AudioClip* clip, bool playOnAwake, bool loop) {
    GameObject* o = scene.CreateObject("Speaker");
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = clip;
    s->playOnAwake = playOnAwake;
    s->loop = loop;
    return s;
  }

  Scene scene{"audio"};
  const AudioClip* coin = nullptr;
  const AudioClip* dance = nullptr;
};

TEST_F(AudioSourceTest, PlaysOnAwakeOnceShownAndEndsWithItsClip) {
  AudioSource* s = Source(coin, true, false);
  EXPECT_FALSE(s->isPlaying());
  s->gameObject().SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(g_hooks.plays, 1);
  Run(coin->length() * 0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(s->time(), 0.0f);
  // This comes on top of the first half, about one and a half lengths in all, so the clip is past
  // its end however the frames fall.
  Run(coin->length());
  EXPECT_FALSE(s->isPlaying()) << "a clip that is not looped ends after its length";
  // A natural end calls the stop hook too, just once.
  EXPECT_EQ(g_hooks.stops, 1);
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

TEST_F(AudioSourceTest, LoopsUntilStoppedAndStopsWhenHiddenOrDestroyed) {
  AudioSource* s = Source(dance, false, true);
  s->gameObject().SetActive(true);
  EXPECT_FALSE(s->isPlaying()) << "without playOnAwake it waits for Play()";
  s->Play();
  // The track lasts 16 s, so 24 s of frames should leave the time near 8 s, in the second pass.
  Run(dance->length() * 1.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_LT(s->time(), dance->length()) << "a loop's time wraps";
  s->gameObject().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(g_hooks.stops, 1);

  AudioSource* other = Source(dance, true, true);
  other->gameObject().SetActive(true);
  ASSERT_TRUE(other->isPlaying());
  // No frame runs between this and the check, so the stop has to happen during the destruction
  // itself. The count goes on from the first source's stop, hence 2.
  scene.DestroyImmediate(&other->gameObject());
  EXPECT_EQ(g_hooks.stops, 2) << "a destroyed source must not keep its channel";
}

TEST_F(AudioSourceTest, PlayAgainRestartsAndMissingClipsOrBadVolumesAreHarmless) {
  AudioSource* s = Source(coin, false, false);
  s->gameObject().SetActive(true);
  s->Play();
  Run(coin->length() * 0.6f);
  s->Play();  // from the start again
  EXPECT_EQ(g_hooks.plays, 2);
  // Playing again while the clip still sounds ends the first play, so the hooks stay paired: two
  // plays, one stop so far.
  EXPECT_EQ(g_hooks.stops, 1);
  // The two runs add up to 1.2 lengths. Had the second Play() not gone back to the start, the clip
  // would have ended by now.
  Run(coin->length() * 0.6f);
  EXPECT_TRUE(s->isPlaying()) << "the restart began a fresh full length";

  AudioSource* silent = Source(nullptr, true, false);
  Log::ClearCaptured();
  silent->gameObject().SetActive(true);
  silent->Play();
  EXPECT_FALSE(silent->isPlaying());
  silent->Stop();
  EXPECT_EQ(g_hooks.plays, 2);

  const struct {
    float volume, expected;
  } volumes[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const auto& v : volumes) {
    s->volume = v.volume;
    // Volumes are held to 0 to 1, and NaN must come out as silence. It compares false with both
    // bounds, so a plain pair of comparisons would let it through.
    EXPECT_FLOAT_EQ(s->clampedVolume(), v.expected);
  }
}

TEST_F(AudioSourceTest, TheBackendCanEndAClipEarly) {
  AudioSource* s = Source(dance, true, false);
  s->gameObject().SetActive(true);
  ASSERT_TRUE(s->isPlaying());
  // The backend reports that the sound is already over, so this clears the playing state without
  // calling the stop hook, and the Stop() that follows has nothing to do.
  s->MarkFinished();
  EXPECT_FALSE(s->isPlaying());
  s->Stop();
  EXPECT_EQ(g_hooks.stops, 0) << "nothing left to silence";
}

TEST(SynthesisedSoundsTest, EverySoundIsAShortWavAndTheDanceTrackLoopsOnTheBeat) {
  const struct {
    const char* path;
    float minSeconds, maxSeconds;
  } sounds[] = {{"Sounds/bell", 1.0f, 3.0f},
                {"Sounds/jingle", 0.8f, 2.5f},
                {"Sounds/dance", 15.99f, 16.01f},  // eight bars at 120 bpm, no tail
                {"Sounds/coin", 0.1f, 0.5f},
                {"Sounds/click", 0.01f, 0.1f},
                {"Sounds/pop", 0.1f, 0.4f},
                {"Sounds/countin", 4.99f, 5.01f}};  // "go" lands a second before the dance music
  for (const auto& s : sounds) {
    const AudioClip* clip = Resources::LoadAudio(s.path);
    ASSERT_NE(clip, nullptr) << s.path;
    EXPECT_GE(clip->length(), s.minSeconds) << s.path;
    EXPECT_LE(clip->length(), s.maxSeconds) << s.path;
    // Not silence, and not clipped: the tool leaves headroom.
    std::ifstream in(clip->file(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain PCM WAV header takes 44 bytes; the samples are read from there on.
    ASSERT_GT(bytes.size(), 44u);
    int peak = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
      // Samples are 16-bit little-endian: bytes 0x34, 0x12 make 0x1234, or 4660. Going through
      // uint8_t keeps a negative char from spreading its sign over the high byte, and widening to
      // int lets abs() take -32768 without overflow.
      const int v = int(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
      peak = std::max(peak, std::abs(v));
    }
    // Out of a full scale of 32767, the loudest sample must lie between about a quarter and just
    // under the top.
    EXPECT_GT(peak, 8000) << s.path;
    EXPECT_LT(peak, 32000) << s.path;
  }
}

// Resident kilobytes of the mapping that starts at `at`, from the process's own listing.
long ResidentKb(const void* at) {
  char head[32];
  // A mapping's header line in smaps begins with its start address in bare hex and a dash, so `at`
  // must be the very start of the mapping. An address inside one matches nothing and gives -1.
  std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(at));
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    // The first Rss line after the matching header belongs to that mapping. stol skips the padding
    // before the number and stops at the unit.
    if (line.rfind(head, 0) == 0) inside = true;
    else if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
  }
  return -1;
}

TEST(CodePagesTest, CleanCodeLeavesTheResidentSetAndCodeWithPagesOfItsOwnIsKept) {
  test::TempFolder dir("pt-code-pages");
  ASSERT_TRUE(dir.ok());
  const size_t page = size_t(sysconf(_SC_PAGESIZE)), size = 4 * page;
  const std::string path = dir / "code.bin";
  {
    // The inner scope closes the stream, so all the bytes are in the file before it is mapped.
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(char('a' + i % 26));
  }
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Two private executable mappings of the same file: one only read, like a library's code; one
  // written before it was made read-only again, like a relocated text or a breakpoint.
  void* clean = mmap(nullptr, size, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
  void* patched = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  // The mappings keep the file alive by themselves, so the descriptor is no longer needed.
  close(fd);
  if (clean == MAP_FAILED || patched == MAP_FAILED) GTEST_SKIP() << "the temp folder does not allow code";
  // The write gives this mapping its own copy of the first page. That byte exists nowhere in the
  // file, so dropping the page would bring back 'a'.
  static_cast<char*>(patched)[0] = '!';
  ASSERT_EQ(mprotect(patched, size, PROT_READ | PROT_EXEC), 0);
  long sum = 0;
  // Reading one byte in each page brings all four into memory. The sum is checked afterwards so
  // that the reads can't be optimised away.
  for (size_t i = 0; i < size; i += page) sum += static_cast<const char*>(clean)[i];
  ASSERT_GT(sum, 0);
  // Without resident pages to begin with, the zero expected after the release would prove nothing.
  ASSERT_GT(ResidentKb(clean), 0);

  // At least `size`, not exactly: the process has other code mapped, such as its libraries, whose
  // pages may be let go as well.
  EXPECT_GE(CodePages::Release(), size);

  // Measured before the loop below reads the mapping again, since those reads bring its pages
  // back.
  EXPECT_EQ(ResidentKb(clean), 0);
  EXPECT_EQ(static_cast<const char*>(patched)[0], '!');  // not thrown back to the file's byte
  // What was let go reads as before, mapped back from the file.
  for (size_t i = 0; i < size; i += 7) ASSERT_EQ(static_cast<const char*>(clean)[i], char('a' + i % 26));
  munmap(clean, size);
  munmap(patched, size);
}

}  // namespace
}  // namespace pt::desktop
