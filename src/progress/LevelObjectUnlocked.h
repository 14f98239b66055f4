#pragma once
// What one level brings, as the level-up popup shows it: sprite i goes into picture slot i.
#include <vector>

#include "platform/data.h"

namespace pt {

struct LevelObjectUnlocked {
  std::vector<const Sprite*> image;
};

}  // namespace pt
