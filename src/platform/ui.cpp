// Layout, canvases, groups and the widgets' own behaviour. Hit testing, pointer delivery and the
// draw list live in ui_events.cpp.
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace pt {
namespace {

// Turns anchors, pivots and parent rects into Transform positions, scales root canvases to the
// screen, and runs the state changes of groups, images, buttons, toggles and sliders. A full
// layout starts at the root canvas and walks down the tree, handing a rect to RectTransform::Apply
// at every level; geometry queries go through Sync, which applies just the object's own ancestor
// chain. Both go top-down, because a world position is right once the ancestors are placed. The
// screen size and the list of enabled canvases are shared by the whole program. Toggles and
// sliders funnel changes through a private Set that updates the visuals before it notifies, and
// the tables at the end bind fields and operations to scene-data names.
int g_screenW = 1280;
int g_screenH = 720;
// Incremented before use, so the first canvas enabled gets 1 and 0 remains the mark of one that
// was not enabled yet.
uint64_t g_canvasSequence = 0;

// A function-local static is built on first call, so the list exists whatever order other static
// objects start in. The pointers do not own their canvases; OnEnable adds them and OnDisable must
// take them out.
std::vector<Canvas*>& CanvasList() {
  static std::vector<Canvas*> list;
  return list;
}

bool Usable(const Component* c) { return c && c->enabled() && !c->destroyed(); }

Canvas* CanvasOn(const GameObject& o) {
  Canvas* c = o.GetComponent<Canvas>();
  return Usable(c) ? c : nullptr;
}

}  // namespace

// What layout code needs besides the public API: a node's rect from its parent's rect, and the
// rect a child of some object is laid out in.
struct UiLayout {
  // Size is the anchors' span of the parent plus sizeDelta, and the origin is the pivot. With a
  // parent 1280 wide, anchors 0 and 1, sizeDelta.x -20 and pivot 0.5, w is 1260 and x is -630.
  // Equal anchors make the span 0, so the size is sizeDelta alone. Where the pivot lands in the
  // parent is worked out in Apply.
  static Rect RectIn(const RectTransform& r, const Rect& parent) {
    const float w = parent.width * (r.anchorMax.x - r.anchorMin.x) + r.sizeDelta.x;
    const float h = parent.height * (r.anchorMax.y - r.anchorMin.y) + r.sizeDelta.y;
    return {-r.pivot.x * w, -r.pivot.y * h, w, h};
  }

  // An object under no UI parent is laid out against an empty rect at its parent's origin, so its
  // anchoredPosition is its local position.
  static Rect ChildSpace(const GameObject* parent) {
    // Asking the parent for rect() comes back here for the grandparent, so the rect is computed
    // afresh up the chain rather than cached.
    if (!parent) return {};
    if (const RectTransform* prt = parent->GetComponent<RectTransform>()) return prt->rect();
    if (const Canvas* c = CanvasOn(*parent)) return c->localRect();
    return {};
  }

  // Places a child before descending into it. A child with neither a RectTransform nor an enabled
  // canvas passes an empty rect down, so its own children are laid out around its origin.
  static void LayoutBelow(const Transform& t, const Rect& space) {
    for (Transform* child : t.children()) {
      GameObject& o = child->gameObject();
      Rect childSpace;
      if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
        rt->Apply(space);
        childSpace = rt->rect();
      } else if (const Canvas* c = CanvasOn(o)) {
        childSpace = c->localRect();
      }
      LayoutBelow(*child, childSpace);
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Screen

void UiScreen::SetSize(int width, int height) {
  // The pair is refused as a whole, leaving the old size in force. A zero here would make the
  // scale factor 0, and Canvas::size divides by it.
  if (width < 1 || height < 1) {
    Log::Error("UiScreen::SetSize: " + std::to_string(width) + "x" + std::to_string(height) +
               " is not a screen size; keeping " + std::to_string(g_screenW) + "x" + std::to_string(g_screenH));
    return;
  }
  g_screenW = width;
  g_screenH = height;
}

int UiScreen::width() { return g_screenW; }
int UiScreen::height() { return g_screenH; }

// ---------------------------------------------------------------------------------------------
// Canvas

float Canvas::scaleFactor() const {
  // A nested canvas takes the scale of its root. The recursion stops after one step because the
  // root's rootCanvas() is itself.
  if (const Canvas* root = rootCanvas(); root && root != this) return root->scaleFactor();
  // Written as !(x > 0) so that NaN is caught along with zero and negatives. warned_ keeps the
  // error to one line per canvas, as this runs on every layout.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) {
    if (!warned_) Log::Error("Canvas '" + name() + "': referenceResolution must be positive; drawing unscaled");
    warned_ = true;
    return 1;
  }
  const float sw = static_cast<float>(g_screenW) / referenceResolution.x;
  const float sh = static_cast<float>(g_screenH) / referenceResolution.y;
  // For a 1024x768 screen and a 1280x720 reference, sw is 0.8 and sh about 1.067. Expand takes 0.8
  // and gives a 1280x960 canvas; Shrink takes 1.067 and gives 960x720.
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sw, sh);
    case ScreenMatchMode::Shrink:
      return std::max(sw, sh);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending logarithms lets opposite ratios cancel: sw 2 and sh 0.5 at match 0.5 give a scale of
  // 1, where a plain average would give 1.25. A 2560x720 screen with a 1280x720 reference has logs
  // 1 and 0, so the scale is 2^0.5, about 1.414.
  return std::exp2(Mathf::LerpUnclamped(std::log2(sw), std::log2(sh), Mathf::Clamp01(matchWidthOrHeight)));
}

Vector2 Canvas::size() const {
  const Canvas* root = rootCanvas();
  // The RectTransform is asked for nested canvases only. For a root, RectTransform::rect() calls
  // localRect(), which calls back here, so asking it would recurse without end.
  if (root && root != this) {
    if (const RectTransform* rt = GetComponent<RectTransform>()) return rt->rect().size();
    return root->size();
  }
  const float s = scaleFactor();
  return {static_cast<float>(g_screenW) / s, static_cast<float>(g_screenH) / s};
}

// Puts the origin at the centre, so a 1280x720 root spans x -640..640 and y -360..360. This
// matches the 0.5 pivot PlaceOnScreen writes to a root's RectTransform.
Rect Canvas::localRect() const {
  const Vector2 s = size();
  return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
}

// Climbs to the scene root and keeps the last enabled canvas found, which is the topmost. The
// result is null when this canvas is disabled and none above it is enabled, so a disabled canvas
// does not count as a root.
Canvas* Canvas::rootCanvas() const {
  Canvas* top = Usable(this) ? const_cast<Canvas*>(this) : nullptr;
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (Canvas* c = CanvasOn(t->gameObject())) top = c;
  return top;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

void Canvas::PlaceOnScreen() const {
  Transform& t = transform();
  const float s = scaleFactor();
  const Vector3 centre{g_screenW * 0.5f, g_screenH * 0.5f, 0};
  if (!t.parent()) {
    const Vector3 lp = t.localPosition();
    // Exact comparison is enough without a parent, since the local values are the ones written
    // here before. An unchanged canvas leaves its Transform untouched.
    if (lp.x != centre.x || lp.y != centre.y || lp.z != 0) t.setLocalPosition(centre);
    const Vector3 ls = t.localScale();
    if (ls.x != s || ls.y != s || ls.z != s) t.setLocalScale({s, s, s});
    const Quaternion q = t.localRotation();
    if (q.x != 0 || q.y != 0 || q.z != 0) t.setLocalRotation(Quaternion::identity());
  } else {
    // Under a parent, the world position is derived through other transforms and picks up
    // rounding, so differences up to 0.0001 pixel are let pass instead of rewriting the position
    // every layout.
    if ((t.position() - centre).sqrMagnitude() > 1e-8f) t.setPosition(centre);
    if (!(t.rotation() == Quaternion::identity())) t.setRotation(Quaternion::identity());
    // The local scale must cancel the parent's: for a factor of 1.5 under a parent scaled by 2 it
    // is 0.75. A parent scale of almost 0 cannot be cancelled, so the factor is used undivided
    // rather than producing infinity.
    const Vector3 ps = t.parent()->lossyScale();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    const Vector3 want{div(s, ps.x), div(s, ps.y), div(s, ps.z)};
    const Vector3 ls = t.localScale();
    if (std::fabs(ls.x - want.x) > 1e-6f || std::fabs(ls.y - want.y) > 1e-6f || std::fabs(ls.z - want.z) > 1e-6f)
      t.setLocalScale(want);
  }
  // The canvas's own RectTransform reads back as the whole screen.
  if (RectTransform* rt = GetComponent<RectTransform>()) {
    const Vector2 sz = size();
    rt->anchorMin = rt->anchorMax = Vector2{0, 0};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = sz;
    rt->anchoredPosition = sz * 0.5f;
    // Recording the position just written keeps Apply from taking this placement for an outside
    // move if the object later stops being a root canvas.
    rt->written_ = t.localPosition();
    rt->synced_ = true;
  }
}

void Canvas::Layout() const {
  const Canvas* root = rootCanvas();
  // Forwards to the root so that the nested canvas is laid out against ancestors that are already
  // placed. The whole tree is laid out, not just this part.
  if (root && root != this) {
    root->Layout();
    return;
  }
  PlaceOnScreen();
  UiLayout::LayoutBelow(transform(), localRect());
}

void Canvas::OnEnable() {
  // A canvas enabled again gets a new, higher number and goes to the end of the list, so list
  // order and sequence numbers agree.
  sequence_ = ++g_canvasSequence;
  CanvasList().push_back(this);
}

void Canvas::OnDisable() { std::erase(CanvasList(), this); }

// This is the live list, not a copy. Enabling or disabling a canvas while looping over it
// invalidates the loop's iterators.
const std::vector<Canvas*>& Canvas::All() { return CanvasList(); }

// ---------------------------------------------------------------------------------------------
// RectTransform

Rect RectTransform::rect() const {
  // Computed from anchors and sizes without reading the Transform, so the result is right even
  // before a layout has placed the object.
  if (const Canvas* c = CanvasOn(gameObject()); c && c->isRootCanvas()) return c->localRect();
  const Transform* p = transform().parent();
  return UiLayout::RectIn(*this, UiLayout::ChildSpace(p ? &p->gameObject() : nullptr));
}

void RectTransform::Apply(const Rect& parentRect) const {
  if (const Canvas* c = CanvasOn(gameObject()); c && c->isRootCanvas()) {
    c->PlaceOnScreen();
    return;
  }
  Transform& t = transform();
  const Vector3 lp = t.localPosition();
  // The anchors' reference point in the parent's local space. In a parent rect starting at x -640
  // and 1280 wide, both anchors at 1 give ref.x 640; an anchoredPosition.x of -50 then places the
  // object at local x 590.
  const Vector2 ref{parentRect.x + parentRect.width * Mathf::LerpUnclamped(anchorMin.x, anchorMax.x, pivot.x),
                    parentRect.y + parentRect.height * Mathf::LerpUnclamped(anchorMin.y, anchorMax.y, pivot.y)};
  auto* self = const_cast<RectTransform*>(this);
  // Someone moved the Transform since the last layout (a tween, a drag): their placement wins.
  if (synced_ && (lp.x != written_.x || lp.y != written_.y)) self->anchoredPosition = {lp.x - ref.x, lp.y - ref.y};
  // Depth is taken over from the Transform, so layout leaves z alone.
  const Vector3 want{ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, lp.z};
  if (want.x != lp.x || want.y != lp.y) t.setLocalPosition(want);
  // Reads the position back from the Transform, because the next layout detects outside moves by
  // exact comparison with it. Until synced_ is set there is nothing to compare with, so the first
  // layout uses anchoredPosition and overrides the Transform's x and y.
  written_ = t.localPosition();
  synced_ = true;
}

void RectTransform::Sync() const {
  // Top-down along the parent chain: each placement depends on its parent's rect only, but the
  // world matrix needs every ancestor placed.
  std::vector<const Transform*> chain;
  for (const Transform* t = &transform(); t; t = t->parent()) chain.push_back(t);
  // The chain runs from this object to the scene root, so it is walked backwards. The test happens
  // before the decrement, which lets i reach 0 without the unsigned index wrapping. Siblings and
  // children are not updated.
  for (size_t i = chain.size(); i-- > 0;) {
    const GameObject& o = chain[i]->gameObject();
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
      const Transform* p = chain[i]->parent();
      rt->Apply(UiLayout::ChildSpace(p ? &p->gameObject() : nullptr));
    } else if (const Canvas* c = CanvasOn(o); c && c->isRootCanvas()) {
      c->PlaceOnScreen();
    }
  }
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  // The corners pass through the world matrix, so every ancestor must be placed first. This means
  // that a const query can still move Transforms.
  Sync();
  const Rect r = rect();
  const Transform& t = transform();
  corners[0] = t.TransformPoint({r.xMin(), r.yMin(), 0});
  corners[1] = t.TransformPoint({r.xMin(), r.yMax(), 0});
  corners[2] = t.TransformPoint({r.xMax(), r.yMax(), 0});
  corners[3] = t.TransformPoint({r.xMax(), r.yMin(), 0});
}

Rect RectTransform::screenRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  // Rotation or negative scale changes which corner is leftmost or lowest, so all four are
  // compared. A 100x100 rect turned by 45 degrees yields bounds about 141 wide.
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Canvas* RectTransform::canvas() const {
  Canvas* top = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = CanvasOn(t->gameObject())) top = c;
  return top;
}

