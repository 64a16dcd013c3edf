// Smooth value noise and cellular noise that repeat with a chosen period, for seamless pictures.
#pragma once

#include <cstdint>

// Lattice noise in lattice units: value(u, v, period) repeats every `period` units in u and v.
class PeriodicNoise {
  public:
    explicit PeriodicNoise(uint64_t seed) : m_seed(seed) {}

    // Smoothly interpolated lattice values, 0..1.
    double value(double u, double v, uint32_t period) const { return value(u, v, period, period); }
    // The same with separate periods along u and v, for stretched grain.
    double value(double u, double v, uint32_t periodU, uint32_t periodV) const;
    // Octaves of value noise, each twice as fine and half as strong; 0..1.
    double fbm(double u, double v, uint32_t period, int octaves) const;
    // A hash of a lattice cell, 0..1, for per-cell random choices.
    double cellRandom(int64_t i, int64_t j, uint32_t period, uint32_t salt) const {
        return cellRandom(i, j, period, period, salt);
    }
    double cellRandom(int64_t i, int64_t j, uint32_t periodU, uint32_t periodV, uint32_t salt) const;

  private:
    uint64_t m_seed;
};

// Jittered feature points, one per lattice cell, repeating every `period` cells.
struct CellSample {
    double f1 = 0, f2 = 0;        // distances to the nearest and second-nearest point, lattice units
    double dx = 0, dy = 0;        // from the nearest point to the sample
    int64_t cellI = 0, cellJ = 0; // the nearest point's cell, wrapped into 0..period-1
};
CellSample NearestCellPoints(const PeriodicNoise& noise, double u, double v, uint32_t period, double jitter);
