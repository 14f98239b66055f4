/*
 * Tests layout, hit testing, clicks, drag and drop, widgets and the draw list of the UI. A test
 * builds canvases and boxes through the fixture, sends touches either as input that a frame picks
 * up or straight to the event system, and then compares rects, hit names or the log of callbacks.
 * The log, the screen size, the input feed and the current scene are global, so the fixture resets
 * them before a test. Most of the numbers assume a 1280x720 screen, where one canvas unit is one
 * pixel and the centre is (640, 360), with y growing upwards.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

// Shared log of callbacks in the order they ran. It is a global so that components and lambdas
// without captures can write to it; SetUp empties it.
std::vector<std::string> g_events;

// A bindable target for button bindings.
class UiTestCounter : public Component {
 public:
  // Logs the name of the object it sits on, so a counter on "Counter" writes "binding:Counter".
  void Count() { g_events.push_back("binding:" + name()); }
};

// Registers the operation under a string, because a Binding finds its component and operation by
// name. Both strings must match those in the bindings below.
PT_COMPONENT(UiTestCounter) { t.op("Count", &UiTestCounter::Count); }

// A binding that takes its button away at once, as a scene change between frames does.
class UiTestRemover : public Component {
 public:
  // Set by the test before the click; it is destroyed when Remove runs.
  GameObject* victim = nullptr;
  // Destroys at once, not at the end of the frame, so the button is already gone while its click
  // is still being delivered.
  void Remove() { gameObject().scene().DestroyImmediate(victim); }
};

PT_COMPONENT(UiTestRemover) { t.op("Remove", &UiTestRemover::Remove); }

// Logs every drag callback as "<object>.<callback>"; moves itself with the finger like a sticker.
class UiTestDraggable : public Component {
 public:
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(PointerEventData& e) override {
    g_events.push_back(name() + ".begin");
    // The usual trick: let touches see through the dragged item so the drop target is found.
    if (auto* g = GetComponent<CanvasGroup>()) g->blocksRaycasts = false;
    // Keeps which object the event system says is dragged, so a test can tell the handler's object
    // from the child that was touched.
    lastDrag = e.pointerDrag;
  }
  void OnDrag(PointerEventData& e) override {
    g_events.push_back(name() + ".drag");
    // Pointer positions can be used as world positions because the UI's world space is screen
    // pixels.
    transform().setPosition({e.position.x, e.position.y, 0});
  }
  void OnEndDrag(PointerEventData&) override {
    g_events.push_back(name() + ".end");
    // Undoes the change made at the start of the drag; otherwise the item could not be touched
    // again.
    if (auto* g = GetComponent<CanvasGroup>()) g->blocksRaycasts = true;
  }
  GameObject* lastDrag = nullptr;
};

// Logs a drop and remembers the object that was dropped, taken from the event's pointerDrag.
class UiTestDropZone : public Component {
 public:
  bool HandlesDrop() const override { return true; }
  void OnDrop(PointerEventData& e) override {
    g_events.push_back(name() + ".drop");
    dropped = e.pointerDrag;
  }
  GameObject* dropped = nullptr;
};

// Common ground for the UI tests: a current scene, a known screen size and helpers that build
// canvases and boxes. Objects belong to the scene, so the raw pointers the helpers return are good
// until their object is destroyed.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    Time::Reset();
    InputFeed::Reset();
    UiScreen::SetSize(1280, 720);
    Scene::SetCurrent(&scene);
    scene.Awaken();
  }
  void TearDown() override {
    // The size is global, so a test that changed it must not pass it on to the next one.
    UiScreen::SetSize(1280, 720);
    Scene::SetCurrent(nullptr);
  }

  // A canvas with a higher sortingOrder lies in front of one with a lower order, whichever was
  // made first.
  Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
    GameObject* o = scene.CreateObject(name);
    o->AddComponent<RectTransform>();
    auto* c = o->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
  }
  // A centred box of `size` canvas units at `pos` from its parent's centre.
  RectTransform* Box(const char* name, Component* parent, Vector2 pos, Vector2 size, bool image = true) {
    GameObject* o = scene.CreateObject(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    // The image is what a touch can hit. Boxes without one serve as plain containers or get a Text
    // instead, as one object carries the label or picture of another.
    if (image) o->AddComponent<Image>();
    return rt;
  }
  std::string HitName(Vector2 p) {
    UiHit h = EventSystem::Raycast(p);
    // "-" stands for no hit, so a miss can be compared like any other name.
    return h.object ? h.object->name() : "-";
  }
  void Frame() { scene.Frame(1.0f / 60); }

  Scene scene{"ui"};
};

// The tolerance of 0.01 pixel absorbs the rounding that comes with scale factors such as 1.19257.
void ExpectRect(const Rect& r, Rect want, const char* what) {
  EXPECT_NEAR(r.x, want.x, 0.01f) << what;
  EXPECT_NEAR(r.y, want.y, 0.01f) << what;
  EXPECT_NEAR(r.width, want.width, 0.01f) << what;
  EXPECT_NEAR(r.height, want.height, 0.01f) << what;
}

// ---- Layout -------------------------------------------------------------------------------------

TEST_F(UiTest, AnchorsPivotAndCanvasScalingPlaceRectsOnTheScreen) {
  // Anchors and pivot are fractions of the parent and of the box, pos and size are canvas units,
  // and screen is the expected result in pixels from the bottom-left corner.
  struct Case {
    const char* what;
    int w, h;
    float match;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    Rect screen;
  };
  // 1280x1024 with match 0.5: s = sqrt(1024 / 720) = 1.192570; with match 1: s = 1024 / 720.
  const float s = std::sqrt(1024.0f / 720.0f);
  const float sh = 1024.0f / 720.0f;
  // Second case by hand: the scale is 2, so the centre is 1280 + 2 * 10 = 1300 and the left edge
  // 1300 - 400 / 2 = 1100. With stretched anchors size is added to the parent's: -100 units at
  // scale 2 take 200 pixels off 2560, 100 on each side.
  const Case cases[] = {
      {"centred at reference size", 1280, 720, 0.5f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100},
       {540, 310, 200, 100}},
      {"doubled screen doubles everything", 2560, 1440, 0.5f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, -20},
       {200, 100}, {1080 + 20, 620 - 40, 400, 200}},
      {"stretch fills any screen", 1280, 1024, 0.5f, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {0, 0, 1280, 1024}},
      {"stretch with margins", 2560, 1440, 0.5f, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-100, -50},
       {100, 50, 2360, 1340}},
      {"bottom-left corner, pivot at its corner", 1280, 1024, 0.5f, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50},
       {10 * s, 20 * s, 100 * s, 50 * s}},
      {"top-right corner matched to width", 1280, 1024, 0.0f, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50},
       {1170, 964, 100, 50}},
      {"top edge bar matched to height", 1280, 1024, 1.0f, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 80},
       {0, 1024 - 80 * sh, 1280, 80 * sh}},
  };
  for (const Case& c : cases) {
    UiScreen::SetSize(c.w, c.h);
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->matchWidthOrHeight = c.match;
    RectTransform* rt = Box("Box", canvas, c.pos, c.size);
    // Set after the box is built, which works because rects are computed when asked for.
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    ExpectRect(rt->screenRect(), c.screen, c.what);
    // Takes the box along with its canvas, so the next case starts with an empty scene.
    scene.DestroyImmediate(&canvas->gameObject());
  }
}

TEST_F(UiTest, NestedRectsFollowTheirParentAndTheCanvasReadsAsTheScreen) {
  UiScreen::SetSize(1280, 1024);
  Canvas* canvas = MakeCanvas("Canvas");
  const float s = canvas->scaleFactor();
  EXPECT_NEAR(s, std::sqrt(1024.0f / 720.0f), 1e-4f);
  // Seen from inside, the canvas is the screen divided by the scale: 1280 / 1.19257 is about
  // 1073.3 units.
  EXPECT_NEAR(canvas->size().x, 1280 / s, 0.01f);
  // A panel inset by 50 units on every side, and a child hanging from its top-left corner.
  RectTransform* panel = Box("Panel", canvas, {0, 0}, {-100, -100});
  // With anchors on the parent's corners a size of -100 means 100 units smaller than the parent,
  // centred, hence 50 on each side.
  panel->anchorMin = {0, 0};
  panel->anchorMax = {1, 1};
  RectTransform* child = Box("Child", panel, {10, -10}, {40, 20});
  child->anchorMin = child->anchorMax = {0, 1};
  child->pivot = {0, 1};
  EXPECT_NEAR(panel->rect().width, 1280 / s - 100, 0.01f);
  // The panel's corner is 50 units in and the child another 10, so its left edge is at 60 units
  // and its top 60 below the screen's top. The bottom edge, which the rect starts from, is 20
  // units lower.
  ExpectRect(child->screenRect(), {60 * s, 1024 - 60 * s - 20 * s, 40 * s, 20 * s}, "child of inset panel");
  // Resizing the screen moves the child at the next query: layout is derived, not stored.
  UiScreen::SetSize(2560, 1440);
  // Scale is now 2: 60 units become 120 pixels, and the size 40x20 becomes 80x40.
  ExpectRect(child->screenRect(), {120, 1440 - 120 - 40, 80, 40}, "after resize");
}

TEST_F(UiTest, WorldSpaceIsScreenPixelsAndMovingTheTransformMovesTheRect) {
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* item = Box("Item", canvas, {0, 0}, {100, 100});
  Vector3 world;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*item, {300, 200}, world));
  EXPECT_EQ(world, Vector3(300, 200, 0));
  EXPECT_EQ(item->transform().position(), Vector3(640, 360, 0));
  // What a tween or a drag handler does: set the world position; layout keeps it.
  item->transform().setPosition({100, 100, 0});
  ExpectRect(item->screenRect(), {50, 50, 100, 100}, "moved by its transform");
  // The new position is written back as an offset from the anchor at the screen's centre: 100 -
  // 640 = -540 and 100 - 360 = -260.
  EXPECT_EQ(item->anchoredPosition, Vector2(-540, -260));
  // And code that sets anchoredPosition afterwards wins again.
  item->anchoredPosition = {0, 100};
  // The centre is now (640, 360 + 100); half of the 100x100 box gives the corner (590, 410).
  ExpectRect(item->screenRect(), {590, 410, 100, 100}, "moved by anchoredPosition");
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*item, {640, 460}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*item, {640, 300}));
}

// ---- Hit testing --------------------------------------------------------------------------------

TEST_F(UiTest, HitTestingFindsTheTopMostTargetThroughCanvasesSiblingsAndChildren) {
  Canvas* back = MakeCanvas("Back", 0);
  Box("Background", back, {0, 0}, {1280, 720});
  Canvas* front = MakeCanvas("Front", 5);
  RectTransform* a = Box("A", front, {-50, 0}, {200, 200});  // x 490..690
  Box("AChild", a, {60, 0}, {50, 50});                         // x 625..675
  RectTransform* b = Box("B", front, {100, 0}, {200, 200});  // x 640..840

  // x = 660 lies in A, AChild and B at once, so the answer depends on drawing order alone.
  EXPECT_EQ(HitName({660, 360}), "B") << "a later sibling covers an earlier one and its children";
  EXPECT_EQ(HitName({635, 360}), "AChild") << "a child covers its parent";
  EXPECT_EQ(HitName({540, 360}), "A");
  EXPECT_EQ(HitName({10, 10}), "Background") << "the lower canvas where nothing covers it";
  // Left of the screen, where even the full-size background does not reach.
  EXPECT_EQ(HitName({-5, 10}), "-");

  std::vector<std::string> order;
  for (const UiHit& h : EventSystem::RaycastAll({660, 360})) order.push_back(h.object->name());
  // The full list runs from front to back and keeps covered objects, with a child ahead of its
  // parent.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "AChild", "A", "Background"}));

  // A group that does not block raycasts makes its whole subtree transparent.
  auto* group = b->gameObject().AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Box("BChild", b, {0, 0}, {200, 200});
  // B and BChild both drop out, and the touch falls through to what lies behind them.
  EXPECT_EQ(HitName({660, 360}), "AChild");
  group->blocksRaycasts = true;
  // Both are back, and the child, which fills B exactly, is in front.
  EXPECT_EQ(HitName({660, 360}), "BChild");

  // Hidden objects, disabled graphics and graphics that are not raycast targets are skipped.
  b->gameObject().SetActive(false);
  // Hiding B hides BChild with it.
  EXPECT_EQ(HitName({660, 360}), "AChild");
  a->GetComponent<Image>()->raycastTarget = false;
  // At x = 540 there is no AChild, so with A out of the way the next thing is the other canvas.
  EXPECT_EQ(HitName({540, 360}), "Background");
  // Put back so that the next step tests the disabled image by itself.
  a->GetComponent<Image>()->raycastTarget = true;
  a->GetComponent<Image>()->setEnabled(false);
  EXPECT_EQ(HitName({540, 360}), "Background");

  // Sorting order decides between canvases, not creation order.
  back->sortingOrder = 10;
  EXPECT_EQ(HitName({635, 360}), "Background");
  back->gameObject().SetActive(false);
  EXPECT_EQ(HitName({635, 360}), "AChild");
  EXPECT_TRUE(EventSystem::IsPointerOverUI({635, 360}));
  // The front canvas is still active but has nothing at this point: a canvas without a graphic
  // there does not count as UI under the pointer.
  EXPECT_FALSE(EventSystem::IsPointerOverUI({10, 10}));
}

// ---- Clicks -------------------------------------------------------------------------------------

class UiClickTest : public UiTest {
 protected:
  // Builds a 200x100 button over a 600x600 one, both centred. (640, 360) is on both and (400, 360)
  // is on the lower one alone, so the tests choose a button by position. The base SetUp comes
  // first because it empties the log and makes the scene current.
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas("Canvas");
    RectTransform* below = Box("Below", canvas, {0, 0}, {600, 600});
    belowButton = below->gameObject().AddComponent<Button>();
    belowButton->onClickHandlers.Add(Handler::Lambda([] { g_events.push_back("handler:Below"); }));
    RectTransform* rt = Box("Play", canvas, {0, 0}, {200, 100});
    button = rt->gameObject().AddComponent<Button>();
    // The label covers the button: a hit on it belongs to the button above it.
    RectTransform* label = Box("Label", rt, {0, 0}, {200, 100}, false);
    label->gameObject().AddComponent<Text>()->setText("Play");
    GameObject* target = scene.CreateObject("Counter");
    target->AddComponent<UiTestCounter>();
    Binding bind;
    bind.target = target;
    bind.component = "UiTestCounter";
    // Names, not pointers: the operation is looked up by these strings, which must match the
    // registration.
    bind.operation = "Count";
    // Bindings and handlers are two separate lists on the same button; the log prefixes show which
    // of them ran.
    button->onClick.items.push_back(bind);
    button->onClickHandlers.Add(Handler::Lambda([] { g_events.push_back("handler:Play"); }));
  }
  // Sends a press and a release with a frame after each, so that they reach the buttons in two
  // different frames. The two points may lie on different objects.
  void Tap(Vector2 down, Vector2 up) {
    InputFeed::PointerDown(down.x, down.y);
    Frame();
    InputFeed::PointerUp(up.x, up.y);
    Frame();
  }
  Canvas* canvas = nullptr;
  Button* button = nullptr;
  Button* belowButton = nullptr;
};

TEST_F(UiClickTest, DownAndUpOnTheSameButtonRunBindingsThenHandlersOnce) {
  InputFeed::PointerDown(640, 360);
  Frame();
  EXPECT_TRUE(button->pressed());
  EXPECT_TRUE(g_events.empty()) << "a press alone is no click";
  // Ten pixels away but still on the button: what counts is the same object, not the same point.
  InputFeed::PointerUp(650, 370);
  Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"binding:Counter", "handler:Play"}));
  EXPECT_FALSE(button->pressed());
  // One more frame without input must not deliver the click again.
  Frame();
  EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(UiClickTest, ABindingThatRemovesItsButtonRunsNoHandlerOfIt) {
  GameObject* remover = scene.CreateObject("Remover");
  remover->AddComponent<UiTestRemover>()->victim = &button->gameObject();
  Binding bind;
  bind.target = remover;
  bind.component = "UiTestRemover";
  bind.operation = "Remove";
  // Goes to the front so that the button is destroyed before its remaining binding, the counter,
  // has its turn.
  button->onClick.items.insert(button->onClick.items.begin(), bind);
  // The call succeeds although the button is destroyed during it. From here on the pointer dangles
  // and must not be used.
  EXPECT_TRUE(button->Click());
  // The bindings run from their own copy; the removed button's handlers do not run at all.
  EXPECT_EQ(g_events, std::vector<std::string>{"binding:Counter"});
}

TEST_F(UiClickTest, PressAndReleaseOnDifferentObjectsClickNothing) {
  // Both directions are tried: the pressed button must not click because the release missed it,
  // nor the other one because it got the release.
  Tap({640, 360}, {400, 360});  // off the button, onto the one below
  Tap({400, 360}, {640, 360});
  EXPECT_TRUE(g_events.empty());
  Tap({400, 360}, {410, 350});
  EXPECT_EQ(g_events, (std::vector<std::string>{"handler:Below"}));
}

TEST_F(UiClickTest, NonInteractableButtonsTakeTheTouchButDoNotClick) {
  button->interactable = false;
  // The disabled button still stops the touch, so it does not reach the lower button.
  Tap({640, 360}, {640, 360});
  EXPECT_TRUE(g_events.empty()) << "neither it nor the button below it clicks";
  EXPECT_FALSE(button->Click());

  button->interactable = true;
  auto* group = canvas->gameObject().AddComponent<CanvasGroup>();
  // The group sits on the canvas, so it turns off the button without touching the button's own
  // flag, and IsInteractable has to look at the parents as well.
  group->interactable = false;
  EXPECT_FALSE(button->IsInteractable());
  Tap({640, 360}, {640, 360});
  EXPECT_TRUE(g_events.empty()) << "a group above turns interaction off";
  group->interactable = true;

  button->gameObject().SetActive(false);
  EXPECT_FALSE(button->Click()) << "hidden buttons do not click";
  // A hidden button, unlike a disabled one, lets the touch through to the lower button.
  Tap({640, 360}, {640, 360});
  EXPECT_EQ(g_events, (std::vector<std::string>{"handler:Below"}));
}

// ---- Drag and drop ------------------------------------------------------------------------------

TEST_F(UiTest, DragBeginsPastTheThresholdAndEndsWithADropOnTheTargetUnderThePointer) {
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* zone = Box("Zone", canvas, {300, 0}, {200, 200});
  auto* dropZone = zone->gameObject().AddComponent<UiTestDropZone>();
  // Built without an image, so on its own it offers nothing to hit; the picture added below is
  // what the finger touches.
  RectTransform* sticker = Box("Sticker", canvas, {-300, 0}, {100, 100}, false);
  auto* drag = sticker->gameObject().AddComponent<UiTestDraggable>();
  sticker->gameObject().AddComponent<CanvasGroup>();
  // The picture is a child: the drag goes to the nearest parent that handles it.
  Box("Picture", sticker, {0, 0}, {100, 100});
  // A button on the sticker: a tap clicks it, a drag does not.
  auto* button = sticker->gameObject().AddComponent<Button>();
  button->onClickHandlers.Add(Handler::Lambda([] { g_events.push_back("click"); }));

  const Vector2 start{340, 360};
  // Calls the event system directly, with no frames between. The last argument identifies the
  // pointer and stays the same, so these calls form one gesture.
  EventSystem::PointerDown(start, 3);
  // Moves 5 pixels across and 2 up, about 5.4 in total.
  EventSystem::PointerMove({345, 362}, 3);
  EXPECT_TRUE(g_events.empty()) << "below the threshold nothing is dragged yet";
  // Sixty pixels from the start is past the threshold, so this one move delivers both the begin
  // and the first drag.
  EventSystem::PointerMove({400, 360}, 3);
  EventSystem::PointerMove({900, 380}, 3);
  // The picture was touched, yet the event names the sticker, the parent that handles the drag.
  EXPECT_EQ(drag->lastDrag, &sticker->gameObject());
  ExpectRect(sticker->screenRect(), {850, 330, 100, 100}, "the sticker follows the finger");
  EventSystem::PointerUp({940, 360}, 3);
  // The third drag belongs to the release, which comes at a new position. The drop arrives before
  // the end, while the sticker still lets touches through and the zone can be found. No "click"
  // appears, as the drag used up the press.
  EXPECT_EQ(g_events, (std::vector<std::string>{"Sticker.begin", "Sticker.drag", "Sticker.drag", "Sticker.drag",
                                                "Zone.drop", "Sticker.end"}));
  EXPECT_EQ(dropZone->dropped, &sticker->gameObject());

  // A tap without a drag delivers no drop, and clicks.
  g_events.clear();
  // The sticker now lies over the zone and is a later sibling. It gets this tap because its end
  // callback made it block touches again.
  EventSystem::PointerDown({940, 360}, 3);
  EventSystem::PointerUp({940, 360}, 3);
  EXPECT_EQ(g_events, (std::vector<std::string>{"click"}));
}

// ---- Widgets ------------------------------------------------------------------------------------

TEST_F(UiTest, FillAmountAndSliderValuesStayInRange) {
  auto* image = scene.CreateObject("Fill")->AddComponent<Image>();
  // NaN needs care of its own: it compares false with both limits, so a simple clamp could let it
  // through.
  const std::pair<float, float> fills[] = {{-0.5f, 0}, {0.25f, 0.25f}, {1.7f, 1}, {NAN, 0}, {INFINITY, 1}};
  for (auto [in, want] : fills) {
    image->setFillAmount(in);
    EXPECT_EQ(image->fillAmount(), want) << in;
  }

  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* track = Box("Track", canvas, {0, 0}, {400, 40});
  // Has no size of its own; the slider stretches it by moving its anchors.
  RectTransform* fill = Box("Fill", track, {0, 0}, {0, 0});
  auto* slider = track->gameObject().AddComponent<Slider>();
  slider->fillRect = fill;
  slider->minValue = 0;
  slider->maxValue = 10;
  int changes = 0;
  slider->onValueChangedHandlers.Add(Handler::Lambda([&changes] { ++changes; }));
  slider->setValue(25);
  EXPECT_EQ(slider->value(), 10);
  // The filled share is the normalized value: 10 of 10 gives 1.
  EXPECT_EQ(fill->anchorMax.x, 1);
  slider->setValue(10);
  // The 25 was stored as 10 and counted once; setting 10 then changes nothing and stays silent.
  EXPECT_EQ(changes, 1) << "setting the same value again is no change";
  slider->wholeNumbers = true;
  slider->setValue(2.6f);
  EXPECT_EQ(slider->value(), 3);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.3f);
  // A press on the track puts the value under the finger.
  EventSystem::PointerDown({640 - 200 + 100, 360}, 1);
  EventSystem::PointerUp({640 - 200 + 100, 360}, 1);
  // The track starts at 640 - 200 = 440, so the press at 540 is 100 / 400 = 0.25 along it. That is
  // 2.5 of 10, which whole numbers round to 3.
  EXPECT_FLOAT_EQ(slider->value(), 3) << "a quarter of 10, rounded";
  slider->maxValue = 2;
  // Nothing was set after the maximum changed, so the clamp happens on reading.
  EXPECT_EQ(slider->value(), 2) << "a narrowed range clamps what is read";
}

TEST_F(UiTest, TogglesInAGroupExcludeEachOther) {
  Canvas* canvas = MakeCanvas("Canvas");
  // The group stands outside the canvas: toggles join it through their pointer, not through the
  // hierarchy.
  auto* group = scene.CreateObject("Group")->AddComponent<ToggleGroup>();
  Toggle* toggles[2];
  Image* checks[2];
  for (int i = 0; i < 2; ++i) {
    RectTransform* rt = Box(i == 0 ? "T0" : "T1", canvas, {i * 300.0f, 0}, {100, 100});
    checks[i] = Box("Check", rt, {0, 0}, {50, 50})->GetComponent<Image>();
    toggles[i] = rt->gameObject().AddComponent<Toggle>();
    toggles[i]->graphic = checks[i];
    toggles[i]->group = group;
    // Comes after graphic and group are set, so that the check marks start in step with the
    // toggles.
    toggles[i]->SetIsOnWithoutNotify(i == 0);
  }
  int changes = 0;
  for (Toggle* t : toggles) t->onValueChangedHandlers.Add(Handler::Lambda([&changes] { ++changes; }));
  // T1 is centred at 640 + 300 = 940.
  EventSystem::PointerDown({940, 360}, 1);
  EventSystem::PointerUp({940, 360}, 1);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_FALSE(checks[0]->enabled());
  EXPECT_TRUE(checks[1]->enabled());
  // One tap changes two toggles, one turned on and one turned off by the group, and each notifies.
  EXPECT_EQ(changes, 2);
  EventSystem::PointerDown({940, 360}, 1);
  EventSystem::PointerUp({940, 360}, 1);
  // Tapping the toggle that is on would normally turn it off; the group refuses, so it is not left
  // without a choice.
  EXPECT_TRUE(toggles[1]->isOn()) << "the group keeps one toggle on";
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(UiTest, DrawListIsBackToFrontWithGroupAlphaTintAndTopLeftPixels) {
  // Twice the reference size, so canvas units count double in the pixel results below.
  UiScreen::SetSize(2560, 1440);
  Canvas* top = MakeCanvas("Top", 1);
  RectTransform* popup = Box("Popup", top, {0, 0}, {100, 50});
  // Applies to the popup and everything under it, so the button and its label fade as well.
  popup->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  RectTransform* ok = Box("Ok", popup, {0, 0}, {80, 30});
  ok->GetComponent<Image>()->color = Color(1, 0, 0, 1);
  // Not interactable, so the button draws its image in the disabled tint.
  ok->gameObject().AddComponent<Button>()->interactable = false;
  auto* label = Box("Label", ok, {0, 0}, {80, 30}, false)->gameObject().AddComponent<Text>();
  label->fontSize = 20;
  Canvas* bottom = MakeCanvas("Bottom", 0);
  RectTransform* bar = Box("Bar", bottom, {0, 0}, {100, 20});
  bar->anchorMin = bar->anchorMax = bar->pivot = {0, 1};
  Box("Hidden", bottom, {0, 0}, {10, 10})->gameObject().SetActive(false);

  std::vector<UiDrawItem> items;
  UiDrawList::Build(items);
  std::vector<std::string> names;
  // An item carries either an image or a text, so the name comes from whichever is set.
  for (const UiDrawItem& i : items) names.push_back((i.image ? i.image->name() : i.text->name()));
  // Bottom was made last but has the lower sorting order, so its bar is drawn first. Within a
  // canvas parents come before children, and the inactive box gets no item.
  EXPECT_EQ(names, (std::vector<std::string>{"Bar", "Popup", "Ok", "Label"}));
  ASSERT_EQ(items.size(), 4u);
  // The drawer counts y from the top, so a bar on the top edge has y 0; 100x20 units at scale 2
  // are 200x40 pixels.
  ExpectRect(items[0].rect, {0, 0, 200, 40}, "top-left bar in drawer pixels");
  EXPECT_FLOAT_EQ(items[1].color.a, 0.5f);
  // Disabled tint (0.78, 0.78, 0.78, 0.5) on red, then the group's half alpha.
  EXPECT_NEAR(items[2].color.r, 0.78f, 1e-5f);
  EXPECT_NEAR(items[2].color.g, 0, 1e-5f);
  // The alphas multiply: 1 from the image, 0.5 from the tint and 0.5 from the group make 0.25.
  EXPECT_NEAR(items[2].color.a, 0.25f, 1e-5f);
  // Text scales with the canvas too: font size 20 at scale 2 is 40 pixels.
  EXPECT_FLOAT_EQ(items[3].fontPixels, 40);
}

}  // namespace
}  // namespace pt