// ---------------------------------------------------------------------------------------------
// RectTransformUtility

namespace detail {

// The overlay camera looks along +z, so a screen point is the line (x, y, any z).
bool ScreenToLocalSynced(const RectTransform& rect, Vector2 screen, Vector2& local, Vector3* world) {
  // Callers must have run Sync on the rect, as the Transform is used as it stands.
  const Transform& t = rect.transform();
  const Vector3 origin = t.position();
  const Vector3 normal = t.rotation() * Vector3::forward();
  if (std::fabs(normal.z) < 1e-6f) return false;
  const Vector3 start{screen.x, screen.y, 0};
  // Ray and plane intersection: the ray's direction is (0, 0, 1), so its dot product with the
  // normal is just normal.z. An unrotated rect at z 0 gives along 0, and the hit is the screen
  // point itself.
  const float along = Vector3::Dot(origin - start, normal) / normal.z;
  const Vector3 hit{screen.x, screen.y, along};
  if (world) *world = hit;
  const Vector3 l = t.InverseTransformPoint(hit);
  local = {l.x, l.y};
  // Both outputs are already written here, so callers must go by the return value and not by what
  // the outputs hold.
  return std::isfinite(local.x) && std::isfinite(local.y);
}

}  // namespace detail

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                              Vector3& world) {
  rect.Sync();
  Vector2 local;
  return detail::ScreenToLocalSynced(rect, screen, local, &world);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                              Vector2& local) {
  rect.Sync();
  return detail::ScreenToLocalSynced(rect, screen, local, nullptr);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen) {
  Vector2 local;
  // The test is made in the rect's own space, so it follows a rotated rect exactly, where
  // screenRect would also accept the corners of the bounds. The conversion comes first because it
  // fills in local.
  return ScreenPointToLocalPointInRectangle(rect, screen, local) && rect.rect().Contains(local);
}

