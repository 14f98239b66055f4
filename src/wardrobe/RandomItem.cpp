#include "wardrobe/RandomItem.h"

#include "platform/data.h"
#include "platform/random.h"

namespace pt {

PT_COMPONENT(RandomItem) { t.field("item", &RandomItem::item); }

void RandomItem::Start() {
  for (GameObject* o : item)
    if (o) o->SetActive(false);
  if (item.empty()) return;
  // Game decision: a list of one has nothing to pick from index 1 on, so it shows its only
  // object rather than none (or reading past the end).
  const int count = static_cast<int>(item.size());
  const int shown = count < 2 ? 0 : Random::Range(1, count);
  if (GameObject* o = item[static_cast<size_t>(shown)]) o->SetActive(true);
}

}  // namespace pt
