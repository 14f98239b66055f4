/*
 * Registers a small enum, a record and a few components, then checks that those registrations
 * alone drive lookup by name, calls by name, reading fields by path, copying and resetting of
 * statics. Tests build objects in the fixture's scene, which is current only while a test runs.
 * RegTarget writes down each call it receives, so a test can compare which operation ran and with
 * which arguments. RegHolder carries fields of many kinds plus one unregistered member, which
 * shows where the registered configuration ends.
 */
#include <gtest/gtest.h>

#include "platform/data.h"
#include "platform/event.h"
#include "platform/log.h"

namespace pt {
namespace {

// Happy has the value 3 but is the second entry of the table, so its name has to be found by
// matching the value. Using the value as an index would run past the two entries.
enum class RegMood { Calm = 0, Happy = 3 };
PT_ENUM(RegMood, "RegMood", {{"Calm", RegMood::Calm}, {"Happy", RegMood::Happy}});

// Sits inside a list and holds an object reference itself, so path reading and copy remapping have
// to reach through both the list and the record.
struct RegItem {
  std::string name;
  int price = 0;
  GameObject* shows = nullptr;
};
PT_RECORD(RegItem, "RegItem") {
  r.field("name", &RegItem::name);
  r.field("price", &RegItem::price);
  r.field("shows", &RegItem::shows);
}

class RegTarget : public Component {
 public:
  static Event fired;
  static int instances;
  // Kept per instance and in call order, so tests can tell a copy's calls from the original's.
  std::vector<std::string> calls;
  void Plain() { calls.push_back("Plain"); }
  void Take(int n, float f, std::string s, bool b) {
    // std::to_string prints a float with six decimals, which is why the expected texts below read
    // 2.000000 and 0.500000.
    calls.push_back("Take " + std::to_string(n) + " " + std::to_string(f) + " " + s + (b ? " yes" : " no"));
  }
  void Say(std::string_view s) { calls.push_back("Say " + std::string(s)); }
  void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
};
Event RegTarget::fired;
int RegTarget::instances = 0;
PT_COMPONENT(RegTarget) {
  t.op("Plain", &RegTarget::Plain);
  t.op("Take", &RegTarget::Take);
  t.op("Say", &RegTarget::Say);
  t.op("Count", &RegTarget::Count);
  // ResetStatics reaches this lambda. Both members belong to the class and outlive any scene, so a
  // new static needs its own line here or its value carries over.
  t.statics([] {
    RegTarget::fired.Clear();
    RegTarget::instances = 0;
  });
}

class RegHolder : public Component {
 public:
  int count = 7;
  float speed = 0.5f;
  Vector3 offset{1, 2, 3};
  Color tint{1, 0, 0, 1};
  RegMood mood = RegMood::Happy;
  std::vector<RegItem> items;
  GameObject* panel = nullptr;
  RegTarget* target = nullptr;
  Bindings onTap;
  std::string secret = "kept";  // not described: run-time state
};
// The names given here are the ones a field path may start with, and the described members are
// what a copy takes over. Leaving out secret makes ReadField refuse it and lets a copy start again
// from "kept".
PT_COMPONENT(RegHolder) {
  t.field("count", &RegHolder::count);
  t.field("speed", &RegHolder::speed);
  t.field("offset", &RegHolder::offset);
  t.field("tint", &RegHolder::tint);
  t.field("mood", &RegHolder::mood);
  t.field("items", &RegHolder::items);
  t.field("panel", &RegHolder::panel);
  t.field("target", &RegHolder::target);
  t.field("onTap", &RegHolder::onTap);
}

// Base-class members are described on the registered derived type.
class RegBase : public Component {
 public:
  int shade = 1;
  int blinks = 0;
  void Blink() { ++blinks; }
  int Shade() const { return shade; }
};
class RegDerived : public RegBase {
 public:
  GameObject* extra = nullptr;
};
PT_COMPONENT(RegDerived) {
  // An inherited member named through RegDerived still has the type int RegBase::*, so field and
  // op must accept pointers to base-class members as well as the type's own.
  t.field("shade", &RegDerived::shade);
  t.field("extra", &RegDerived::extra);
  t.op("Blink", &RegDerived::Blink);
  t.op("Shade", &RegDerived::Shade);
}

class DataRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene::SetCurrent(&scene);
    Log::ClearCaptured();
  }
  // Runs before the scene member is destroyed, so no pointer to a dead scene stays current.
  void TearDown() override { Scene::SetCurrent(nullptr); }
  Scene scene{"registry"};
};

