#include "platform/random.h"

namespace pt {
namespace {

// xoshiro128** seeded through splitmix64: small, fast, and the same sequence everywhere,
// which std's distributions do not promise.
struct State {
  uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u};
};

State& S() {
  static State st;
  return st;
}

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::InitState(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  S().s[0] = static_cast<uint32_t>(a);
  S().s[1] = static_cast<uint32_t>(a >> 32);
  S().s[2] = static_cast<uint32_t>(b);
  S().s[3] = static_cast<uint32_t>(b >> 32) | 1u;
}

uint32_t Random::NextU32() {
  uint32_t* s = S().s;
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

float Random::value() {
  // 24 bits over 2^24 - 1 steps so that both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) {
  const float v = min + (max - min) * value();
  // Rounding can step a hair outside; the ends stay the ends.
  if (min <= max) return v < min ? min : (v > max ? max : v);
  return v > min ? min : (v < max ? max : v);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  const uint64_t limit = (0x100000000ull / span) * span;
  uint64_t r;
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

}  // namespace pt
