/*
 * Drives a real Scene through its public calls and checks the order of component callbacks, the
 * shown state of object trees, the transforms and the lookups. The fixture makes a fresh scene the
 * current one and steps it by hand, while Recorder components append their callbacks to the shared
 * g_calls, which tests compare as text. Callback tests build objects first, then call Awaken, then
 * run frames, and clear the log when only later calls matter. The log and the clock are global, so
 * SetUp resets both before each test.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <iterator>

#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

// Records every callback as "<object>.<callback>" so orders can be compared as text.
std::vector<std::string> g_calls;

// Update and LateUpdate come every frame and would swamp the exact lists the tests compare, so
// they are logged only on request. FixedUpdate is counted and never logged, since the number of
// steps is what matters there.
class Recorder : public Component {
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    ++updates;
    if (logUpdates) Note("Update");
  }
  void LateUpdate() override {
    if (logUpdates) Note("LateUpdate");
  }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  // The name is read when the callback runs, and it is the name of the object the component sits
  // on, so "Kid.OnDestroy" also proves the name can still be read during destruction.
  void Note(const char* what) { g_calls.push_back(name() + "." + what); }
  int updates = 0;
  int fixedUpdates = 0;
  bool logUpdates = false;
};

// GoogleTest builds a new fixture for each test, so every test gets its own empty scene; only the
// log, the clock and the current-scene pointer have to be reset by hand.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    Time::Reset();
    // The accumulator test counts on this step: a 0.05 s frame holds two steps of 0.02 s and
    // carries 0.01 s.
    Time::setFixedStep(0.02f);
    Scene::SetCurrent(&scene);
  }
  // The scene is a member and dies after TearDown, so the global pointer is cleared first and
  // never points at a dead scene.
  void TearDown() override { Scene::SetCurrent(nullptr); }
  // Runs n frames of equal length. With the default dt, 30 frames make half a second, which the
  // delayed destroy below relies on.
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
  Scene scene{"test"};
};

// Awake and OnEnable come as a pair per object inside Awaken, while Start waits for the first
// frame. So B is fully awake before A starts, and A may use B in its Start.
TEST_F(SceneTest, LoadWavesRunAllAwakesBeforeAnyStartInSceneOrder) {
  auto* a = scene.CreateObject("A")->AddComponent<Recorder>();
  scene.CreateObject("B")->AddComponent<Recorder>();
  GameObject* hidden = scene.CreateObject("Hidden");
  hidden->AddComponent<Recorder>();
  // An object hidden before the scene wakes gets no callback at all, not even Awake, until it is
  // first shown.
  hidden->SetActive(false);
  EXPECT_TRUE(g_calls.empty()) << "nothing is told before the scene wakes";
  scene.Awaken();
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start",
                                               "B.Start"}));
  EXPECT_EQ(a->updates, 1);
  g_calls.clear();
  // Showing the object wakes it inside this call, without a frame. Start is missing from the
  // expected list because no frame runs afterwards.
  hidden->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Hidden.Awake", "Hidden.OnEnable"}));
}

// Four SetActive calls must give just two callbacks: hiding the parent disables the child, the
// next two change only flags, and the last one shows the child again.
TEST_F(SceneTest, HierarchyActivationFollowsParentsAndCallbacksPair) {
  GameObject* parent = scene.CreateObject("P");
  GameObject* child = scene.CreateObject("C", &parent->transform());
  child->AddComponent<Recorder>();
  scene.Awaken();
  Frames(1);
  g_calls.clear();
  parent->SetActive(false);
  // The child's own flag stays on; only the combined state, which takes in the parents, turns off.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  child->SetActive(false);  // already hidden by the parent: no second OnDisable
  parent->SetActive(true);  // child still hidden by itself
  child->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C.OnDisable", "C.OnEnable"}));
}

// Whether an object is shown is kept with the object, not worked out from its parents on each
// ask; every way the tree changes must keep the two the same.
TEST_F(SceneTest, ShownInHierarchyFollowsEveryChangeOfTheTree) {
  // The reference answer, worked out afresh by climbing from the object to its root. One hidden
  // ancestor is enough to hide it, and a destroyed object counts as hidden.
  auto walked = [](const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
      if (!t->gameObject().activeSelf()) return false;
    return !o.destroyed();
  };
  // Checks every object in the scene, not just the one touched, so a stale state deep in a subtree
  // shows up as well.
  auto agree = [&](const char* after) {
    for (const auto& o : scene.objects())
      EXPECT_EQ(o->activeInHierarchy(), walked(*o)) << o->Path() << " after " << after;
  };
  GameObject* a = scene.CreateObject("A");
  GameObject* b = scene.CreateObject("B", &a->transform());
  GameObject* c = scene.CreateObject("C", &b->transform());
  GameObject* other = scene.CreateObject("Other");
  scene.Awaken();
  a->SetActive(false);
  agree("hiding the root");
  // Late's own flag is on, but its root is hidden, so it must be hidden from the moment it is
  // made.
  GameObject* late = scene.CreateObject("Late", &c->transform());
  agree("a child made under a hidden tree");
  // With B hidden and then A shown, only A may turn visible; B, C and Late must stay hidden.
  b->SetActive(false);
  a->SetActive(true);
  agree("showing the root over a hidden middle");
  // C and Late become shown here though nobody called SetActive on them: the move alone changes
  // the answer.
  c->transform().SetParent(&other->transform());
  agree("moving out from under the hidden middle");
  // Hiding Other hides C and Late with it. They then move back under B, which is still hidden, and
  // are shown only once B is.
  other->SetActive(false);
  c->transform().SetParent(&b->transform(), false);
  b->SetActive(true);
  agree("moving back and showing the middle");
  late->SetActive(false);
  scene.Instantiate(*a);
  agree("a copy of a tree with a hidden leaf");
  late->SetActive(true);
  // All the flags in the source tree are on by now, so the copy is hidden only because of its new
  // parent.
  GameObject* copy = scene.Instantiate(*a, &other->transform());
  agree("a copy under a hidden parent");
  other->SetActive(true);
  copy->transform().SetParent(nullptr);
  agree("the copy shown and made a root");
  // Destroying B takes C and Late along. The check on late below reads through a raw pointer, so
  // it has to come before a frame ends.
  scene.DestroyImmediate(b);
  agree("destroying the middle");
  EXPECT_FALSE(late->activeInHierarchy());
}

// Awake depends on the object being active, while OnEnable, Start and Update also need the
// component enabled. Two frames pass while it is disabled, and neither starts it.
TEST_F(SceneTest, DisabledComponentGetsAwakeButStartOnlyOnceEnabled) {
  auto* r = scene.CreateObject("A")->AddComponent<Recorder>();
  r->setEnabled(false);
  scene.Awaken();
  Frames(2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Awake"}));
  EXPECT_EQ(r->updates, 0);
  // Once enabled, the component gets OnEnable, Start and its first Update by the end of the next
  // frame.
  r->setEnabled(true);
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start"}));
  EXPECT_EQ(r->updates, 1);
}

TEST_F(SceneTest, FrameOrderAndFixedStepsFollowTheAccumulator) {
  auto* r = scene.CreateObject("A")->AddComponent<Recorder>();
  r->logUpdates = true;
  scene.Awaken();
  Frames(1, 0.05f);  // 0.05 s of 0.02 s steps: 2 steps, 0.01 carried
  EXPECT_EQ(r->fixedUpdates, 2);
  Frames(1, 0.01f);  // carry reaches one more step
  EXPECT_EQ(r->fixedUpdates, 3);
  // Ten frames of 0.05 s would give 25 steps on a running clock; with a time scale of 0 the count
  // must stay at 3.
  Time::setTimeScale(0);
  Frames(10, 0.05f);
  EXPECT_EQ(r->fixedUpdates, 3) << "a stopped clock runs no physics";
  // Entries 0 and 1 are Awake and OnEnable from Awaken, so the first frame begins at index 2.
  EXPECT_EQ(g_calls[2], "A.Start");
  EXPECT_EQ(g_calls[3], "A.Update");
  EXPECT_EQ(g_calls[4], "A.LateUpdate");
}

// Three ways to destroy, told apart by when the object goes: C inside the call, A at the end of
// the frame, B once half a second of frames has passed.
TEST_F(SceneTest, DestroyAtFrameEndAfterDelayAndNow) {
  GameObject* a = scene.CreateObject("A");
  a->AddComponent<Recorder>();
  GameObject* b = scene.CreateObject("B");
  b->AddComponent<Recorder>();
  GameObject* c = scene.CreateObject("C");
  c->AddComponent<Recorder>();
  scene.CreateObject("Kid", &a->transform())->AddComponent<Recorder>();
  scene.Awaken();
  Frames(1);
  g_calls.clear();
  // The refs are taken while all three objects live; afterwards each turns false when its object
  // is gone, which a raw pointer could not tell.
  ObjectRef ra = a->Ref(), rb = b->Ref(), rc = c->Ref();

  scene.Destroy(a);
  EXPECT_TRUE(ra) << "still there until the end of the frame";
  scene.Destroy(b, 0.5f);
  scene.DestroyImmediate(c);
  // DestroyImmediate marks the object at once and hides it from Find, but the raw pointer is still
  // read here, so this check must come before the next frame.
  EXPECT_TRUE(c->destroyed());
  EXPECT_EQ(scene.Find("C"), nullptr);
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rc);
  // C comes first because it was destroyed inside the call. A's tree follows in two passes:
  // everything in it is disabled before anything gets OnDestroy, so Kid is still intact when A is
  // disabled.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C.OnDisable", "C.OnDestroy", "A.OnDisable", "Kid.OnDisable",
                                               "A.OnDestroy", "Kid.OnDestroy"}));
  EXPECT_TRUE(rb);
  Frames(20);
  EXPECT_TRUE(rb) << "0.35 s of 0.5 s";
  // This makes 31 frames since the call, about 0.52 s, just past the delay of 0.5 s.
  Frames(10);
  EXPECT_FALSE(rb);
  // Zero also covers Kid, which nobody destroyed by name: it went with its parent.
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(SceneTest, TransformsComposeAndReparentKeepsWorldPoseOrLocalValues) {
  GameObject* p = scene.CreateObject("P");
  p->transform().setPosition({10, 0, 0});
  p->transform().setRotation(Quaternion::Euler(0, 90, 0));
  p->transform().setLocalScale({2, 2, 2});
  GameObject* c = scene.CreateObject("C", &p->transform());
  c->transform().setLocalPosition({0, 0, 1});
  EXPECT_EQ(c->transform().position(), Vector3(12, 0, 0));  // local +Z turned to +X, doubled
  EXPECT_EQ(c->transform().forward(), Vector3(1, 0, 0));

  GameObject* q = scene.CreateObject("Q");
  q->transform().setPosition({0, 5, 0});
  c->transform().SetParent(&q->transform(), true);
  EXPECT_EQ(c->transform().position(), Vector3(12, 0, 0));
  // Q has no turn or scale, so the local position is the world one less Q's: (12, 0, 0) - (0, 5,
  // 0).
  EXPECT_EQ(c->transform().localPosition(), Vector3(12, -5, 0));
  // With false the local values stay and the world pose changes instead.
  c->transform().SetParent(&p->transform(), false);
  EXPECT_EQ(c->transform().localPosition(), Vector3(12, -5, 0));
  p->transform().setPosition({0, 0, 0});  // children follow a moved parent
  // Local (12, -5, 0) doubled is (24, -10, 0); the quarter turn about Y sends +X to -Z, which
  // gives (0, -10, -24).
  EXPECT_EQ(c->transform().position(), Vector3(0, -10, -24));

  EXPECT_EQ(scene.Find("P/C"), c);
  // C is a child of P, so accepting this would close a loop, and any climb through the parents
  // would never end.
  p->transform().SetParent(&c->transform());  // a cycle is refused
  EXPECT_EQ(p->transform().parent(), nullptr);
}

TEST_F(SceneTest, CopiedTreeKeepsSiblingOrderTagsAndLocalPoses) {
  GameObject* root = scene.CreateObject("Root");
  for (const char* n : {"A", "B", "C"}) scene.CreateObject(n, &root->transform());
  GameObject* deep = scene.CreateObject("Deep", &scene.Find("Root/B")->transform());
  deep->setTag("Fence");
  deep->transform().setLocalPosition({1, 2, 3});
  scene.Find("Root/C")->SetActive(false);
  // From here on two trees are named Root, so the checks go through the copy's own transform
  // rather than by path from the scene.
  GameObject* copy = scene.Instantiate(*root);
  ASSERT_EQ(copy->transform().childCount(), 3u);
  EXPECT_EQ(copy->transform().GetChild(0)->gameObject().name(), "A");
  EXPECT_EQ(copy->transform().GetChild(1)->gameObject().name(), "B");
  EXPECT_EQ(copy->transform().GetChild(2)->gameObject().name(), "C");
  EXPECT_FALSE(copy->transform().GetChild(2)->gameObject().activeSelf());
  Transform* deepCopy = copy->transform().Find("B/Deep");
  ASSERT_NE(deepCopy, nullptr);
  // Rules out a copy that merely points at the original child.
  EXPECT_NE(&deepCopy->gameObject(), deep);
  EXPECT_TRUE(deepCopy->gameObject().CompareTag("Fence"));
  EXPECT_EQ(deepCopy->localPosition(), Vector3(1, 2, 3));
}

// A is made first and carries the tag but is hidden, so a search that ignored the shown state
// would return A instead of B.
TEST_F(SceneTest, FindByTagAndTypeSeeShownObjectsUnlessAskedOtherwise) {
  GameObject* a = scene.CreateObject("A");
  a->setTag("Player");
  a->AddComponent<Recorder>();
  a->SetActive(false);
  GameObject* b = scene.CreateObject("B");
  b->setTag("Player");
  scene.Awaken();
  EXPECT_EQ(scene.FindWithTag("Player"), b);
  EXPECT_EQ(scene.FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(scene.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(scene.FindObjectOfType<Recorder>(true), nullptr);
}

// The search by tag keeps its last answer until something it depends on changes; after each kind
// of change it must agree with a fresh walk of every object.
TEST_F(SceneTest, ASearchByTagFollowsEveryChangeThatCanMoveItsAnswer) {
  GameObject* home = scene.CreateObject("Home");
  GameObject* first = scene.CreateObject("First", &home->transform());
  first->setTag("Player");
  scene.Awaken();
  // The list search serves as the reference: the single search must give its first entry, or null
  // when the list is empty.
  auto agrees = [&](const char* after) {
    const std::vector<GameObject*> all = scene.FindGameObjectsWithTag("Player");
    EXPECT_EQ(scene.FindWithTag("Player"), all.empty() ? nullptr : all.front()) << "after " << after;
  };
  agrees("the start");
  // First is hidden through its parent, without any change to First itself, so nothing tagged is
  // shown.
  home->SetActive(false);
  agrees("hiding the parent");
  GameObject* second = scene.CreateObject("Second");
  agrees("making an untagged object");
  second->setTag("Player");
  agrees("tagging it");
  home->SetActive(true);
  agrees("showing the parent again");
  first->setTag("Untagged");
  agrees("untagging the first");
  first->setTag("Player");
  GameObject* copy = scene.Instantiate(*home);
  agrees("copying the first's tree");
  // Destroy works at the end of a frame, so a frame must run before the answer can change.
  scene.Destroy(home);
  Frames(1);
  agrees("destroying the first");
  scene.Destroy(second);
  Frames(1);
  agrees("destroying the second");
  // Only the copied First is left. Naming it outright catches the case where both searches are
  // wrong in the same way.
  EXPECT_EQ(scene.FindWithTag("Player"), &copy->transform().GetChild(0)->gameObject());
}

TEST_F(SceneTest, ObjectsMadeDuringAFrameStartBeforeTheirFirstUpdate) {
  struct Spawner : Component {
    void Update() override {
      // The check on made keeps it to one object. It is created while the scene is running its
      // updates, so the scene's lists grow in the middle of a frame.
      if (!made) made = gameObject().scene().CreateObject("Late")->AddComponent<Recorder>();
    }
    Recorder* made = nullptr;
  };
  auto* s = scene.CreateObject("S")->AddComponent<Spawner>();
  scene.Awaken();
  Frames(1);
  ASSERT_NE(s->made, nullptr);
  // The new object is awake at once but gets neither Start nor Update in the frame that made it.
  EXPECT_EQ(s->made->updates, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Late.Awake", "Late.OnEnable"}));
  Frames(1);
  EXPECT_EQ(s->made->updates, 1);
  EXPECT_EQ(g_calls.back(), "Late.Start");
}

// Components with only some of the per-frame callbacks, mixed with ones without any: each
// callback still reaches exactly its own components, in scene order, frame after frame, also
// once one of them is destroyed and another added late.
TEST_F(SceneTest, PerFrameCallbacksKeepSceneOrderAroundComponentsWithout) {
  struct Quiet : Component {};
  struct UpdateOnly : Component {
    void Update() override { g_calls.push_back(name() + ".Update"); }
  };
  struct LateOnly : Component {
    void LateUpdate() override { g_calls.push_back(name() + ".LateUpdate"); }
  };
  scene.CreateObject("Q1")->AddComponent<Quiet>();
  scene.CreateObject("U1")->AddComponent<UpdateOnly>();
  GameObject* l1 = scene.CreateObject("L1");
  l1->AddComponent<LateOnly>();
  scene.CreateObject("Q2")->AddComponent<Quiet>();
  scene.CreateObject("U2")->AddComponent<UpdateOnly>();
  scene.Awaken();
  // L1 stands between U1 and U2 in the scene, yet comes last: all Updates run before the first
  // LateUpdate.
  const std::vector<std::string> both{"U1.Update", "U2.Update", "L1.LateUpdate"};
  for (int frame = 0; frame < 3; ++frame) {
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, both) << "frame " << frame;
  }
  // L1 goes only at the end of the next frame, and U3 and L2 have yet to start, so that frame's
  // log is thrown away and the one after it is compared.
  scene.Destroy(l1);
  scene.CreateObject("U3")->AddComponent<UpdateOnly>();
  scene.CreateObject("L2")->AddComponent<LateOnly>();
  Frames(1);
  g_calls.clear();
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"U1.Update", "U2.Update", "U3.Update", "L2.LateUpdate"}));
}

// A body's root moves every frame while its limbs are read now and then, one at a time: each
// read sees the latest pose of every transform above it.
TEST_F(SceneTest, WorldPosesFollowMovesWhateverWasReadBetween) {
  GameObject* root = scene.CreateObject("Root");
  GameObject* hip = scene.CreateObject("Hip", &root->transform());
  GameObject* legL = scene.CreateObject("LegL", &hip->transform());
  GameObject* legR = scene.CreateObject("LegR", &hip->transform());
  hip->transform().setLocalPosition({0, 1, 0});
  legL->transform().setLocalPosition({-1, 0, 0});
  legR->transform().setLocalPosition({1, 0, 0});
  struct Step {
    Transform* moved;
    Vector3 to;
    Transform* read;
    Vector3 expected;
  };
  Transform& r = root->transform();
  Transform& h = hip->transform();
  Transform& L = legL->transform();
  Transform& R = legR->transform();
  // The rows build on each other, since each move stays in force. In the sixth the root is still
  // at x = 50 and the hip rises to y = 2, so the left leg is at (49, 2, 0).
  const Step steps[] = {
      {&r, {10, 0, 0}, &L, {9, 1, 0}},   // everything dirty, one leg read
      {&r, {20, 0, 0}, &R, {21, 1, 0}},  // the other leg was never read
      {&r, {30, 0, 0}, &L, {29, 1, 0}},  // the first leg, read before, follows too
      {&r, {40, 0, 0}, &h, {40, 1, 0}},  // only the middle read
      {&r, {50, 0, 0}, &R, {51, 1, 0}},
      {&h, {0, 2, 0}, &L, {49, 2, 0}},   // a move below the root
      {&r, {60, 0, 0}, &R, {61, 2, 0}},
      {&r, {70, 0, 0}, &L, {69, 2, 0}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].moved->setLocalPosition(steps[i].to);
    EXPECT_EQ(steps[i].read->position(), steps[i].expected) << "step " << i;
  }
  // Re-parented under a moved object, a limb takes its new parent's pose.
  GameObject* other = scene.CreateObject("Other");
  other->transform().setPosition({0, 0, 5});
  // This read makes sure Other's pose has been worked out once before the limb arrives and Other
  // moves again.
  EXPECT_EQ(other->transform().position(), Vector3(0, 0, 5));
  L.SetParent(&other->transform(), false);
  other->transform().setPosition({0, 0, 6});
  EXPECT_EQ(L.position(), Vector3(-1, 0, 6));
  // The right leg stayed under the hip, which is still at height 2, so it ends at (1, 2, 0).
  r.setPosition({0, 0, 0});
  EXPECT_EQ(R.position(), Vector3(1, 2, 0));
}

}  // namespace
}  // namespace pt