TEST_F(DataRegistryTest, TypesAreFoundByNameClassAndInstance) {
  const ComponentType* t = ComponentRegistry::Find("RegHolder");
  ASSERT_NE(t, nullptr);
  // Lookup by name, by C++ type and by instance must give the same pointer, so descriptions can be
  // compared by address.
  EXPECT_EQ(ComponentRegistry::Find(std::type_index(typeid(RegHolder))), t);
  RegHolder* h = scene.CreateObject("H")->AddComponent<RegHolder>();
  EXPECT_EQ(ComponentRegistry::Of(*h), t);
  EXPECT_EQ(h->typeName(), "RegHolder");
  EXPECT_EQ(ComponentRegistry::Find("NoSuchType"), nullptr);
  EXPECT_EQ(ComponentRegistry::TypeName(*t->Field("items")->type), "list of RegItem");
  EXPECT_EQ(ComponentRegistry::TypeName(*t->Field("target")->type), "RegTarget");
  EXPECT_EQ(ComponentRegistry::TypeName(*t->Field("mood")->type), "RegMood");
  ASSERT_NE(ComponentRegistry::FindRecord("RegItem"), nullptr);
}

TEST_F(DataRegistryTest, CallConvertsArgumentsOrRefusesThem) {
  RegTarget* c = scene.CreateObject("T")->AddComponent<RegTarget>();
  // call is the exact text RegTarget should have logged. It is null for refused rows and is read
  // only when ok is true.
  struct Case {
    const char* op;
    std::vector<Value> args;
    bool ok;
    const char* call;
  };
  // Conversion follows the parameter's type: Int(2) reaches the float as 2.000000, Float(4) fits
  // the int because it is whole, and Int(12) reaches the string as "12".
  const std::vector<Case> cases = {
      {"Plain", {}, true, "Plain"},
      {"Take", {Value::Int(3), Value::Int(2), Value::Text("hi"), Value::Bool(true)}, true,
       "Take 3 2.000000 hi yes"},
      {"Take", {Value::Float(4), Value::Float(0.5f), Value::Int(12), Value::Bool(false)}, true,
       "Take 4 0.500000 12 no"},
      {"Count", {Value::Float(2.5f)}, false, nullptr},   // not a whole number
      {"Count", {Value::Text("3")}, false, nullptr},     // text never becomes a number
      {"Count", {}, false, nullptr},                     // too few
      {"Plain", {Value::Int(1)}, false, nullptr},        // too many
      {"Say", {Value::Bool(true)}, true, "Say true"},
      {"Missing", {}, false, nullptr},
  };
  for (const Case& k : cases) {
    // One component serves all rows, so the list is emptied first. After a refused call it must
    // still be empty, which shows that arguments are checked before the operation runs.
    c->calls.clear();
    EXPECT_EQ(ComponentRegistry::Call(*c, k.op, k.args), k.ok) << k.op;
    if (k.ok) {
      ASSERT_EQ(c->calls.size(), 1u) << k.op;
      EXPECT_EQ(c->calls[0], k.call);
    } else {
      EXPECT_TRUE(c->calls.empty()) << k.op;
    }
  }
}

