#include "services/YieldToPanels.h"

#include "platform/data.h"

namespace pt {

void YieldToPanels::Start() {
  groups_.clear();
  for (GameObject* c : controls) {
    if (!c) continue;
    CanvasGroup* g = c->GetComponent<CanvasGroup>();
    groups_.push_back(g ? g : c->AddComponent<CanvasGroup>());
  }
  LateUpdate();
}

// After every other step of the frame, so a panel opened this frame already keeps the next
// frame's taps.
void YieldToPanels::LateUpdate() {
  bool open = false;
  for (const GameObject* p : panels) open = open || (p && p->activeInHierarchy());
  if (open != yielding_) Apply(open);
}

void YieldToPanels::Apply(bool yield) {
  yielding_ = yield;
  for (CanvasGroup* g : groups_) {
    g->alpha = yield ? 0.0f : 1.0f;
    g->interactable = !yield;
    g->blocksRaycasts = !yield;
  }
}

PT_COMPONENT(YieldToPanels) {
  t.field("panels", &YieldToPanels::panels);
  t.field("controls", &YieldToPanels::controls);
}

}  // namespace pt