// ---------------------------------------------------------------------------------------------
// CanvasGroup

float CanvasGroup::AlphaOf(const GameObject& o) {
  // Starts with the object itself and counts every enabled group on each level. Clamping each
  // factor keeps a group from brightening what another has faded: 0.5 inside 0.5 gives 0.25.
  float a = 1;
  for (const Transform* t = &o.transform(); t; t = t->parent())
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
      if (g->enabled()) a *= Mathf::Clamp01(g->alpha);
  return a;
}

bool CanvasGroup::InteractableOf(const GameObject& o) {
  // One enabled group that says no settles it; a group further down cannot turn interaction back
  // on.
  for (const Transform* t = &o.transform(); t; t = t->parent())
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
      if (g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Image

float Image::fillAmount() const { return std::isnan(fillAmount_) ? 0.0f : Mathf::Clamp01(fillAmount_); }

// NaN is handled apart because comparisons with it are false, so a clamp alone cannot be relied on
// to catch it.
void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount); }

void Image::SetSpriteByPath(std::string_view path) {
  // The old sprite is replaced even when loading fails, so a missing picture does not leave the
  // previous one showing.
  sprite = Resources::LoadSprite(path);
  if (!sprite) Log::Trace("Image '" + name() + "': no picture '" + std::string(path) + "', left empty");
}