TEST_F(DataRegistryTest, ReadFieldFollowsRecordAndListStepsAsDisplayText) {
  GameObject* root = scene.CreateObject("Canvas");
  GameObject* panel = scene.CreateObject("Panel", &root->transform());
  RegHolder* h = root->AddComponent<RegHolder>();
  RegTarget* tgt = panel->AddComponent<RegTarget>();
  h->items = {{"cap", 300, panel}, {"hat", 5, nullptr}};
  h->panel = panel;
  h->target = tgt;
  // 0.1f has no exact binary form, yet the display text must be the short "0.1".
  h->speed = 0.1f;
  h->onTap.items.push_back({});
  h->onTap.items[0].SetTarget(panel);
  h->onTap.items[0].operation = "Count";
  h->onTap.items[0].args = {Value::Int(300)};
  struct Case {
    const char* path;
    const char* text;  // nullptr: no such field
  };
  // A null reference is a successful read with the text "null", while a nullptr row means the path
  // itself fails. The failing rows cover an index past the two items, a non-numeric index, a list
  // step without an index, a step into a plain number, an undescribed member, and empty steps.
  const Case cases[] = {
      {"count", "7"},
      {"speed", "0.1"},
      {"offset", "(1, 2, 3)"},
      {"offset.y", "2"},
      {"tint", "RGBA(1, 0, 0, 1)"},
      {"tint.g", "0"},
      {"mood", "Happy"},
      {"items[0].name", "cap"},
      {"items[0].price", "300"},
      {"items[0].shows", "Canvas/Panel"},
      {"items[1].shows", "null"},
      {"items[1]", "{name: hat, price: 5, shows: null}"},
      {"panel", "Canvas/Panel"},
      {"target", "Canvas/Panel"},
      {"onTap", "[Canvas/Panel Count(300)]"},
      {"items[2].name", nullptr},
      {"items[x]", nullptr},
      {"items.name", nullptr},
      {"count.x", nullptr},
      {"offset.w", nullptr},
      {"secret", nullptr},
      {"", nullptr},
      {"items[0].", nullptr},
  };
  for (const Case& k : cases) {
    std::string out;
    const bool ok = ComponentRegistry::ReadField(*h, k.path, out);
    EXPECT_EQ(ok, k.text != nullptr) << k.path;
    if (k.text) {
      EXPECT_EQ(out, k.text) << k.path;
    }
  }
  GameObject* obj = nullptr;
  Component* comp = nullptr;
  std::string text;
  // The three calls share the same output variables on purpose. comp still holds tgt before the
  // second call and obj still holds panel before the third, so the null checks prove that stale
  // results are overwritten.
  ASSERT_TRUE(ComponentRegistry::ResolveField(*h, "target", obj, comp, text));
  EXPECT_EQ(comp, tgt);
  EXPECT_EQ(obj, panel);
  ASSERT_TRUE(ComponentRegistry::ResolveField(*h, "items[0].shows", obj, comp, text));
  EXPECT_EQ(obj, panel);
  EXPECT_EQ(comp, nullptr);
  ASSERT_TRUE(ComponentRegistry::ResolveField(*h, "count", obj, comp, text));
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(text, "7");
}

TEST_F(DataRegistryTest, CopiesRemapInsideReferencesAndKeepOutsideOnes) {
  // Stands beside Root rather than below it, so references to it must survive the copy unchanged,
  // while references to Child must move to the copied child.
  GameObject* outside = scene.CreateObject("Outside");
  RegTarget* outsideTarget = outside->AddComponent<RegTarget>();
  GameObject* root = scene.CreateObject("Root");
  GameObject* child = scene.CreateObject("Child", &root->transform());
  RegHolder* h = root->AddComponent<RegHolder>();
  RegTarget* inner = child->AddComponent<RegTarget>();
  h->count = 42;
  h->secret = "changed";
  h->panel = child;
  h->target = inner;
  h->items = {{"a", 1, child}, {"b", 2, outside}};
  h->onTap.items.resize(2);
  h->onTap.items[0].SetTarget(child);
  h->onTap.items[0].operation = "Plain";
  h->onTap.items[1].SetTarget(outside);
  h->onTap.items[1].operation = "Plain";
  GameObject* copy = scene.Instantiate(*root);
  auto* c = copy->GetComponent<RegHolder>();
  ASSERT_NE(c, nullptr);
  GameObject* copyChild = copy->transform().Find("Child") ? &copy->transform().Find("Child")->gameObject() : nullptr;
  ASSERT_NE(copyChild, nullptr);
  EXPECT_EQ(c->count, 42);
  EXPECT_EQ(c->secret, "kept") << "run-time state is not configuration";
  EXPECT_EQ(c->panel, copyChild);
  EXPECT_EQ(c->target, copyChild->GetComponent<RegTarget>());
  EXPECT_EQ(c->items[0].shows, copyChild);
  EXPECT_EQ(c->items[1].shows, outside);
  EXPECT_EQ(c->onTap.items[0].Target(), copyChild);
  EXPECT_EQ(c->onTap.items[1].Target(), outside);
  c->items[0].price = 99;
  EXPECT_EQ(h->items[0].price, 1) << "copies are independent";
  // Invoking the copy's bindings runs Plain on the copied child and on the shared outside object.
  // The original child's empty list proves that no binding still points back into the source tree.
  c->onTap.Invoke();
  EXPECT_EQ(copyChild->GetComponent<RegTarget>()->calls, std::vector<std::string>{"Plain"});
  EXPECT_TRUE(inner->calls.empty());
  EXPECT_EQ(outsideTarget->calls, std::vector<std::string>{"Plain"});
}

