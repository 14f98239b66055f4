/*
 * Checks how JSON text becomes scenes, templates, pictures and materials, and how bad input is
 * turned into an error text. Two component types, a record and an enum are registered first, which
 * gives the JSON names to refer to; the tests then load inline JSON or fixture files and inspect
 * the resulting objects through typed pointers. One component carries the fields under test, while
 * the other logs the calls that loaded bindings make on it. The content folder and the awake
 * counter are shared static state, so the fixture sets both before each test and loading relies on
 * that having happened.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/data.h"
#include "platform/log.h"

namespace pt {
namespace {

// Serves as the content folder for relative asset names, and is also passed straight to the loader
// as an example of a path that is a folder.
const std::string kFixtures = std::string(PT_TEST_DIR) + "/fixtures/data";

// The values leave a gap on purpose of the check: Happy is 3 but second in the list, so storing a
// name's position (1) instead of its value would fail the comparison with LdMood::Happy.
enum class LdMood { Calm = 0, Happy = 3 };
PT_ENUM(LdMood, "LdMood", {{"Calm", LdMood::Calm}, {"Happy", LdMood::Happy}});

// Receiver for bindings. Each operation appends its name and its converted argument to a list, so
// a test can compare which overload ran, with what value and in what order.
class LdTarget : public Component {
 public:
  // Counts over all instances, because a failed load returns no scene whose objects could be
  // asked. SetUp puts it back to 0, so the count belongs to one test.
  static int awakes;
  // Kept per instance, which lets a test show that a call reached one copy of a template and not
  // its sibling.
  std::vector<std::string> calls;
  void Awake() override { ++awakes; }
  void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
  void Say(std::string s) { calls.push_back("Say " + s); }
  void Add() { calls.push_back("Add"); }
  void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
};
int LdTarget::awakes = 0;
// The names given here are what a binding's "call" may use, either alone or after the type name,
// as in "LdTarget.Count".
PT_COMPONENT(LdTarget) {
  t.op("Count", &LdTarget::Count);
  t.op("Say", &LdTarget::Say);
  // Add is overloaded, so &LdTarget::Add alone does not say which function is meant; the cast
  // picks one. Both go under the same name, and the arguments in the data decide between them at
  // load.
  t.op("Add", static_cast<void (LdTarget::*)()>(&LdTarget::Add));
  t.op("Add", static_cast<void (LdTarget::*)(int)>(&LdTarget::Add));
}

// A record held by value in a list. It contains a list of its own and an object reference, so
// loading, copying and reference remapping all have to reach two levels below the component.
struct LdStat {
  std::string name;
  int price = 0;
  std::vector<Vector3> spots;
  // Points at a scene object without owning it. When a template is placed, it must follow to the
  // object inside the new copy.
  GameObject* shows = nullptr;
};
// Field names here also appear in errors: an unknown key in the second list entry is reported as
// "stats[1].nope: unknown field 'nope' of LdStat".
PT_RECORD(LdStat, "LdStat") {
  r.field("name", &LdStat::name);
  r.field("price", &LdStat::price);
  r.field("spots", &LdStat::spots);
  r.field("shows", &LdStat::shows);
}

// One field of every kind the loader reads.
class LdAll : public Component {
 public:
  bool flag = false;
  // This default, like those of speed and label, is neither zero nor empty, so a field absent from
  // the JSON can be told apart from one the loader cleared.
  int count = -1;
  float speed = 0.25f;
  std::string label = "default";
  Vector2 size;
  Vector3 offset;
  Quaternion turn;
  Color tint;
  LdMood mood = LdMood::Calm;
  std::vector<int> numbers;
  std::vector<LdStat> stats;
  GameObject* panel = nullptr;
  // Typed reference: the id may name an object that has an LdTarget or the component itself. An id
  // that leads to an LdAll is an error, not a null pointer.
  LdTarget* target = nullptr;
  // The base type accepts a component of either class. When the id names an object, the extra
  // "component" key says which of its components is meant.
  Component* any = nullptr;
  const Template* coin = nullptr;
  const Sprite* icon = nullptr;
  const AudioClip* beep = nullptr;
  Material* paint = nullptr;
  const AnimationGraph* graph = nullptr;
  Bindings onTap;
};
// These strings are the JSON keys, the last part of the error paths and the names ReadField takes,
// so renaming one breaks the data, the expected errors and the text checks together.
PT_COMPONENT(LdAll) {
  t.field("flag", &LdAll::flag);
  t.field("count", &LdAll::count);
  t.field("speed", &LdAll::speed);
  t.field("label", &LdAll::label);
  t.field("size", &LdAll::size);
  t.field("offset", &LdAll::offset);
  t.field("turn", &LdAll::turn);
  t.field("tint", &LdAll::tint);
  t.field("mood", &LdAll::mood);
  t.field("numbers", &LdAll::numbers);
  t.field("stats", &LdAll::stats);
  t.field("panel", &LdAll::panel);
  t.field("target", &LdAll::target);
  t.field("any", &LdAll::any);
  t.field("coin", &LdAll::coin);
  t.field("icon", &LdAll::icon);
  t.field("beep", &LdAll::beep);
  t.field("paint", &LdAll::paint);
  t.field("graph", &LdAll::graph);
  t.field("onTap", &LdAll::onTap);
}

// Shared setup for the loader tests, with a helper for JSON that is expected to load.
class DataLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::SetContentDir(kFixtures);
    LdTarget::awakes = 0;
  }
  // Runs after each test, including the one that points the content folder at a temporary
  // directory which it then deletes, so that path does not carry over to the next test.
  void TearDown() override { Resources::SetContentDir(""); }

  // Parses the text under a made-up file name that serves as the prefix of error messages. It
  // returns a value, so it can only use EXPECT, as a fatal ASSERT needs a void function; callers
  // must therefore check for null themselves before using the scene.
  std::unique_ptr<Scene> Load(const std::string& json) {
    std::string error;
    auto scene = SceneLoader::LoadText(json, "scenes/test.json", error);
    EXPECT_NE(scene, nullptr) << error;
    return scene;
  }
  static GameObject* ById(Scene& s, std::string_view path) { return s.Find(path); }
};

// A target object "p" (LdTarget "pt") and a holder "h" (LdAll "holder") with these fields, so
// field errors sit at $.objects[1].components[0].fields.
std::string WithFields(const std::string& fields) {
  // The argument must be a complete JSON object, braces included, since it is pasted in after
  // "fields". Neither object has a "name", so each takes its id as its name, which is why tests
  // can look them up with Find("p") and Find("h").
  return R"({"objects": [{"id": "p", "components": [{"type": "LdTarget", "id": "pt"}]},
                          {"id": "h", "components": [{"type": "LdAll", "id": "holder", "fields": )" +
         fields + "}]}]}";
}

// Each case is one broken document. The loader must return no scene and must say where in the
// document the fault is and why, including the path inside a template file when the fault lies
// there.
TEST_F(DataLoaderTest, ErrorsNameFilePathAndReason) {
  const std::string f = "scenes/test.json: $.objects[1].components[0].fields.";
  struct Case {
    std::string json;
    // A fragment that must occur in the message, not the whole of it. Cases that start with the
    // file name check the prefix too; shorter ones check only the path and the reason.
    std::string error;
  };
  // For a fault inside a referenced template, two locations are chained: first the field in the
  // scene that names the template, then the template's file and the path within it, as in the
  // templates/bad.json case.
  const std::vector<Case> cases = {
      {"{\n  \"objects\": [\n    {\"id\": }\n  ]\n}", "scenes/test.json: line 3, column"},
      {R"({"objects": [], "extra": 1})", "scenes/test.json: $.extra: unknown key 'extra'"},
      {R"({"objects": {}})", "scenes/test.json: $.objects: expected a list, got an object"},
      {R"({"objects": [{"id": "a", "component": []}]})", "$.objects[0].component: unknown key 'component'"},
      {R"({"objects": [{"components": [{"type": "Nope"}]}]})",
       "scenes/test.json: $.objects[0].components[0].type: unknown component type 'Nope'"},
      {WithFields(R"({"nope": 1})"), f + "nope: unknown field 'nope' of LdAll"},
      {WithFields(R"({"count": "abc"})"), f + "count: expected int, got text \"abc\""},
      {WithFields(R"({"count": 2.5})"), f + "count: expected int, got number 2.5"},
      {WithFields(R"({"count": 3000000000})"), f + "count: expected int, got number 3000000000 (out of range)"},
      {WithFields(R"({"flag": 1})"), f + "flag: expected bool, got number 1"},
      {WithFields(R"({"label": null})"), f + "label: expected text, got null"},
      {WithFields(R"({"offset": [1, 2]})"), f + "offset: expected Vector3 [x, y, z], got a list"},
      {WithFields(R"({"offset": [1, "2", 3]})"), f + "offset[1]: expected a number, got text \"2\""},
      {WithFields(R"({"turn": [0, 0, 0, 0]})"), f + "turn: a rotation cannot be all zeros"},
      {WithFields(R"({"tint": "#ffd7"})"), f + "tint: expected a colour \"#rrggbb[aa]\", got text \"#ffd7\""},
      {WithFields(R"({"mood": "Sad"})"), f + "mood: 'Sad' is not a LdMood name (Calm, Happy)"},
      {WithFields(R"({"numbers": [1, true]})"), f + "numbers[1]: expected int, got bool true"},
      {WithFields(R"({"stats": [{"name": "a"}, {"nope": 1}]})"), f + "stats[1].nope: unknown field 'nope' of LdStat"},
      {WithFields(R"({"panel": {"ref": "ghost"}})"), f + "panel.ref: dangling reference: no id 'ghost'"},
      {WithFields(R"({"panel": "p"})"), f + "panel: expected {\"ref\": id} or null, got text \"p\""},
      {WithFields(R"({"target": {"ref": "h"}})"), f + "target: 'h' has no LdTarget"},
      {WithFields(R"({"target": {"ref": "holder"}})"), f + "target: 'holder' is a LdAll, expected LdTarget"},
      {WithFields(R"({"target": {"ref": "h", "component": "LdAll"}})"), f + "target: 'h' has a LdAll, expected LdTarget"},
      {WithFields(R"({"coin": {"template": "templates/nope.json"}})"),
       f + "coin: missing template file 'templates/nope.json'"},
      {WithFields(R"({"coin": {"template": "templates/bad.json"}})"),
       f + "coin: templates/bad.json: $.objects[0].components[0].fields.nope: unknown field 'nope' of LdAll"},
      {WithFields(R"({"coin": {"template": "templates/self.json"}})"), "templates/self.json: the template contains itself"},
      {WithFields(R"({"coin": {"template": "templates/tworoots.json"}})"),
       "templates/tworoots.json: $.objects: a template has exactly one root object (parent null), found 2"},
      {WithFields(R"({"icon": "Sprites/nope"})"), f + "icon: missing picture file 'Sprites/nope'"},
      {WithFields(R"({"beep": "Sounds/nope"})"), f + "beep: missing sound file 'Sounds/nope'"},
      {WithFields(R"({"paint": {"color": "#fff", "shine": 1}})"), f + "paint.shine: unknown key 'shine'"},
      {WithFields(R"({"graph": "Animations/nope.json"})"), f + "graph: missing or bad animation graph"},
      {WithFields(R"({"onTap": [{"target": "ghost", "call": "Count"}]})"),
       f + "onTap[0].target: dangling reference: no id 'ghost'"},
      {WithFields(R"({"onTap": [{"target": "p", "call": "LdTarget.Nope"}]})"),
       f + "onTap[0].call: LdTarget has no operation 'Nope'"},
      {WithFields(R"({"onTap": [{"target": "p", "call": "Nope"}]})"), f + "onTap[0].call: nothing on 'p' offers 'Nope'"},
      {WithFields(R"({"onTap": [{"target": "h", "call": "LdTarget.Count", "args": [1]}]})"),
       f + "onTap[0].target: 'h' has no LdTarget"},
      {WithFields(R"({"onTap": [{"target": "p", "call": "LdTarget.Count", "args": ["x"]}]})"),
       f + "onTap[0].args: LdTarget.Count takes (int), got (text)"},
      {WithFields(R"({"onTap": [{"target": "p", "call": "Count"}]})"), f + "onTap[0].args: Count takes (int), got ()"},
      {WithFields(R"({"onTap": [{"target": "p", "call": "Count", "args": [[1]]}]})"),
       f + "onTap[0].args[0]: expected a bool, number or text, got a list"},
      {R"({"objects": [{"id": "a"}, {"id": "a"}]})", "scenes/test.json: $.objects[1].id: duplicate id 'a'"},
      {R"({"objects": [{"id": "a", "transform": {"position": [0, 0, 0], "position": [1, 0, 0]}}]})",
       "scenes/test.json: invalid JSON: the key \"position\" appears twice in one object"},
      {R"({"objects": [{"id": "a", "components": [{"type": "LdTarget", "id": "a"}]}]})",
       "$.objects[0].components[0].id: duplicate id 'a'"},
      {R"({"objects": [{"id": "a/b"}]})", "$.objects[0].id: '/' is kept for ids inside placed templates"},
      {R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "c"}, {"id": "c", "parent": "a"}]})",
       "scenes/test.json: $.objects[2].parent: parent 'a' makes a parent cycle"},
      {R"({"objects": [{"id": "a", "parent": "a"}]})", "$.objects[0].parent: parent 'a' makes a parent cycle"},
      {R"({"objects": [{"id": "a", "parent": "z"}]})", "$.objects[0].parent: no object with id 'z'"},
      {R"({"objects": [{"id": "a", "transform": {"position": [0, 0, 0], "size": 1}}]})",
       "$.objects[0].transform.size: unknown key 'size'"},
      {R"({"objects": [{"id": "a", "template": "templates/nope.json"}]})",
       "$.objects[0].template: missing template file 'templates/nope.json'"},
      {R"({"objects": [{"id": "a", "overrides": {}}]})", "$.objects[0].overrides: overrides need a \"template\""},
      {R"({"objects": [{"id": "a", "template": "templates/coin.json", "overrides": {"Nope": {}}}]})",
       "$.objects[0].overrides.Nope: the template has no object 'Nope'"},
      {R"({"objects": [{"id": "a", "template": "templates/coin.json", "overrides": {"Shine": {"LdAll": {}}}}]})",
       "$.objects[0].overrides.Shine.LdAll: 'Shine' has no LdAll"},
      {R"({"objects": [{"id": "a", "template": "templates/coin.json", "overrides": {"": {"LdAll": {"count": "x"}}}}]})",
       "$.objects[0].overrides[\"\"].LdAll.count: expected int, got text \"x\""},
      {R"({"objects": [{"id": "a", "template": "templates/coin.json"}, {"id": "b", "components": [
          {"type": "LdAll", "fields": {"panel": {"ref": "a/nope"}}}]}]})",
       "$.objects[1].components[0].fields.panel.ref: dangling reference: no id 'a/nope'"},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_EQ(SceneLoader::LoadText(k.json, "scenes/test.json", error), nullptr) << k.json;
    EXPECT_NE(error.find(k.error), std::string::npos) << "got: " << error << "\nwanted: " << k.error;
  }
  // One check covers the whole table, because the counter is not reset between cases. Most of the
  // field cases list a valid LdTarget before the faulty object, so an early Awake would show up
  // here.
  EXPECT_EQ(LdTarget::awakes, 0) << "a failed load never tells its objects anything";
}

TEST_F(DataLoaderTest, FilesThatCannotBeReadOrParsedFailWithTheirName) {
  std::string error;
  EXPECT_EQ(SceneLoader::Load("scenes/missing.json", error), nullptr);
  EXPECT_EQ(error, "scenes/missing.json: cannot read the file: no such file");
  EXPECT_EQ(SceneLoader::LoadText("", "scenes/empty.json", error), nullptr);
  EXPECT_NE(error.find("scenes/empty.json: line 1, column 1: invalid JSON"), std::string::npos) << error;
}

// Loads nearly every field kind at once, then runs the same checks on the loaded component and on
// an instantiated copy, so a field that loads but is lost in copying fails the second run.
TEST_F(DataLoaderTest, EveryFieldKindLoadsAndSurvivesACopy) {
  auto scene = Load(R"({"objects": [
    // comments are allowed
    {"id": "p", "name": "Panel", "tag": "Fence", "active": false,
     "transform": {"position": [1, 2, 3], "rotation": {"euler": [0, 90, 0]}, "scale": [2, 2, 2]},
     "components": [{"type": "LdTarget", "id": "pt", "enabled": false}]},
    {"id": "h", "name": "Holder", "components": [{"type": "LdAll", "fields": {
      "flag": true, "count": 42, "speed": 1.5, "label": "hi", "size": [3, 4], "offset": [1, 2, 3],
      "turn": [0, 0, 0, 2], "tint": "#ff000080", "mood": "Happy", "numbers": [1, 2, 3],
      "stats": [{"name": "cap", "price": 300, "spots": [[0, 1, 0]], "shows": {"ref": "p"}}, {"name": "hat"}],
      "panel": {"ref": "p"}, "target": {"ref": "pt"}, "any": {"ref": "p", "component": "LdTarget"},
      "coin": {"template": "templates/coin.json"}, "icon": "Sprites/dot", "beep": "Sounds/beep",
      "paint": {"color": [0, 1, 0], "texture": "Sprites/dot"},
      "onTap": [{"target": "p", "call": "LdTarget.Count", "args": [300]}, {"target": "pt", "call": "Say", "args": [7]}]
    }}]},
    {"id": "d", "name": "Defaults", "components": [{"type": "LdAll"}]}
  ]})");
  ASSERT_NE(scene, nullptr);
  GameObject* p = scene->Find("Panel");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tag(), "Fence");
  EXPECT_FALSE(p->activeSelf());
  EXPECT_EQ(p->transform().localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(p->transform().localRotation(), Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(p->transform().localScale(), Vector3(2, 2, 2));
  EXPECT_FALSE(p->GetComponent<LdTarget>()->enabled());

  // Called once for the original and once for the copy, with the same panel both times. An ASSERT
  // in here leaves only the lambda, so the rest of the test still runs after it fails.
  auto check = [&](const LdAll& a, GameObject* panel) {
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(a.count, 42);
    EXPECT_EQ(a.speed, 1.5f);
    EXPECT_EQ(a.label, "hi");
    EXPECT_EQ(a.size, Vector2(3, 4));
    EXPECT_EQ(a.offset, Vector3(1, 2, 3));
    // The file gives [0, 0, 0, 2], whose length is 2; dividing by it yields [0, 0, 0, 1], the
    // identity.
    EXPECT_EQ(a.turn, Quaternion::identity()) << "rotations are normalised";
    // The last two digits of "#ff000080" are alpha: hexadecimal 80 is 128, so alpha is 128/255,
    // about 0.502.
    EXPECT_EQ(a.tint, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(a.mood, LdMood::Happy);
    EXPECT_EQ(a.numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(a.stats.size(), 2u);
    EXPECT_EQ(a.stats[0].name, "cap");
    EXPECT_EQ(a.stats[0].price, 300);
    EXPECT_EQ(a.stats[0].spots, std::vector<Vector3>{Vector3(0, 1, 0)});
    EXPECT_EQ(a.stats[0].shows, panel);
    EXPECT_EQ(a.stats[1].price, 0) << "absent record fields keep their defaults";
    EXPECT_EQ(a.panel, panel);
    EXPECT_EQ(a.target, panel->GetComponent<LdTarget>());
    EXPECT_EQ(a.any, panel->GetComponent<LdTarget>());
    ASSERT_NE(a.coin, nullptr);
    EXPECT_EQ(a.coin->root()->name(), "Coin");
    ASSERT_NE(a.icon, nullptr);
    EXPECT_EQ(a.icon->width(), 2);
    EXPECT_EQ(a.icon->height(), 1);
    ASSERT_NE(a.beep, nullptr);
    EXPECT_NEAR(a.beep->length(), 0.25f, 1e-4f);
    ASSERT_NE(a.paint, nullptr);
    EXPECT_EQ(a.paint->color, Color(0, 1, 0, 1));
    // Both fields name "Sprites/dot", and the comparison is by pointer: the material must share
    // the one cached picture and not hold a second decode of it.
    EXPECT_EQ(a.paint->mainTexture, a.icon);
    ASSERT_EQ(a.onTap.items.size(), 2u);
    EXPECT_EQ(a.onTap.items[0].Target(), panel);
    EXPECT_EQ(a.onTap.items[0].component, "LdTarget");
    EXPECT_EQ(a.onTap.items[1].component, "LdTarget") << "a component id names the receiver's type";
    // Say takes text but the file has the number 7, and the stored argument is still an integer
    // after loading. Conversion to the parameter type therefore belongs to the call, not to the
    // load.
    EXPECT_EQ(a.onTap.items[1].args[0].kind, Value::Kind::Int);
  };
  const LdAll* loaded = scene->Find("Holder")->GetComponent<LdAll>();
  check(*loaded, p);
  // References outside the copied object stay; a copy is its own.
  GameObject* copy = scene->Instantiate(*scene->Find("Holder"));
  LdAll* copied = copy->GetComponent<LdAll>();
  check(*copied, p);
  // Changing the copy's lists and finding the original unchanged shows that the containers were
  // copied and are not shared.
  copied->stats[0].name = "changed";
  copied->numbers.push_back(4);
  EXPECT_EQ(loaded->stats[0].name, "cap");
  EXPECT_EQ(loaded->numbers.size(), 3u);

  // This object has the component without any "fields", so what is read here are the defaults from
  // the class.
  const LdAll* d = scene->Find("Defaults")->GetComponent<LdAll>();
  EXPECT_EQ(d->count, -1);
  EXPECT_EQ(d->speed, 0.25f);
  EXPECT_EQ(d->label, "default");

  std::string text;
  ASSERT_TRUE(ComponentRegistry::ReadField(*loaded, "onTap", text));
  // The text names each receiver by object name and component type, however the file referred to
  // it: "p" and "pt" both come out as "Panel LdTarget".
  EXPECT_EQ(text, "[Panel LdTarget.Count(300), Panel LdTarget.Say(7)]");
  ASSERT_TRUE(ComponentRegistry::ReadField(*loaded, "paint", text));
  // The file gives the colour as three numbers, so the alpha of 1 was filled in by the loader.
  EXPECT_EQ(text, "RGBA(0, 1, 0, 1) Sprites/dot");
  ASSERT_TRUE(ComponentRegistry::ReadField(*loaded, "coin", text));
  EXPECT_EQ(text, "templates/coin.json");
}

TEST_F(DataLoaderTest, LoadedBindingsCallTheirTargetsWithConvertedArguments) {
  auto scene = Load(WithFields(R"({"onTap": [{"target": "p", "call": "LdTarget.Count", "args": [300]},
                                              {"target": "pt", "call": "Say", "args": [2.5]}]})"));
  ASSERT_NE(scene, nullptr);
  scene->Find("h")->GetComponent<LdAll>()->onTap.Invoke();
  // One binding names the object and the other its component, yet both reach the same LdTarget, so
  // a single list shows both calls in file order. The number 2.5 arrives at Say as the text "2.5".
  EXPECT_EQ(scene->Find("p")->GetComponent<LdTarget>()->calls, (std::vector<std::string>{"Count 300", "Say 2.5"}));
}

// Places one template twice and checks that overrides, child objects and references stay within
// their own copy.
TEST_F(DataLoaderTest, PlacedTemplatesAreIndependentCopiesWithTheirOwnReferences) {
  // References into a placement are written as placement id, slash, then the id within the
  // template, as in "c1/shine"; this is why a plain id may not contain '/'. Override keys differ:
  // they use the object's name, here "Shine".
  auto scene = Load(R"({"objects": [
    {"id": "canvas", "name": "Canvas"},
    {"id": "c1", "template": "templates/coin.json", "parent": "canvas", "name": "Coin 1",
     "transform": {"position": [5, 0, 0]},
     "overrides": {"": {"tag": "Untagged", "LdAll": {"label": "silver", "count": 2}},
                   "Shine": {"active": false}}},
    {"id": "c2", "template": "templates/coin.json", "parent": "canvas"},
    {"id": "reader", "components": [{"type": "LdAll", "fields": {
        "panel": {"ref": "c1/shine"}, "target": {"ref": "c2/pulse"}, "any": {"ref": "c1/all"}}}]}
  ]})");
  ASSERT_NE(scene, nullptr);
  GameObject* c1 = scene->Find("Canvas/Coin 1");
  // The second placement gives no name, so its root keeps the template's name, Coin, while the
  // first was renamed to Coin 1. Find goes by names, not by ids.
  GameObject* c2 = scene->Find("Canvas/Coin");
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  GameObject* s1 = &c1->transform().Find("Shine")->gameObject();
  GameObject* s2 = &c2->transform().Find("Shine")->gameObject();
  EXPECT_EQ(c1->transform().localPosition(), Vector3(5, 0, 0));
  EXPECT_EQ(c1->tag(), "Untagged");
  EXPECT_EQ(c2->tag(), "Eat");
  EXPECT_FALSE(s1->activeSelf());
  EXPECT_TRUE(s2->activeSelf());
  const LdAll* a1 = c1->GetComponent<LdAll>();
  const LdAll* a2 = c2->GetComponent<LdAll>();
  EXPECT_EQ(a1->label, "silver");
  EXPECT_EQ(a1->count, 2);
  EXPECT_EQ(a2->label, "gold");
  // The template's internal references must be remapped for each placement. Without that, both
  // copies would point at the same child, and one of the two comparisons would fail.
  EXPECT_EQ(a1->panel, s1);
  EXPECT_EQ(a2->panel, s2);
  EXPECT_EQ(a1->target, s1->GetComponent<LdTarget>());
  EXPECT_EQ(a1->stats[0].shows, s1);
  EXPECT_EQ(a1->onTap.items[0].Target(), s1);
  const LdAll* reader = scene->Find("reader")->GetComponent<LdAll>();
  EXPECT_EQ(reader->panel, s1);
  EXPECT_EQ(reader->target, s2->GetComponent<LdTarget>());
  EXPECT_EQ(reader->any, a1);

  // The template itself is untouched by the overrides, and run-time copies remap as well.
  const Template* tpl = Resources::LoadTemplate("templates/coin.json");
  ASSERT_NE(tpl, nullptr);
  // The first placement changed this label to "silver". Still reading "gold" here shows that
  // overrides are applied to the copy and not to the loaded template, which later placements start
  // from.
  EXPECT_EQ(tpl->root()->GetComponent<LdAll>()->label, "gold");
  GameObject* live = scene->Instantiate(*tpl->root());
  const LdAll* a3 = live->GetComponent<LdAll>();
  GameObject* s3 = &live->transform().Find("Shine")->gameObject();
  EXPECT_EQ(a3->panel, s3);
  // Invoking the binding on the run-time copy must reach that copy's own child only; the empty
  // call list on the first placement's child confirms it.
  a3->onTap.Invoke();
  EXPECT_EQ(s3->GetComponent<LdTarget>()->calls, std::vector<std::string>{"Count 5"});
  EXPECT_TRUE(s1->GetComponent<LdTarget>()->calls.empty());
}

// The id chain has one step for each level of nesting: "w" is the placement in the scene, "c" the
// placement inside the wallet template and "shine" an object inside the coin template. The
// wallet's own reference must arrive at the same object.
TEST_F(DataLoaderTest, TemplatesNestAndTheirInnerIdsChain) {
  auto scene = Load(R"({"objects": [
    {"id": "w", "template": "templates/wallet.json"},
    {"id": "r", "components": [{"type": "LdAll", "fields": {"panel": {"ref": "w/c/shine"}}}]}
  ]})");
  ASSERT_NE(scene, nullptr);
  GameObject* shine = scene->Find("Wallet/Inner Coin/Shine");
  ASSERT_NE(shine, nullptr);
  EXPECT_EQ(scene->Find("Wallet")->GetComponent<LdAll>()->panel, shine);
  EXPECT_EQ(scene->Find("r")->GetComponent<LdAll>()->panel, shine);
}

// The child b is listed before its parent a, so parents have to be resolved after the ids are
// known. The scene keeps b first even so, and the children of a follow file order: b, then c.
TEST_F(DataLoaderTest, SceneOrderIsFileOrder) {
  auto scene = Load(R"({"objects": [
    {"id": "b", "parent": "a", "components": [{"type": "LdTarget"}]},
    {"id": "a", "components": [{"type": "LdTarget"}]},
    {"id": "c", "parent": "a"}
  ]})");
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->objectCount(), 3u);
  EXPECT_EQ(scene->objects()[0]->name(), "b");
  EXPECT_EQ(scene->objects()[1]->name(), "a");
  GameObject* a = scene->Find("a");
  ASSERT_EQ(a->transform().childCount(), 2u);
  EXPECT_EQ(a->transform().GetChild(0)->gameObject().name(), "b");
  EXPECT_EQ(a->transform().GetChild(1)->gameObject().name(), "c");
}

// A chain of `n` objects, each the parent of the next; `reversed` lists the children first, so
// every link but the first is made under an object that already has a subtree.
std::string Chain(size_t n, bool reversed) {
  std::string out = R"({"objects": [)";
  for (size_t k = 0; k < n; ++k) {
    // With n = 3 the reversed order is o2, o1, o0. Since k stays below n, the unsigned subtraction
    // cannot wrap.
    const size_t i = reversed ? n - 1 - k : k;
    // The comma depends on the position in the list, k, and not on the object number i: in reverse
    // order the first entry is the highest number and must not have a comma before it.
    if (k) out += ",";
    out += R"({"id": "o)" + std::to_string(i) + "\"";
    // Object o0 is the root and gets no parent; each other object hangs under the one numbered
    // just below it.
    if (i) out += R"(, "parent": "o)" + std::to_string(i - 1) + "\"";
    out += "}";
  }
  return out + "]}";
}

// Covers limits: numbers too large for a double or a float, parent chains that are too deep and
// placements that expand to too many objects. Each limit on depth and count is tested on both
// sides, so changing one means changing these numbers too.
TEST_F(DataLoaderTest, NumbersBeyondTheirTypeAndOversizedInputFailAsErrors) {
  const std::string f = "scenes/test.json: $.objects[1].components[0].fields.";
  struct Case {
    std::string json;
    std::string error;
  };
  // The parser's columns count from 1 and point at the first character of the number. In the first
  // case the opening bracket of the position list is column 52, so 1e309 is reported at column 53.
  const std::vector<Case> cases = {
      // Beyond a double: the parser's own overflow report, once an exception that ended the game.
      {R"({"objects": [{"id": "a", "transform": {"position": [1e309, 0, 0]}}]})",
       "scenes/test.json: line 1, column 53: invalid JSON: number overflow parsing '1e309'"},
      {R"({"objects": [{"id": "a", "transform": {"position": [-1e309, 0, 0]}}]})", "number overflow parsing '-1e309'"},
      {"{\n\"objects\": [{\"id\": \"a\", \"transform\": {\"scale\": [1, 1, 0.1e30926]}}]}",
       "scenes/test.json: line 2, column 55: invalid JSON: number overflow parsing '0.1e30926'"},
      // Beyond a float: converting would be undefined behaviour.
      {WithFields(R"({"speed": 1e39})"), f + "speed: expected a float within range, got number 1e+39"},
      {WithFields(R"({"offset": [0, -1e39, 0]})"), f + "offset[1]: expected a number within float range"},
      {WithFields(R"({"onTap": [{"target": "p", "call": "Say", "args": [1e39]}]})"),
       f + "onTap[0].args[0]: expected a number within float range"},
      // Deep chains fail at the limit, whichever order the file lists them in.
      {Chain(1002, false), "$.objects[1001].parent: parent 'o1000' is more than 1000 levels deep"},
      {Chain(100000, false), "is more than 1000 levels deep"},
      {Chain(1002, true), "scenes/test.json: $.objects: 'o1001' is more than 1000 levels deep"},
  };
  for (const Case& k : cases) {
    std::string error;
    // Prints only the first 80 characters, because the longest chain here has 100000 objects and
    // would flood the test output.
    EXPECT_EQ(SceneLoader::LoadText(k.json, "scenes/test.json", error), nullptr) << k.json.substr(0, 80);
    EXPECT_NE(error.find(k.error), std::string::npos) << "got: " << error << "\nwanted: " << k.error;
  }
  std::string error;
  // The exact boundary: 1001 objects make 1000 parent links, so o1000 sits 1000 levels below the
  // root and is still accepted. One more object, as in the table above, is refused in either
  // order.
  EXPECT_NE(SceneLoader::LoadText(Chain(1001, false), "scenes/test.json", error), nullptr) << error;
  EXPECT_NE(SceneLoader::LoadText(Chain(1001, true), "scenes/test.json", error), nullptr) << error;

  // Placements expand: a thousand placements of a hundred objects fit, one more does not.
  std::string placements = R"({"objects": [)";
  // The hundred-object template is placed 1001 times. The first 1000 reach exactly 100000 objects,
  // which is allowed, so the error has to name index 1000, the last entry.
  for (int i = 0; i < 1001; ++i) placements += std::string(i ? "," : "") + R"({"template": "templates/hundred.json"})";
  EXPECT_EQ(SceneLoader::LoadText(placements + "]}", "scenes/test.json", error), nullptr);
  EXPECT_NE(error.find("$.objects[1000].template: placing 'templates/hundred.json' makes more than 100000 objects"),
            std::string::npos)
      << error;
}

TEST_F(DataLoaderTest, OnlyRegularFilesWithinTheSizeLimitAreRead) {
  std::string error;
  // A device such as /dev/zero exists and can be opened but never reaches an end, so the loader
  // has to look at the file type before it reads.
  EXPECT_EQ(SceneLoader::Load("/dev/zero", error), nullptr);
  EXPECT_EQ(error, "/dev/zero: cannot read the file: not a regular file");
  EXPECT_EQ(SceneLoader::Load(kFixtures, error), nullptr);
  EXPECT_EQ(error, kFixtures + ": cannot read the file: not a regular file");
  const std::string big = ::testing::TempDir() + "pt-loader-big.json";
  {
    // The inner block destroys the stream before loading, which flushes and closes the file so
    // that its full size is visible to the loader.
    std::ofstream out(big, std::ios::binary);
    // Writing one byte at offset 17 << 20 = 17825792 gives a file of 17825793 bytes, above the
    // limit of 16 MiB, which is 16777216.
    out.seekp(17 << 20);
    out.put(' ');  // sparse: the size without the disk
  }
  EXPECT_EQ(SceneLoader::Load(big, error), nullptr);
  EXPECT_EQ(error, big + ": cannot read the file: larger than the limit of 16 MiB");
  std::remove(big.c_str());
}

// With two operations named Add, the argument list selects one: none for the first, an integer for
// the second. The value 2.0 also fits int because it is whole, and text fits neither, which fails
// the load.
TEST_F(DataLoaderTest, BindingsChooseTheOverloadTheirArgumentsFit) {
  std::string error;
  auto scene = SceneLoader::LoadText(WithFields(R"({"onTap": [{"target": "p", "call": "Add"},
      {"target": "p", "call": "LdTarget.Add", "args": [4]}, {"target": "p", "call": "Add", "args": [2.0]}]})"),
                                     "scenes/test.json", error);
  ASSERT_NE(scene, nullptr) << error;
  scene->Find("h")->GetComponent<LdAll>()->onTap.Invoke();
  EXPECT_EQ(scene->Find("p")->GetComponent<LdTarget>()->calls, (std::vector<std::string>{"Add", "Add 4", "Add 2"}));
  EXPECT_EQ(SceneLoader::LoadText(WithFields(R"({"onTap": [{"target": "p", "call": "Add", "args": ["x"]}]})"),
                                  "scenes/test.json", error),
            nullptr);
  EXPECT_NE(error.find("onTap[0].args"), std::string::npos) << error;
}

// A folder name is data, never a command: an SVG under a name full of shell syntax draws, and
// nothing in the name runs.
TEST_F(DataLoaderTest, SvgPicturesDrawWithoutRunningAnythingInTheirName) {
  // The name holds both forms of shell command substitution and both kinds of quote, so a picture
  // path pasted into a command line would either run something or break the quoting.
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "pt-svg-$(touch ran)`touch ran2`\"'";
  std::filesystem::create_directories(root / "Sprites");
  // Overwriting lets the test run again when an earlier run stopped before its cleanup and left
  // the folder behind.
  std::filesystem::copy_file(kFixtures + "/Sprites/star.svg", root / "Sprites/star.svg",
                             std::filesystem::copy_options::overwrite_existing);
  Resources::SetContentDir(root.string());
  const Sprite* star = Resources::LoadSprite("Sprites/star");
  ASSERT_NE(star, nullptr);
  ASSERT_EQ(star->pixels().size(), 4u * 3u * 4u);
  EXPECT_EQ(star->pixels()[1], 0xd7);
  // The names are relative because a touch started by this process would create its file in the
  // current working directory, not in the temporary folder.
  EXPECT_FALSE(std::filesystem::exists("ran"));
  EXPECT_FALSE(std::filesystem::exists("ran2"));
  std::filesystem::remove_all(root);
}

// Pixels are four bytes each, in the order red, green, blue, alpha, whichever format the picture
// came from.
TEST_F(DataLoaderTest, PicturesFromPngAndSvgDecodeToRgba) {
  const Sprite* dot = Resources::LoadSprite("Sprites/dot");
  ASSERT_NE(dot, nullptr);
  // Two pixels: opaque red, then blue with alpha 128. Blue stays at 255 in the second one, so
  // colours are not multiplied by alpha.
  EXPECT_EQ(dot->pixels(), (std::vector<unsigned char>{255, 0, 0, 255, 0, 0, 255, 128}));
  EXPECT_EQ(Resources::LoadSprite("Sprites/dot"), dot) << "cached";
  const Sprite* star = Resources::LoadSprite("Sprites/star");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->width(), 4);
  EXPECT_EQ(star->height(), 3);
  // Width 4 times height 3 times 4 bytes is 48; the size is asserted first so that the indexing
  // below stays in bounds.
  ASSERT_EQ(star->pixels().size(), 4u * 3u * 4u);
  EXPECT_EQ(star->pixels()[0], 255);
  EXPECT_EQ(star->pixels()[1], 0xd7);
  Material* pink = Resources::LoadMaterial("Materials/pink");
  ASSERT_NE(pink, nullptr);
  EXPECT_EQ(pink->mainTexture, dot);
  // The name with and without ".json" must lead to the same cached material, so a change made
  // through one pointer is seen through the other.
  EXPECT_EQ(Resources::LoadMaterial("Materials/pink.json"), pink);
  EXPECT_EQ(Resources::LoadSprite("Sprites/none"), nullptr);
}

}  // namespace
}  // namespace pt
