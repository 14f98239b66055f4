#pragma once
// The user-interface model: rect layout on scaled canvases, widgets, groups, hit testing and the
// pointer events (press, click, drag, drop) that reach widgets and game components.
//
// Units. Layout values (anchoredPosition, sizeDelta, fontSize, ...) are canvas units: pixels of
// the canvas's reference resolution. Screen points are pixels of the real screen with the origin
// at the BOTTOM-LEFT corner and y up, as game code written for the usual engines expects; the
// canvas is placed so that world coordinates of UI objects equal screen pixels (z = 0), so
// `transform().setPosition({screen.x, screen.y, 0})` puts a widget under the finger. A backend
// whose window reports y down feeds `height - y`.
//
// Layout follows the parent: a RectTransform's rect is computed from its parent's RectTransform
// (or the Canvas), and the result places the object's Transform. The Transform stays the truth for
// position: moving it (a tween, a drag handler) updates anchoredPosition at the next layout.
//
// Drawing (the desktop backend): UiDrawList::Build gives every visible Image and Text back to
// front with its pixel rect, final colour and font size; the drawer only reads the widgets.
#include <string>
#include <string_view>
#include <vector>

#include "platform/data.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class RenderTexture;
class Canvas;
class RectTransform;
class RenderTexture;

// An axis-aligned rectangle: (x, y) is the minimum corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vector2 size() const { return {width, height}; }
  // Edges included, so a tap on the border of two buttons lands on the top-most one.
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// The screen the canvases scale to. The desktop backend sets the window's drawable size; headless
// runs keep the default 1280x720.
class UiScreen {
 public:
  static void SetSize(int width, int height);  // sizes below 1 are refused with an error line
  static int width();
  static int height();
};

// ---- Pointer events ---------------------------------------------------------------------------

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
  int pointerId = -1;                // touches: the finger id; mouse: -1 left, -2 right, -3 middle
  PointerButton button = PointerButton::Left;
  Vector2 position;                  // screen pixels, bottom-left origin
  Vector2 delta;                     // since the previous event of this pointer
  Vector2 pressPosition;
  GameObject* pointerEnter = nullptr;  // the raycast target under the pointer now (may be null)
  GameObject* pointerPress = nullptr;  // the object that took the press
  GameObject* pointerDrag = nullptr;   // the object being dragged (the one handling drag)
  bool dragging = false;
  // Cleared by an IInitializePotentialDragHandler to start dragging on the first move.
  bool useDragThreshold = true;
};

// Interfaces a component implements (besides Component) to receive presses. Drag and drop use the
// Component callbacks OnBeginDrag/OnDrag/OnEndDrag/OnDrop with HandlesDrag()/HandlesDrop().
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;  // on the pressed object, wherever the pointer is
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;  // down and up on the same object
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;  // at press, before any move
};

// ---- Layout -----------------------------------------------------------------------------------

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;            // pivot offset from the anchors' reference point
  Vector2 sizeDelta{100, 100};         // size beyond the anchors' span

  // In the object's local space, relative to the pivot, in canvas units.
  Rect rect() const;
  // On the screen in pixels (bottom-left origin): the bounds of the four world corners.
  Rect screenRect() const;
  // Bottom-left, top-left, top-right, bottom-right, in world space (= screen pixels, z = 0).
  void GetWorldCorners(Vector3 corners[4]) const;
  // The topmost canvas above (or on) this object; nullptr when there is none.
  Canvas* canvas() const;

  // Brings this object's placement (and its parents') up to date now. Queries do it themselves.
  void Sync() const;

  void Awake() override { Sync(); }

 private:
  friend class Canvas;
  friend struct UiLayout;
  void Apply(const Rect& parentRect) const;  // parent already up to date
  mutable Vector3 written_;                  // the local position the last layout wrote
  mutable bool synced_ = false;
};

// A screen-space overlay canvas, scaled from a reference resolution. MatchWidthOrHeight: the scale
// factor is 2^lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight). Expand: the
// smaller of the two ratios, so the whole reference rect fits on any screen shape and the canvas
// grows the other way (a layout made at 16:9 stays whole at 4:3 and 21:9). Shrink: the larger.
class Canvas : public Component {
 public:
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
  Vector2 referenceResolution{1280, 720};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.5f;  // 0 matches width, 1 height
  int sortingOrder = 0;             // higher draws over lower (root canvases only)

  float scaleFactor() const;
  Vector2 size() const;             // in canvas units: the screen divided by the scale factor
  Rect localRect() const;           // centred on the canvas's pivot
  bool isRootCanvas() const;        // no enabled canvas above it
  Canvas* rootCanvas() const;

  // Places the canvas on the screen and lays out every RectTransform below it.
  void Layout() const;
  void PlaceOnScreen() const;

  void OnEnable() override;
  void OnDisable() override;

  // Enabled canvases of awake scenes, in the order they were enabled.
  static const std::vector<Canvas*>& All();
  uint64_t enableSequence() const { return sequence_; }

 private:
  uint64_t sequence_ = 0;
  mutable bool warned_ = false;
};

class RectTransformUtility {
 public:
  // Where the screen point meets the rect's plane, in world space. False when the plane is seen
  // edge-on.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, Vector3& world);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Vector2& local);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen);
};

// ---- Groups -----------------------------------------------------------------------------------

