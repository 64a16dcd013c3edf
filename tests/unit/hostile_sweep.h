// Loading mutated image files in child processes: every outcome must be a complete image of the
// size the file declares, or exit -1 with the loader's message; never a signal, a hang, another
// exit code or a sanitizer report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Mutator {
    uint32_t state;
    explicit Mutator(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state ^ (state >> 15);
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

// What a format's files declare, read from the mutated bytes the way the decoder will.
struct DeclaredSize {
    bool known = false;
    uint32_t width = 0, height = 0;
};

struct HostileFormat {
    std::string extension;     // the mutated file's extension, without the dot
    std::string messagePrefix; // every refusal starts with this, as in "ImageFormat_PNG::load - "
    std::function<DeclaredSize(const std::vector<uint8_t>&)> declaredSize;
};

using Mutation = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, Mutator&)>;

// Mutations that know nothing of the format: one to four flipped bits anywhere; the file cut
// short at any length.
std::vector<uint8_t> FlipBits(const std::vector<uint8_t>& seed, Mutator& random);
std::vector<uint8_t> Truncate(const std::vector<uint8_t>& seed, Mutator& random);

// Loads perSeed mutations of every seed, each in a child process, and adds a test failure for
// each bad outcome (the first five in full).
void HostileSweep(const HostileFormat& format, const char* kind, const std::vector<std::vector<uint8_t>>& seeds,
                  int perSeed, const Mutation& mutate);
