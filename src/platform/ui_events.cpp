// Hit testing, pointer delivery (press, click, drag, drop) and the draw list.
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui.h"

#include "platform/render.h"

namespace pt {
namespace detail {
// HitTree passes null for `world` because it needs only the local point; Hits has already laid the
// canvas out by then.
bool ScreenToLocalSynced(const RectTransform& rect, Vector2 screen, Vector2& local, Vector3* world);
}  // namespace detail

namespace {

// One entry per pressed pointer. It exists from PointerDown until PointerUp, PointerCancel or
// Reset, so being in the list is what "down" means.
struct PointerState {
  int id = -1;
  PointerButton button = PointerButton::Left;
  Vector2 position, pressPosition;
  // Held as references, not raw pointers, because a press can outlive the objects it began on.
  // Each use resolves them again and checks for null.
  ObjectRef press, click, drag;
  bool dragging = false;
  bool eligibleForClick = true;
  // A potential-drag handler may clear this during the press; the first move then starts the drag
  // whatever its length.
  bool useDragThreshold = true;
};

// Adding or erasing an entry can move the others, so a PointerState pointer must not be kept
// across a callback. Look it up again by id.
std::vector<PointerState>& Pointers() {
  static std::vector<PointerState> pointers;
  return pointers;
}

float g_dragThreshold = 10;

PointerState* FindPointer(int id) {
  for (PointerState& p : Pointers())
    if (p.id == id) return &p;
  return nullptr;
}

void ErasePointer(int id) {
  std::erase_if(Pointers(), [id](const PointerState& p) { return p.id == id; });
}

// Accepts null, so callers can pass a component slot without checking it first.
bool Live(const Component* c) { return c && !c->destroyed() && c->isActiveAndEnabled(); }

// Root canvases that are shown, ordered for drawing (back to front).
void ShownRootCanvases(std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : Canvas::All())
    if (Live(c) && c->isRootCanvas()) out.push_back(c);
  // Equal sorting orders fall back to the enable sequence, so the canvas enabled later is drawn on
  // top and is hit first.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->enableSequence() < b->enableSequence();
  });
}

// Looks only at groups on this object. HitTree stops descending when it fails, which is how one
// group shuts out its whole subtree.
bool PassesRaycasts(const GameObject& o) {
  for (const CanvasGroup* g : o.GetComponents<CanvasGroup>())
    if (g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

// Front to back: later children before earlier ones, children before their parent.
bool HitTree(GameObject& o, Vector2 screen, std::vector<UiHit>& out, bool firstOnly) {
  if (!o.activeSelf() || o.destroyed() || !PassesRaycasts(o)) return false;
  // Children go first and in reverse because DrawTree paints a parent, then its children in order;
  // the last one painted is the one on top.
  const auto& kids = o.transform().children();
  for (size_t i = kids.size(); i-- > 0;)
    if (HitTree(kids[i]->gameObject(), screen, out, firstOnly) && firstOnly) return true;
  const auto& comps = o.components();
  for (size_t i = comps.size(); i-- > 0;) {
    auto* g = dynamic_cast<Graphic*>(comps[i].get());
    if (!g || !g->raycastTarget || !g->enabled() || g->destroyed()) continue;
    // The rect belongs to the object, so several graphics on one object share the same hit area
    // and differ only in their flags.
    const RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt) continue;
    const Rect r = rt->rect();
    Vector2 local;
    // The size test comes first, so an empty rect never reaches the conversion. A failed
    // conversion counts as a miss.
    if (r.width <= 0 || r.height <= 0 || !detail::ScreenToLocalSynced(*rt, screen, local, nullptr) || !r.Contains(local))
      continue;
    out.push_back({g, &o});
    if (firstOnly) return true;
  }
  return false;
}

// Fills `out` front to back over the shown root canvases. With `firstOnly` it stops at the topmost
// hit.
void Hits(Vector2 screen, std::vector<UiHit>& out, bool firstOnly) {
  out.clear();
  static std::vector<Canvas*> canvases;
  ShownRootCanvases(canvases);
  for (size_t i = canvases.size(); i-- > 0;) {
    Canvas* c = canvases[i];
    // Layout must run before the walk, since HitTree tests against the rects it leaves behind.
    c->Layout();
    if (HitTree(c->gameObject(), screen, out, firstOnly) && firstOnly) return;
  }
}

GameObject* HitObject(Vector2 screen) {
  // Static so the buffer keeps its capacity between calls; Hits clears it each time.
  static std::vector<UiHit> hits;
  Hits(screen, hits, true);
  return hits.empty() ? nullptr : hits.front().object;
}

// The nearest object from `o` up whose live components pass `wants`.
template <typename Wants>
GameObject* NearestUp(GameObject* o, Wants wants) {
  // The search starts at `o` itself, and a null `o` gives null, so a press on empty space needs no
  // special case.
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
    const auto& comps = t->gameObject().components();
    for (size_t i = 0; i < comps.size(); ++i)
      if (Live(comps[i].get()) && wants(*comps[i])) return &t->gameObject();
  }
  return nullptr;
}