// Applies to its object and everything below: alpha multiplies, interactable false turns off the
// selectables below, blocksRaycasts false lets touches pass through the whole subtree.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  // The effect of every enabled group on this object and its parents.
  static float AlphaOf(const GameObject& o);
  static bool InteractableOf(const GameObject& o);
  static bool BlocksRaycastsOf(const GameObject& o);
};

// ---- Graphics ---------------------------------------------------------------------------------

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;  // takes touches; false lets them reach what lies below

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Graphic {
 public:
  Text() { color = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1); }
  // The data field "text". (A C++ member cannot share the name of the text() getter.)
  std::string content;
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;

  const std::string& text() const { return content; }
  void setText(std::string_view value) { content = std::string(value); }
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  const Sprite* sprite = nullptr;  // none draws a plain rectangle of `color`
  // A picture made at run time (a photo); it wins over `sprite`. Owned by whoever set it, who
  // clears it before the texture goes.
  const RenderTexture* texture = nullptr;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  // Always within 0..1, however it was set (data, code, NaN reads as 0).
  float fillAmount() const;
  void setFillAmount(float amount);

  // Loads a picture by content path ("Sprites/coins"); a missing one leaves the image empty.
  void SetSpriteByPath(std::string_view path);
  // A picture made at run time (a camera's photo); it wins over the sprite while it is set.
  void SetTexture(const RenderTexture* t) { texture = t; }

  static void Describe(TypeBuilder<Image>& t);  // scene-data description (fills in private state)

 private:
  float fillAmount_ = 1;
};

// ---- Selectables ------------------------------------------------------------------------------

// What buttons, toggles and sliders share: whether they can be used, and the tint the drawer
// applies to their target graphic.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable = true;
  Image* targetGraphic = nullptr;  // tinted by state; none: the Image on the same object
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Its own flag and every canvas group above it.
  bool IsInteractable() const;
  bool pressed() const { return pressed_; }
  // The tint for its current state (disabled, pressed, normal).
  Color currentTint() const;
  Image* tintTarget() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Bindings onClick;            // from scene data
  Event onClickHandlers;       // added at run time

  // Runs onClick, then the handlers, when the button is shown and interactable. Returns whether
  // it did.
  bool Click();
  void OnPointerClick(PointerEventData& e) override;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;  // whether the last toggle that is on may be turned off
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Bindings onValueChanged;         // on every change of isOn
  Event onValueChangedHandlers;
  ToggleGroup* group = nullptr;
  Image* graphic = nullptr;        // the check mark: enabled while on

  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;

  void Awake() override;
  static void Describe(TypeBuilder<Toggle>& t);

 private:
  void Set(bool on, bool notify);
  bool isOn_ = true;
};

// Left to right. The fill rect's right anchor follows the normalised value; a press or a drag on
// the slider moves the value under the pointer.
class Slider : public Selectable, public IInitializePotentialDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  Bindings onValueChanged;
  Event onValueChangedHandlers;

  // Kept within minValue..maxValue (rounded with wholeNumbers).
  float value() const;
  void setValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t);

  bool HandlesDrag() const override { return true; }
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void Awake() override;
  static void Describe(TypeBuilder<Slider>& t);

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(Vector2 screen);
  float value_ = 0;
};

// ---- Event system -----------------------------------------------------------------------------

struct UiHit {
  Graphic* graphic = nullptr;
  GameObject* object = nullptr;
};

// Delivers pointer events to widgets. The input layer feeds it at the start of each frame from
// the queued device events; tests and tools may call the pointer functions directly, which
// deliver at once. Several pointers (fingers) work at the same time, each by its id.
class EventSystem {
 public:
  static void PointerDown(Vector2 screen, int pointerId = -1, PointerButton button = PointerButton::Left);
  static void PointerMove(Vector2 screen, int pointerId = -1);
  static void PointerUp(Vector2 screen, int pointerId = -1);
  static void PointerCancel(int pointerId);  // up without click or drop (focus lost)
  static bool IsPointerDown(int pointerId);

  // Raycast targets under a screen point, top-most first: higher sortingOrder canvases first,
  // within a canvas later siblings and children before earlier ones. Hidden objects, disabled
  // graphics and subtrees of groups that do not block raycasts are skipped.
  static std::vector<UiHit> RaycastAll(Vector2 screen);
  static UiHit Raycast(Vector2 screen);  // the top-most one, or empty
  static bool IsPointerOverUI(Vector2 screen);

  // The centre of the object's screen rect (for tools that tap or drag a widget).
  static bool ScreenCenterOf(const GameObject& object, Vector2& out);

  // Pixels a pointer must move after the press before a drag begins.
  static float dragThreshold();
  static void setDragThreshold(float pixels);

  static void Reset();  // forgets every pointer (an app restart)
};

// ---- Drawing ----------------------------------------------------------------------------------

struct UiDrawItem {
  const Image* image = nullptr;  // exactly one of image / text is set
  const Text* text = nullptr;
  Rect rect;                 // pixels, origin TOP-LEFT, y down (the drawer's convention)
  Color color;               // graphic colour x selectable tint x group alpha
  float fontPixels = 0;      // text: font size on the screen
  const Canvas* canvas = nullptr;
};

class UiDrawList {
 public:
  // Lays out every shown canvas and lists its visible graphics back to front: lower sortingOrder
  // first, within a canvas parents before children and earlier siblings before later ones.
  // Preserve-aspect images get their fitted rect. `out` is cleared first and reused.
  static void Build(std::vector<UiDrawItem>& out);
};

}  // namespace pt