// ---------------------------------------------------------------------------------------------
// Selectables

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableOf(gameObject()); }

Color Selectable::currentTint() const {
  // Checked before the press, so a widget that is disabled while held shows the disabled tint.
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

Image* Selectable::tintTarget() const { return targetGraphic ? targetGraphic : GetComponent<Image>(); }

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button == PointerButton::Left) pressed_ = true;
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button == PointerButton::Left) pressed_ = false;
}

bool Button::Click() {
  if (!isActiveAndEnabled() || !IsInteractable()) return false;
  // A binding may load another scene at once and free this button with it.
  const ObjectRef self = gameObject().Ref();
  onClick.Invoke();
  // onClickHandlers is a member of this button, so it may be touched only while the object still
  // exists. The click counts as done either way, since onClick has run.
  if (self) onClickHandlers.Fire();
  return true;
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button == PointerButton::Left) Click();
}

void Toggle::Awake() {
  // Brings the check mark in line with the value loaded from scene data, without notifying.
  if (graphic) graphic->setEnabled(isOn_);
}

void Toggle::setIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  // Setting the current value again does nothing, so no callback runs and two listeners that set
  // each other's toggles come to rest.
  if (on == isOn_) return;
  isOn_ = on;
  if (graphic) graphic->setEnabled(on);
  // Turning B on while A is on sets B first, then turns A off with its callbacks, and B's own
  // callbacks run last. The nested calls pass false and so skip this branch, which keeps the
  // recursion one level deep.
  if (on && group)
    for (Toggle* other : gameObject().scene().FindObjectsOfType<Toggle>(true))
      if (other != this && other->group == group && other->isOn_) other->Set(false, notify);
  if (notify) {
    onValueChanged.Invoke();
    onValueChangedHandlers.Fire();
  }
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  // This rule binds clicks alone; setIsOn(false) from code can still leave a group with nothing
  // on.
  if (isOn_ && group && !group->allowSwitchOff) return;
  setIsOn(!isOn_);
}