// Finds the object that should receive an `I` event: the hit object or its closest ancestor with a
// live component implementing `I`.
template <typename I>
GameObject* HandlerUp(GameObject* o) {
  return NearestUp(o, [](Component& c) { return dynamic_cast<I*>(&c) != nullptr; });
}

// Calls `fn` on each live component of `o` that passes `wants`. Indexes, not iterators: a
// callback may add components or destroy things; memory stays until the frame ends.
template <typename Wants, typename Fn>
void DeliverTo(GameObject* o, Wants wants, Fn fn) {
  if (!o) return;
  const auto& comps = o->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (Live(c) && wants(*c)) fn(*c);
  }
}

// The cast inside the callback can't fail, because the filter has just made the same cast on the
// same component.
template <typename I, typename Fn>
void DeliverI(GameObject* o, Fn fn) {
  DeliverTo(o, [](Component& c) { return dynamic_cast<I*>(&c) != nullptr; },
            [&fn](Component& c) { fn(*dynamic_cast<I*>(&c)); });
}

// Dragging and dropping are asked of the component at run time rather than read from its type, so
// these stand in for the interface casts used for press and click.
bool WantsDrag(Component& c) { return c.HandlesDrag(); }
bool WantsDrop(Component& c) { return c.HandlesDrop(); }

// Resolves the stored references at the time of the call; an object that has gone by then shows up
// as null in the event.
PointerEventData EventFor(const PointerState& s, Vector2 delta, GameObject* enter) {
  PointerEventData e;
  e.pointerId = s.id;
  e.button = s.button;
  e.position = s.position;
  e.delta = delta;
  e.pressPosition = s.pressPosition;
  e.pointerEnter = enter;
  e.pointerPress = s.press.get();
  e.pointerDrag = s.drag.get();
  e.dragging = s.dragging;
  e.useDragThreshold = s.useDragThreshold;
  return e;
}

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hit testing

std::vector<UiHit> EventSystem::RaycastAll(Vector2 screen) {
  std::vector<UiHit> out;
  Hits(screen, out, false);
  return out;
}

UiHit EventSystem::Raycast(Vector2 screen) {
  static std::vector<UiHit> hits;
  Hits(screen, hits, true);
  return hits.empty() ? UiHit{} : hits.front();
}

bool EventSystem::IsPointerOverUI(Vector2 screen) { return HitObject(screen) != nullptr; }

bool EventSystem::ScreenCenterOf(const GameObject& object, Vector2& out) {
  const RectTransform* rt = object.GetComponent<RectTransform>();
  // `out` is left untouched when the object has no RectTransform.
  if (!rt) return false;
  out = rt->screenRect().center();
  return true;
}

float EventSystem::dragThreshold() { return g_dragThreshold; }

// NaN, infinite and negative values become 0. A threshold of 0 lets any movement start a drag,
// since the distance test is "at least".
void EventSystem::setDragThreshold(float pixels) { g_dragThreshold = std::isfinite(pixels) && pixels > 0 ? pixels : 0; }

// ---------------------------------------------------------------------------------------------
// Pointer delivery

