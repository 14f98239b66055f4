#pragma once
// The game's one random source: seedable, identical on every platform.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pt {

class Random {
 public:
  static void InitState(uint64_t seed);
  static float value();                        // 0..1, both included
  static float Range(float min, float max);    // both ends included
  static int Range(int min, int max);          // min included, max excluded; min when max <= min
  static uint32_t NextU32();

  template <typename T>
  static const T& Pick(const std::vector<T>& list) {  // list must not be empty
    return list[static_cast<size_t>(Range(0, static_cast<int>(list.size())))];
  }
};

}  // namespace pt
