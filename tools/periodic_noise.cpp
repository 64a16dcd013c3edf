// Periodic value noise and cellular noise.
#include "periodic_noise.h"

#include <cmath>

namespace {

// Makes noise that repeats: lattice indices are wrapped by the period before hashing, so the cell
// after the last has the value of cell 0. Lattice values are blended into smooth noise and summed
// in octaves, or used to place one point in each cell for distance queries. Only the seed is
// stored, so equal arguments give equal results.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int64_t Wrap(int64_t i, uint32_t period) {
    const int64_t p = period;
    // % keeps the sign of i: for i = -1 and period 8 it gives -1, then 7 after adding p. The
    // period must not be 0.
    return ((i % p) + p) % p;
}

// The slope is 0 at t = 0 and t = 1, so neighbouring cells join without a crease.
double Smooth(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

} // namespace

double PeriodicNoise::cellRandom(int64_t i, int64_t j, uint32_t periodU, uint32_t periodV,
                                 uint32_t salt) const {
    const uint64_t key = uint64_t(Wrap(i, periodU)) * 0x100000001B3ull ^
                         uint64_t(Wrap(j, periodV)) * 0x9E3779B1ull ^ (uint64_t(salt) << 48) ^
                         uint64_t(periodU) << 32 ^ uint64_t(periodV) << 40;
    // The top 53 bits divided by 2^53 fill a double exactly and stay below 1.
    return double(Mix(key + m_seed * 0x9E3779B97F4A7C15ull) >> 11) * (1.0 / 9007199254740992.0);
}

double PeriodicNoise::value(double u, double v, uint32_t periodU, uint32_t periodV) const {
    const double fu = std::floor(u), fv = std::floor(v);
    const int64_t i = int64_t(fu), j = int64_t(fv);
    const double su = Smooth(u - fu), sv = Smooth(v - fv);
    const double a = cellRandom(i, j, periodU, periodV, 1), b = cellRandom(i + 1, j, periodU, periodV, 1);
    const double c = cellRandom(i, j + 1, periodU, periodV, 1),
                 d = cellRandom(i + 1, j + 1, periodU, periodV, 1);
    return (a + (b - a) * su) * (1 - sv) + (c + (d - c) * su) * sv;
}

double PeriodicNoise::fbm(double u, double v, uint32_t period, int octaves) const {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * value(u, v, period);
        total += weight;
        u *= 2;
        v *= 2;
        // Doubled along with u and v, so that each octave still repeats over the caller's period.
        period *= 2;
        weight *= 0.5;
    }
    return sum / total;
}

CellSample NearestCellPoints(const PeriodicNoise& noise, double u, double v, uint32_t period, double jitter) {
    const int64_t ci = int64_t(std::floor(u)), cj = int64_t(std::floor(v));
    CellSample s;
    s.f1 = s.f2 = 1e30;
    for (int64_t j = cj - 1; j <= cj + 1; ++j) {
        for (int64_t i = ci - 1; i <= ci + 1; ++i) {
            // i stays unwrapped here, so distances remain right across the border, while
            // cellRandom wraps it.
            const double px = double(i) + 0.5 + jitter * (noise.cellRandom(i, j, period, 7) - 0.5);
            const double py = double(j) + 0.5 + jitter * (noise.cellRandom(i, j, period, 8) - 0.5);
            const double dx = u - px, dy = v - py;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < s.f1) {
                s.f2 = s.f1;
                s.f1 = d;
                s.dx = dx;
                s.dy = dy;
                s.cellI = ((i % period) + period) % period;
                s.cellJ = ((j % period) + period) % period;
            } else if (d < s.f2) {
                s.f2 = d;
            }
        }
    }
    return s;
}