float Slider::Clamped(float v) const {
  // Takes the ends in either order, so a slider with minValue above maxValue still clamps
  // properly. NaN becomes the lower end.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = Mathf::Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::value() const { return Clamped(value_); }
void Slider::setValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // With both ends equal there is no span to divide by, so the slider reads as empty.
  if (Mathf::Approximately(minValue, maxValue)) return 0;
  return Mathf::InverseLerp(minValue, maxValue, value());
}

// With wholeNumbers and a range of 0..3, t 0.5 means 1.5, which is rounded to 2, so
// normalizedValue() then reads about 0.667 rather than 0.5.
void Slider::setNormalizedValue(float t) { setValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(t))); }

void Slider::Set(float v, bool notify) {
  // Compares with the clamped value, not the raw field. If value_ is 5 and maxValue was lowered to
  // 3, setting 4 gives 3 before and after, and nobody is notified.
  const float before = value();
  value_ = Clamped(v);
  // Runs even when the value stays the same, since the range may have changed, and ahead of the
  // callbacks so that they see the new fill.
  UpdateVisuals();
  if (notify && value_ != before) {
    onValueChanged.Invoke();
    onValueChangedHandlers.Fire();
  }
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (fillRect) {
    Image* fill = fillRect->GetComponent<Image>();
    // A Filled image shows the value by how much of it is drawn and keeps its rect. Other fills
    // are stretched through their anchors, which takes effect at the next layout.
    if (fill && fill->type == Image::Type::Filled) {
      fill->setFillAmount(t);
    } else {
      fillRect->anchorMin.x = 0;
      fillRect->anchorMax.x = t;
    }
  }
  if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = t;
}