TEST_F(DataRegistryTest, BindingsSkipGoneTargetsAndFilterByType) {
  GameObject* a = scene.CreateObject("A");
  RegTarget* t = a->AddComponent<RegTarget>();
  // Gives the binding that names RegHolder a real component to match, so it is skipped for lacking
  // Count and not for lacking the component.
  a->AddComponent<RegHolder>();
  GameObject* gone = scene.CreateObject("Gone");
  Bindings b;
  // Entry 0 names no component and finds RegTarget by itself, entry 1 is filtered to a type
  // without Count, entry 2 loses its target, and entry 3 names the right type. Only 0 and 3 leave
  // a call, in list order.
  b.items.resize(4);
  b.items[0].SetTarget(a);
  b.items[0].operation = "Count";
  b.items[0].args = {Value::Int(1)};
  b.items[1].SetTarget(a);
  b.items[1].component = "RegHolder";  // offers no Count
  b.items[1].operation = "Count";
  b.items[1].args = {Value::Int(2)};
  b.items[2].SetTarget(gone);
  b.items[2].operation = "Count";
  b.items[3].SetTarget(a);
  b.items[3].component = "RegTarget";
  b.items[3].operation = "Count";
  b.items[3].args = {Value::Int(3)};
  scene.DestroyImmediate(gone);
  scene.Frame(0.016f);  // reclaims the destroyed object; the binding must not follow it
  b.Invoke();
  EXPECT_EQ(t->calls, (std::vector<std::string>{"Count 1", "Count 3"}));
}

TEST_F(DataRegistryTest, SendMessageReachesZeroAndTextOperations) {
  GameObject* a = scene.CreateObject("A");
  RegTarget* t = a->AddComponent<RegTarget>();
  a->SendMessage("Say", "hello");
  // Plain takes no parameter, so the text is dropped and the call still goes through.
  a->SendMessage("Plain", "ignored");
  a->SendMessage("Count", "4");  // takes a number: not a call-by-name target
  a->SendMessage("Nothing");
  EXPECT_EQ(t->calls, (std::vector<std::string>{"Say hello", "Plain"}));
  bool traced = false;
  for (const LogLine& l : Log::Captured()) traced |= l.text.find("Nothing has no receiver") != std::string::npos;
  EXPECT_TRUE(traced);
}

TEST_F(DataRegistryTest, ResetStaticsClearsClassWideState) {
  RegTarget::fired.Add(Handler::Lambda([] {}));
  // Both statics are moved off their starting values first, otherwise the checks would pass
  // without any reset.
  RegTarget::instances = 5;
  ComponentRegistry::ResetStatics();
  EXPECT_TRUE(RegTarget::fired.empty());
  EXPECT_EQ(RegTarget::instances, 0);
}

TEST_F(DataRegistryTest, BaseClassFieldsAndOperationsWorkOnTheDerivedType) {
  GameObject* root = scene.CreateObject("Root");
  auto* d = root->AddComponent<RegDerived>();
  d->shade = 5;
  d->extra = root;
  EXPECT_TRUE(ComponentRegistry::Call(*d, "Blink", {}));
  // Shade returns an int, and Call's result only tells whether the operation ran, not what it
  // returned.
  EXPECT_TRUE(ComponentRegistry::Call(*d, "Shade", {}));
  EXPECT_EQ(d->blinks, 1);
  auto* copy = scene.Instantiate(*root)->GetComponent<RegDerived>();
  EXPECT_EQ(copy->shade, 5);
  // extra pointed at the copied root itself, so remapping must cover the top object as well as its
  // children.
  EXPECT_EQ(copy->extra, &copy->gameObject());
  EXPECT_EQ(copy->blinks, 0);
}

TEST_F(DataRegistryTest, ValueTextIsAsAScriptWritesIt) {
  EXPECT_EQ(Value::Int(3).ToString(), "3");
  EXPECT_EQ(Value::Float(0.5f).ToString(), "0.5");
  // A whole float keeps its ".0", which tells it apart from an Int in text form.
  EXPECT_EQ(Value::Float(2).ToString(), "2.0");
  EXPECT_EQ(Value::Bool(true).ToString(), "true");
  EXPECT_EQ(Value::Text("say \"hi\"").ToString(), "\"say \\\"hi\\\"\"");
}

}  // namespace
}  // namespace pt
