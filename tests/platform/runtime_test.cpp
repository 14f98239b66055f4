/*
 * Runs the whole runtime against small scene files and checks scene loading, restart, and focus
 * and pause. The probe component writes its callbacks to a global list, and the traveller
 * component starts loads from inside a frame, where a swap has to wait. Tests clear the list, do
 * one thing, and compare the exact sequence, so the order of objects in the scene files matters.
 * Runtime, store, log and clock are shared by the whole process, so each test begins with a fresh
 * Init, and some call Init again with their own content or store.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"
#include "support/TempFolder.h"

namespace pt {
namespace {

const std::string kFixtures = std::string(PT_TEST_DIR) + "/fixtures/data";

// Global rather than held by the probe, because the callbacks of interest include those made while
// the probe and its scene are being destroyed.
std::vector<std::string> g_calls;

// Notes its callbacks as "<scene>/<object>.<callback>"; its class-wide state survives scene
// changes and is dropped by a restart.
class RtProbe : public Component {
 public:
  static int created;
  static Event action;
  void Awake() override {
    ++created;
    Note("Awake");
  }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Unfocus"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void Note(const char* what) { g_calls.push_back(gameObject().scene().name() + "/" + name() + "." + what); }
};
int RtProbe::created = 0;
Event RtProbe::action;
// The function given to `statics` is what returns the class-wide state to its beginnings, both in
// the fixture's SetUp and on a restart. A static added to RtProbe has to be reset here too, or it
// carries over from one test to the next.
PT_COMPONENT(RtProbe) {
  t.statics([] {
    RtProbe::created = 0;
    RtProbe::action.Clear();
  });
}

// Travels as a loading screen would: starts a background load and reads its progress every
// frame, beginning in the frame it was started.
class RtTraveller : public Component {
 public:
  // Static, like `last`, so that the test can still read both after the swap has destroyed the
  // traveller.
  static std::vector<std::pair<int, float>> seen;  // frame, progress
  static std::shared_ptr<AsyncLoad> last;
  // Negative means no travel, since 0 is a real build index.
  int immediate = -1;
  int travelTo = -1;
  // LoadScene called here only asks for the swap, which comes at the end of the frame, so the
  // component is still alive for the rest of Update. `immediate` needs no clearing, as its scene
  // is gone before another Update. `travelTo` is set back to -1 as it is read, because a
  // background load leaves this scene running for another frame and would otherwise be started
  // again.
  void Update() override {
    if (immediate >= 0) SceneManager::LoadScene(immediate);
    if (travelTo >= 0) ComponentRegistry::Call(*this, "Travel", {Value::Int(std::exchange(travelTo, -1))});
  }
  Routine Travel(int index) {
    last = SceneManager::LoadSceneAsync(index);
    // The routine runs to its first wait at once, so progress is noted in the starting frame too.
    // Progress is read only while the load is not done, so the values in `seen` must stay below 1.
    while (!last->isDone()) {
      seen.emplace_back(Time::frameCount(), last->progress());
      co_await NextFrame();
    }
  }
};
std::vector<std::pair<int, float>> RtTraveller::seen;
std::shared_ptr<AsyncLoad> RtTraveller::last;
PT_COMPONENT(RtTraveller) {
  t.field("immediate", &RtTraveller::immediate);
  // Registers the name under which Update calls the routine through ComponentRegistry.
  t.op("Travel", &RtTraveller::Travel);
}

int g_restarts = 0;

class RuntimeTest : public ::testing::Test {
 protected:
  // The captured log is cleared last, so that only errors raised by the test itself can satisfy
  // Logged.
  void SetUp() override {
    g_calls.clear();
    RtTraveller::seen.clear();
    RtTraveller::last.reset();
    RuntimeOptions o;
    o.contentDir = kFixtures;
    Runtime::Init(o);
    ComponentRegistry::ResetStatics();
    Log::ClearCaptured();
  }
  void TearDown() override {
    Runtime::Shutdown();
    Resources::SetContentDir("");
  }
  // Looks at error lines only, so the same words in an ordinary message do not count.
  static bool Logged(const std::string& part) {
    for (const LogLine& l : Log::Captured())
      if (l.error && l.text.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(RuntimeTest, SceneListComesFromTheIndexInBuildOrder) {
  EXPECT_EQ(SceneManager::sceneCount(), 4);
  EXPECT_EQ(SceneManager::IndexOf("home"), 1);
  // Names are matched with their case, and an unknown one gives -1.
  EXPECT_EQ(SceneManager::IndexOf("Home"), -1);
  EXPECT_EQ(SceneManager::NameAt(0), "Splash");
  // Index 4 is one past the end of the four scenes and gives an empty name.
  EXPECT_EQ(SceneManager::NameAt(4), "");
}

TEST_F(RuntimeTest, LoadSceneOutsideAFrameSwapsAtOnceAndInsideAFrameAtItsEnd) {
  ASSERT_TRUE(SceneManager::LoadScene("home"));
  EXPECT_EQ(Runtime::scene().name(), "home");
  EXPECT_EQ(Runtime::scene().buildIndex(), 1);
  EXPECT_EQ(&Scene::Current(), &Runtime::scene());
  // Loading between frames runs Awake at once, but Start is not called until a frame runs.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"home/Menu.Awake", "home/Coins.Awake"}));
  // Lets the Start calls happen before the list is cleared, so that only the swap is recorded
  // below.
  Runtime::Frame(0.1f);
  g_calls.clear();

  Runtime::scene().Find("Menu")->GetComponent<RtTraveller>()->immediate = 0;
  Runtime::Frame(0.1f);
  EXPECT_EQ(Runtime::scene().name(), "Splash");
  // The old scene is taken down completely, object by object with OnDisable before OnDestroy,
  // before the new one awakes. Splash gets its Start only in the following frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"home/Menu.OnDisable", "home/Menu.OnDestroy", "home/Coins.OnDisable",
                                               "home/Coins.OnDestroy", "Splash/Logo.Awake"}));
  Runtime::Frame(0.1f);
  EXPECT_EQ(g_calls.back(), "Splash/Logo.Start");
  // Menu, Coins and Logo have each been awakened once, and no scene change set the count back to
  // 0.
  EXPECT_EQ(RtProbe::created, 3) << "class-wide state outlives scenes";
}

TEST_F(RuntimeTest, BackgroundLoadShowsProgressBelowOneAndSwapsOnTheMainLoop) {
  ASSERT_TRUE(SceneManager::LoadScene("home"));
  Runtime::Frame(0.1f);
  // A handler that does nothing; it is counted at the end to show that a background load leaves
  // class-wide events alone.
  RtProbe::action.Add(Handler::Lambda([] {}));
  g_calls.clear();
  Runtime::scene().Find("Menu")->GetComponent<RtTraveller>()->travelTo = 0;
  Runtime::Frame(0.016f);  // started from an Update, as a travel button does
  const int startFrame = Time::frameCount();
  // Keeps a share of the load, so it can be examined after the scene that started it has gone.
  std::shared_ptr<AsyncLoad> load = RtTraveller::last;
  ASSERT_NE(load, nullptr);
  EXPECT_FALSE(load->isDone()) << "never in the frame it was started";
  EXPECT_FALSE(load->failed());
  EXPECT_EQ(Runtime::scene().name(), "home");
  Runtime::Frame(0.016f);
  ASSERT_TRUE(load->isDone()) << "lands at the end of the next frame";
  EXPECT_FALSE(load->failed());
  EXPECT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(load->sceneIndex(), 0);
  EXPECT_EQ(Runtime::scene().name(), "Splash");

  // The two entries expected at least are the one made when Travel began and the one made in the
  // next frame, before the swap at its end.
  ASSERT_GE(RtTraveller::seen.size(), 2u) << "seen in the frame it started and at least one after";
  EXPECT_EQ(RtTraveller::seen.front().first, startFrame);
  for (const auto& [frame, progress] : RtTraveller::seen) {
    EXPECT_GE(progress, 0.0f);
    EXPECT_LT(progress, 1.0f) << "frame " << frame;
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"home/Menu.OnDisable", "home/Menu.OnDestroy", "home/Coins.OnDisable",
                                               "home/Coins.OnDestroy", "Splash/Logo.Awake"}));
  EXPECT_EQ(RtProbe::action.size(), 1u);
}

TEST_F(RuntimeTest, BadLoadsFailWithAnErrorAndTheSceneStays) {
  ASSERT_TRUE(SceneManager::LoadScene("home"));
  Scene* playing = &Runtime::scene();
  g_calls.clear();
  struct Case {
    std::function<bool()> load;
    const char* error;
  };
  // In turn: an index past the end, a negative one, an unknown name, a file with an unknown
  // component type, and a listed scene whose file cannot be read.
  const std::vector<Case> cases = {
      {[] { return SceneManager::LoadScene(9); }, "no scene at build index 9 (the list has 4)"},
      {[] { return SceneManager::LoadScene(-1); }, "no scene at build index -1"},
      {[] { return SceneManager::LoadScene("Nowhere"); }, "no scene named 'Nowhere'"},
      {[] { return SceneManager::LoadScene("broken"); }, "scenes/broken.json: $.objects[0].components[0].type"},
      {[] { return SceneManager::LoadScene("missing"); }, "scenes/missing.json: cannot read the file"},
  };
  for (const Case& k : cases) {
    // Cleared for each case, so that an error left by the one before cannot pass for this one.
    Log::ClearCaptured();
    EXPECT_FALSE(k.load()) << k.error;
    EXPECT_TRUE(Logged(k.error)) << k.error;
  }
  Log::ClearCaptured();
  // A bad index is known at once, so the load is done and failed without a frame. Its progress
  // stays below 1, so code waiting for a load must ask isDone and not wait for progress to reach
  // 1.
  auto bad = SceneManager::LoadSceneAsync(7);
  EXPECT_TRUE(bad->isDone());
  EXPECT_TRUE(bad->failed());
  EXPECT_LT(bad->progress(), 1.0f);
  EXPECT_TRUE(Logged("no scene at build index 7"));
  Log::ClearCaptured();
  // This index is valid and the fault lies in the file, so the failure shows only after the two
  // frames a background load takes.
  auto broken = SceneManager::LoadSceneAsync(2);
  Runtime::Frame(0.016f);
  Runtime::Frame(0.016f);
  EXPECT_TRUE(broken->isDone());
  EXPECT_TRUE(broken->failed());
  EXPECT_TRUE(Logged("scenes/broken.json: $.objects[0].components[0].type: unknown component type 'NoSuchType'"));
  // Comparing addresses shows that the very same scene object is still playing, not a new copy of
  // "home".
  EXPECT_EQ(&Runtime::scene(), playing);
  EXPECT_EQ(Runtime::scene().name(), "home");
  for (const std::string& c : g_calls) EXPECT_EQ(c.find("OnDestroy"), std::string::npos) << c;
}

TEST_F(RuntimeTest, RestartKeepsTheStoreAndDropsClassWideState) {
  const test::TempFolder tmp("pt-runtime-restart");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path().string();
  for (const bool inMemory : {false, true}) {
    RuntimeOptions o;
    o.contentDir = kFixtures;
    o.storePath = inMemory ? "" : dir + "/save.db";
    // Replaces the runtime set up by the fixture, this time with the store under test.
    Runtime::Init(o);
    Store::DeleteAll();
    g_restarts = 0;
    // The count must be 1 in both passes. A callback still registered from the first pass would
    // make it 2 in the second.
    Runtime::OnRestart([] { ++g_restarts; });
    Clock::Pin(Clock::TicksFromDate(2024, 5, 1, 12, 0, 0));
    ASSERT_TRUE(SceneManager::LoadScene("home"));
    Store::SetInt("coins", 250);
    RtProbe::action.Add(Handler::Lambda([] {}));
    Runtime::Frame(0.5f);
    g_calls.clear();
    // Started between frames and still under way when Restart comes, which must finish it as
    // failed.
    auto pendingLoad = SceneManager::LoadSceneAsync(0);

    Runtime::Restart();
    EXPECT_EQ(Store::GetInt("coins"), 250) << (inMemory ? "in memory" : "on disk");
    EXPECT_EQ(Store::Path(), inMemory ? "" : dir + "/save.db");
    EXPECT_EQ(RtProbe::created, 0);
    EXPECT_TRUE(RtProbe::action.empty());
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::time(), 0.0f);
    // The frame of 0.5 s moved the pinned clock on by 5000000 ticks, at 10000000 ticks to the
    // second. Restart sets frame count and game time back to 0 but leaves this clock alone.
    EXPECT_EQ(Clock::NowTicks(), Clock::TicksFromDate(2024, 5, 1, 12, 0, 0) + 5000000) << "the clock stays as set";
    EXPECT_EQ(Runtime::scene().objectCount(), 0u);
    EXPECT_TRUE(pendingLoad->isDone() && pendingLoad->failed()) << "a load in flight does not outlive the app";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"home/Menu.OnDisable", "home/Menu.OnDestroy", "home/Coins.OnDisable",
                                                 "home/Coins.OnDestroy"}));
    // One more frame gives the abandoned load a chance to land, and the scene must still be empty.
    Runtime::Frame(0.1f);
    EXPECT_EQ(Runtime::scene().objectCount(), 0u) << "nothing is loaded after a restart";
    // The pinned clock outlasts a restart, so it is released here before it can reach other tests.
    Clock::UseSystemClock();
  }
}

TEST_F(RuntimeTest, FocusAndPauseReachComponentsAndWriteTheStoreOut) {
  const test::TempFolder tmp("pt-runtime-focus");
  ASSERT_TRUE(tmp.ok());
  const std::string file = tmp / "save.db";
  RuntimeOptions o;
  o.contentDir = kFixtures;
  o.storePath = file;
  Runtime::Init(o);
  ASSERT_TRUE(SceneManager::LoadScene("Splash"));
  g_calls.clear();
  Store::SetInt("level", 3);  // between frames: only a write-out persists it
  Runtime::SetFocus(false);
  const std::string copy = tmp / "copy.db";
  // Changes written through a write-ahead log may still be in the "-wal" file, so the main file
  // alone could lack the new level. The copy keeps the suffix, so that opening copy.db finds its
  // log beside it. It is made before SetPaused, which shows that losing focus is enough to write
  // the store out.
  for (const char* suffix : {"", "-wal"}) {
    if (std::filesystem::exists(file + suffix)) std::filesystem::copy_file(file + suffix, copy + suffix);
  }
  Runtime::SetPaused(true);
  EXPECT_TRUE(Runtime::paused());
  Runtime::SetPaused(false);
  Runtime::SetFocus(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Splash/Logo.Unfocus", "Splash/Logo.Pause", "Splash/Logo.Resume",
                                               "Splash/Logo.Focus"}));
  // What was on disk right after losing focus, as if the app had been killed then.
  Store::Open(copy);
  EXPECT_EQ(Store::GetInt("level"), 3);
  Store::OpenInMemory();  // let go of the files before their folder goes
}

}  // namespace
}  // namespace pt

namespace pt {
namespace {

// Creates the parent folders first, since a stream does not. An existing file is replaced, which
// lets the loop below rewrite the same index.
void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// The scene list names files of the content folder; an entry reaching out of it (a file of the
// system, a device that never ends) empties the list with an error instead of being read.
TEST_F(RuntimeTest, SceneListEntriesOutsideTheContentFolderAreRefused) {
  const test::TempFolder tmp("pt-runtime-list");
  ASSERT_TRUE(tmp.ok());
  // The three ways out are a climb from the content folder, an absolute path, and a climb hidden
  // behind a subfolder: "scenes/../../outside.json" goes one level down and two up, ending beside
  // the content folder.
  for (const char* file : {"../outside.json", "/dev/zero", "scenes/../../outside.json"}) {
    WriteFile(tmp / "content/scenes/index.json", std::string(R"([{"name": "a", "file": ")") + file + "\"}]");
    RuntimeOptions o;
    o.contentDir = tmp / "content";
    Runtime::Init(o);
    // The log is cleared after Init and the error is still found below, so the list is read when
    // sceneCount first asks for it. That call therefore has to come before Logged.
    Log::ClearCaptured();
    EXPECT_EQ(SceneManager::sceneCount(), 0) << file;
    EXPECT_TRUE(Logged(std::string("the file '") + file + "' is outside the content folder")) << file;
  }
}

// A number beyond a double once threw out of the parser on the loading thread and ended the game.
TEST_F(RuntimeTest, ABackgroundLoadOfAnOverflowingNumberFailsWithAnError) {
  const test::TempFolder tmp("pt-runtime-overflow");
  ASSERT_TRUE(tmp.ok());
  // The entry gives no file, so it is taken from the name, as scenes/big.json.
  WriteFile(tmp / "content/scenes/index.json", R"([{"name": "big"}])");
  // The largest double is about 1.8e308, so 1e309 does not fit. Its first digit is the 42nd
  // character of the line, the column named in the error below.
  WriteFile(tmp / "content/scenes/big.json", R"({"objects": [{"transform": {"position": [1e309, 0, 0]}}]})");
  RuntimeOptions o;
  o.contentDir = tmp / "content";
  Runtime::Init(o);
  Log::ClearCaptured();
  auto load = SceneManager::LoadSceneAsync(0);
  // The first frame lets the load run and the second lets it land; the parse error must arrive as
  // a failed load on the main loop.
  Runtime::Frame(0.016f);
  Runtime::Frame(0.016f);
  EXPECT_TRUE(load->isDone());
  EXPECT_TRUE(load->failed());
  EXPECT_TRUE(Logged("scenes/big.json: line 1, column 42: invalid JSON: number overflow parsing '1e309'"));
}

}  // namespace
}  // namespace pt
