// A small seeded generator whose sequence is the same on every compiler and library.
#pragma once

#include <cstdint>

// splitmix64. The standard library's distributions differ between implementations, so the
// tools draw through this instead and a seed names the same result everywhere.
class ToolRandom {
  public:
    explicit ToolRandom(uint64_t seed) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound - 1 (bound > 0).
    uint32_t below(uint32_t bound) { return uint32_t(((next() >> 32) * uint64_t(bound)) >> 32); }
    // [0, 1)
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

  private:
    uint64_t m_state;
};
