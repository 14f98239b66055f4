#pragma once
// A uniform random pick from a list, through the game's one seedable random source.
#include <vector>

#include "platform/log.h"
#include "platform/random.h"

namespace pt {

class ListExtensions {
 public:
  // The list must not be empty; an empty one is an error line and a default value.
  template <typename T>
  static T GetRandomElement(const std::vector<T>& list) {
    if (list.empty()) {
      Log::Error("ListExtensions.GetRandomElement: the list is empty");
      return T{};
    }
    return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
  }
};

}  // namespace pt