void EventSystem::PointerDown(Vector2 screen, int pointerId, PointerButton button) {
  // A second press with the same id would leave two entries, and FindPointer would only ever see
  // the first.
  if (FindPointer(pointerId)) {
    Log::Trace("pointer " + std::to_string(pointerId) + " pressed again without a release; releasing it first");
    PointerCancel(pointerId);
  }
  GameObject* hit = HitObject(screen);
  // The three targets are searched separately and may differ. With a label inside a clickable
  // object inside a draggable panel, the click goes to the object and the drag to the panel.
  GameObject* down = HandlerUp<IPointerDownHandler>(hit);
  GameObject* click = HandlerUp<IPointerClickHandler>(hit);
  GameObject* drag = NearestUp(hit, WantsDrag);

  PointerState s;
  s.id = pointerId;
  s.button = button;
  s.position = s.pressPosition = screen;
  // Without a press handler the click object stands in, so events still name a pressed object and
  // it gets the release.
  s.press = ObjectRef(down ? down : click);
  s.click = ObjectRef(click);
  s.drag = ObjectRef(drag);
  // Stored before any callback runs, so a handler that asks about this pointer or cancels it finds
  // it.
  Pointers().push_back(s);

  PointerEventData e = EventFor(s, {}, hit);
  DeliverI<IPointerDownHandler>(down, [&e](IPointerDownHandler& h) { h.OnPointerDown(e); });
  if (drag) {
    e.useDragThreshold = true;
    DeliverI<IInitializePotentialDragHandler>(drag,
                                              [&e](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    // The handler may have ended the press or started another, so the entry is looked up afresh
    // before its answer is saved.
    if (PointerState* p = FindPointer(pointerId)) p->useDragThreshold = e.useDragThreshold;
  }
}

void EventSystem::PointerMove(Vector2 screen, int pointerId) {
  PointerState* s = FindPointer(pointerId);
  if (!s) return;  // hovering: nothing listens to it
  const Vector2 delta = screen - s->position;
  if (delta.x == 0 && delta.y == 0) return;
  s->position = screen;
  GameObject* enter = HitObject(screen);
  GameObject* drag = s->drag.get();
  // Distance is measured from the press point, not the last position, so slow movement adds up.
  // With a threshold of 10, a press at (100, 100) becomes a drag at (106, 108), which is exactly
  // 10 away.
  if (drag && !s->dragging &&
      (!s->useDragThreshold || Vector2::Distance(screen, s->pressPosition) >= g_dragThreshold)) {
    s->dragging = true;
    // A drag is never a click; a pressed object that is not the one dragged lets go at once.
    s->eligibleForClick = false;
    GameObject* press = s->press.get();
    PointerEventData e = EventFor(*s, delta, enter);
    if (press && press != drag) {
      // Clearing the reference keeps PointerUp from sending this object a second release. The
      // event was built before that, so its copy is cleared too.
      s->press = ObjectRef();
      e.pointerPress = nullptr;
      DeliverI<IPointerUpHandler>(press, [&e](IPointerUpHandler& h) { h.OnPointerUp(e); });
    }
    DeliverTo(drag, WantsDrag, [&e](Component& c) { c.OnBeginDrag(e); });
  }
  // The callbacks above may have released or cancelled the pointer, so `s` can't be trusted past
  // them.
  s = FindPointer(pointerId);
  if (!s || !s->dragging) return;
  // The move that begins a drag also falls through to here, so OnDrag follows OnBeginDrag at once
  // with the same delta and the first step isn't lost.
  if ((drag = s->drag.get())) {
    PointerEventData e = EventFor(*s, delta, enter);
    DeliverTo(drag, WantsDrag, [&e](Component& c) { c.OnDrag(e); });
  }
}

void EventSystem::PointerUp(Vector2 screen, int pointerId) {
  PointerState* s = FindPointer(pointerId);
  if (!s) return;
  // A release somewhere new is played as a move first. It can therefore start a drag, which rules
  // out the click, or give a running drag its last step.
  if (screen.x != s->position.x || screen.y != s->position.y) PointerMove(screen, pointerId);
  s = FindPointer(pointerId);
  if (!s) return;
  // Copied because the entry is about to be erased while the deliveries below still need it.
  const PointerState st = *s;
  ErasePointer(pointerId);  // before the callbacks, so they may press again

  GameObject* enter = HitObject(screen);
  PointerEventData e = EventFor(st, {}, enter);
  e.position = screen;
  if (GameObject* press = st.press.get())
    DeliverI<IPointerUpHandler>(press, [&e](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* click = st.click.get();
  // The click handler is searched again from the release point and must be the one found at the
  // press. Releasing over another child of the same button still clicks; releasing outside it
  // doesn't.
  if (st.eligibleForClick && click && click == HandlerUp<IPointerClickHandler>(enter))
    DeliverI<IPointerClickHandler>(click, [&e](IPointerClickHandler& h) { h.OnPointerClick(e); });
  if (st.dragging) {
    // The drop is delivered before the end of the drag, so the receiver acts before the dragged
    // object's OnEndDrag tidies up.
    if (GameObject* drop = NearestUp(enter, WantsDrop))
      DeliverTo(drop, WantsDrop, [&e](Component& c) { c.OnDrop(e); });
    if (GameObject* drag = st.drag.get()) DeliverTo(drag, WantsDrag, [&e](Component& c) { c.OnEndDrag(e); });
  }
}

// Ends a press without a click or a drop. The pressed object still gets its release and a running
// drag its end, so neither stays stuck; both see a null pointerEnter.
void EventSystem::PointerCancel(int pointerId) {
  PointerState* s = FindPointer(pointerId);
  if (!s) return;
  const PointerState st = *s;
  ErasePointer(pointerId);
  PointerEventData e = EventFor(st, {}, nullptr);
  if (GameObject* press = st.press.get())
    DeliverI<IPointerUpHandler>(press, [&e](IPointerUpHandler& h) { h.OnPointerUp(e); });
  if (st.dragging)
    if (GameObject* drag = st.drag.get()) DeliverTo(drag, WantsDrag, [&e](Component& c) { c.OnEndDrag(e); });
}

bool EventSystem::IsPointerDown(int pointerId) { return FindPointer(pointerId) != nullptr; }

// Forgets held pointers without telling their objects: no release or end of drag is sent.
void EventSystem::Reset() {
  Pointers().clear();
  g_dragThreshold = 10;
}

// ---------------------------------------------------------------------------------------------
// Draw list

namespace {

struct Tint {
  const Image* target;
  Color color;
};

// Gathered before drawing because a selectable may tint an image elsewhere in the tree, even one
// painted before it. Inactive subtrees add nothing.
void CollectTints(const GameObject& o, std::vector<Tint>& tints) {
  if (!o.activeSelf()) return;
  for (const Selectable* s : o.GetComponents<Selectable>())
    if (s->enabled())
      if (const Image* target = s->tintTarget()) tints.push_back({target, s->currentTint()});
  for (const Transform* c : o.transform().children()) CollectTints(c->gameObject(), tints);
}

// Largest rect of the picture's proportions centred in `r`. A square picture in a 200 by 100 rect
// becomes 100 by 100, moved 50 to the right. Empty sizes return `r` unchanged, which also avoids
// dividing by zero.
Rect Fitted(const Rect& r, int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float want = static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight);
  if (r.width / r.height > want) {
    const float w = r.height * want;
    return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
  }
  const float h = r.width / want;
  return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

// Paints an object before its children. `alpha` is passed by value, so a group fades its own
// subtree and not its siblings: 0.5 inside 0.5 gives 0.25.
void DrawTree(const GameObject& o, float alpha, const Canvas& canvas, const std::vector<Tint>& tints,
              std::vector<UiDrawItem>& out) {
  if (!o.activeSelf()) return;
  for (const CanvasGroup* g : o.GetComponents<CanvasGroup>())
    if (g->enabled()) alpha *= Mathf::Clamp01(g->alpha);
  if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
    const auto& comps = o.components();
    for (size_t i = 0; i < comps.size(); ++i) {
      const auto* g = dynamic_cast<const Graphic*>(comps[i].get());
      if (!g || !g->enabled() || g->destroyed()) continue;
      UiDrawItem item;
      item.image = dynamic_cast<const Image*>(g);
      item.text = dynamic_cast<const Text*>(g);
      if (!item.image && !item.text) continue;
      // This is the root canvas the walk started from, also for items below a nested canvas.
      item.canvas = &canvas;
      item.color = g->color;
      // Several selectables may tint one image; their colours multiply. Text has a null image here
      // and collected targets are never null, so text is never tinted.
      for (const Tint& t : tints)
        if (t.target == item.image) item.color = Mul(item.color, t.color);
      item.color.a *= alpha;
      // Fully transparent items are left out of the list, though HitTree can still hit them.
      if (item.color.a <= 0) continue;
      Rect r = rt->screenRect();
      if (item.image && item.image->preserveAspect) {
        // A texture takes precedence over a sprite; with neither, the full rect is kept.
        if (const RenderTexture* t = item.image->texture)
          r = Fitted(r, t->width(), t->height());
        else if (const Sprite* sp = item.image->sprite)
          r = Fitted(r, sp->width(), sp->height());
      }
      // Flips from a bottom-left to a top-left origin. On a screen 1080 high, a rect at y 100 with
      // height 50 has its top edge at 150 and lands at 930.
      item.rect = {r.x, static_cast<float>(UiScreen::height()) - r.yMax(), r.width, r.height};
      // The absolute value keeps the size positive when the object is mirrored by a negative
      // scale.
      if (item.text) item.fontPixels = static_cast<float>(item.text->fontSize) * std::fabs(o.transform().lossyScale().y);
      out.push_back(item);
    }
  }
  for (const Transform* c : o.transform().children()) DrawTree(c->gameObject(), alpha, canvas, tints, out);
}

}  // namespace

void UiDrawList::Build(std::vector<UiDrawItem>& out) {
  out.clear();
  static std::vector<Canvas*> canvases;
  static std::vector<Tint> tints;
  ShownRootCanvases(canvases);
  for (const Canvas* c : canvases) {
    c->Layout();
    // Cleared per canvas, so a selectable can only tint images under its own root canvas.
    tints.clear();
    CollectTints(c->gameObject(), tints);
    // Groups above the canvas object itself count too.
    float alpha = 1;
    // Starts at the parent because DrawTree applies the canvas object's own groups itself.
    if (const Transform* p = c->transform().parent()) alpha = CanvasGroup::AlphaOf(p->gameObject());
    DrawTree(c->gameObject(), alpha, *c, tints, out);
  }
}

}  // namespace pt