void Slider::SetFromPointer(Vector2 screen) {
  // The track is the area the fill (or handle) moves in; without one, the slider itself.
  const RectTransform* track = nullptr;
  // The fill's parent is tried first, then the handle's. The parent is used because the parts
  // themselves move or resize with the value, which would shift the scale under the pointer.
  for (const RectTransform* part : {fillRect, handleRect})
    if (!track && part && part->transform().parent())
      track = part->transform().parent()->gameObject().GetComponent<RectTransform>();
  if (!track) track = GetComponent<RectTransform>();
  Vector2 local;
  if (!track || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, screen, local)) return;
  const Rect r = track->rect();
  if (r.width <= 0) return;
  // local.x is measured from the pivot, so the left edge is subtracted: on a track 200 wide with
  // pivot 0.5, r.x is -100 and local.x 50 gives 0.75. A pointer past either end is clamped by
  // setNormalizedValue.
  setNormalizedValue((local.x - r.x) / r.width);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // Overriding hides the base handler, so it is called here to record the press for the tint.
  Selectable::OnPointerDown(e);
  if (e.button == PointerButton::Left && IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button == PointerButton::Left && IsInteractable()) SetFromPointer(e.position);
}

void Slider::Awake() {
  // Scene data writes value_ directly, so it is brought into range before the fill and handle are
  // set. Listeners are not told.
  value_ = Clamped(value_);
  UpdateVisuals();
}

// ---------------------------------------------------------------------------------------------
// Scene-data descriptions

namespace {

template <typename T>
void DescribeGraphic(TypeBuilder<T>& t) {
  // color is declared in Graphic, so &T::color is a pointer to a member of Graphic rather than of
  // T; the field type is therefore spelled out.
  t.template field<Color>("color", &T::color);
  t.template field<bool>("raycastTarget", &T::raycastTarget);
}

template <typename T>
void DescribeSelectable(TypeBuilder<T>& t) {
  t.template field<bool>("interactable", &T::interactable);
  t.template field<Image*>("targetGraphic", &T::targetGraphic);
  t.template field<Color>("normalColor", &T::normalColor);
  t.template field<Color>("pressedColor", &T::pressedColor);
  t.template field<Color>("disabledColor", &T::disabledColor);
}

}  // namespace

void Image::Describe(TypeBuilder<Image>& t) {
  DescribeGraphic(t);
  t.field("sprite", &Image::sprite);
  t.field("type", &Image::type);
  t.field("fillMethod", &Image::fillMethod);
  // Bound to the raw member, past the setter's clamp, which is why fillAmount() clamps again when
  // read.
  t.field("fillAmount", &Image::fillAmount_);
  t.field("fillOrigin", &Image::fillOrigin);
  t.field("fillClockwise", &Image::fillClockwise);
  t.field("preserveAspect", &Image::preserveAspect);
}

void Toggle::Describe(TypeBuilder<Toggle>& t) {
  DescribeSelectable(t);
  // Loading writes the flag directly, with no callbacks and no switching off of others in the
  // group.
  t.field("isOn", &Toggle::isOn_);
  t.field("group", &Toggle::group);
  t.field("graphic", &Toggle::graphic);
  t.field("onValueChanged", &Toggle::onValueChanged);
}

void Slider::Describe(TypeBuilder<Slider>& t) {
  DescribeSelectable(t);
  t.field("minValue", &Slider::minValue);
  t.field("maxValue", &Slider::maxValue);
  t.field("wholeNumbers", &Slider::wholeNumbers);
  // The raw value is stored as loaded and clamped on reading and in Awake, so it does not matter
  // whether the range is read before or after it.
  t.field("value", &Slider::value_);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
  t.field("onValueChanged", &Slider::onValueChanged);
}

// The strings are the names scene data uses, so they must stay as they are even if an enumerator
// is renamed, and a new enumerator needs its own entry.
PT_ENUM(TextAnchor, "TextAnchor",
        {{"UpperLeft", TextAnchor::UpperLeft},
         {"UpperCenter", TextAnchor::UpperCenter},
         {"UpperRight", TextAnchor::UpperRight},
         {"MiddleLeft", TextAnchor::MiddleLeft},
         {"MiddleCenter", TextAnchor::MiddleCenter},
         {"MiddleRight", TextAnchor::MiddleRight},
         {"LowerLeft", TextAnchor::LowerLeft},
         {"LowerCenter", TextAnchor::LowerCenter},
         {"LowerRight", TextAnchor::LowerRight}});
PT_ENUM(Canvas::ScreenMatchMode, "Canvas.ScreenMatchMode",
        {{"MatchWidthOrHeight", Canvas::ScreenMatchMode::MatchWidthOrHeight},
         {"Expand", Canvas::ScreenMatchMode::Expand},
         {"Shrink", Canvas::ScreenMatchMode::Shrink}});
PT_ENUM(Image::Type, "Image.Type", {{"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}});
PT_ENUM(Image::FillMethod, "Image.FillMethod",
        {{"Horizontal", Image::FillMethod::Horizontal},
         {"Vertical", Image::FillMethod::Vertical},
         {"Radial360", Image::FillMethod::Radial360}});

// written_ and synced_ are left out because they are run-time state; a freshly loaded object
// starts unsynced and takes its place from anchoredPosition.
PT_COMPONENT(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
}

PT_COMPONENT(Canvas) {
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("screenMatchMode", &Canvas::screenMatchMode);
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.field("sortingOrder", &Canvas::sortingOrder);
}

PT_COMPONENT(CanvasGroup) {
  t.field("alpha", &CanvasGroup::alpha);
  t.field("interactable", &CanvasGroup::interactable);
  t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

PT_COMPONENT(Text) {
  DescribeGraphic(t);
  t.field("text", &Text::content);
  t.field("fontSize", &Text::fontSize);
  t.field("alignment", &Text::alignment);
  t.field("bold", &Text::bold);
  t.op("SetText", &Text::setText);
}

PT_COMPONENT(Image) {
  Image::Describe(t);
  // Unlike the fillAmount field, this operation goes through the setter and stores a clamped
  // value.
  t.op("SetFillAmount", &Image::setFillAmount);
  t.op("SetSpriteByPath", &Image::SetSpriteByPath);
}

PT_COMPONENT(Button) {
  DescribeSelectable(t);
  t.field("onClick", &Button::onClick);
  t.op("Click", &Button::Click);
}

PT_COMPONENT(ToggleGroup) { t.field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

PT_COMPONENT(Toggle) {
  Toggle::Describe(t);
  // Calls the notifying setter, so using it from a binding also switches off the rest of the group
  // and runs the change callbacks.
  t.op("SetIsOn", &Toggle::setIsOn);
}

PT_COMPONENT(Slider) {
  Slider::Describe(t);
  t.op("SetValue", &Slider::setValue);
}

}  // namespace pt
