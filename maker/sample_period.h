// Strongly periodic samples (bricks, weaves, mosaics, slats): their period along each axis, and
// the scale at which a tile holds a whole number of periods.
#pragma once

#include "tileset_maker.h"

#include <atomic>
#include <cstdint>

struct SamplePeriod {
    // The period in texels across (x) and down (y); 0 along an axis without a strong one.
    double across = 0, down = 0;
    // How strongly the sample repeats there: the correlation at the period, 0 to 1.
    double strengthAcross = 0, strengthDown = 0;
    // Where the period is twice a first, weaker repeat (courses of bricks in running bond):
    // that repeat, which alone keeps the courses straight; else 0.
    double partAcross = 0, partDown = 0;
};

// The first peak of the luminance autocorrelation along each axis that reaches at least 0.2
// and stands at least 0.2 above the lowest correlation before it: the sample repeats itself
// there (or, where the peak at twice the shift is clearly higher, as in bricks laid in running
// bond, there). Peaks up to a sixth of the side are searched.
// Stops early, with no period, once *cancel (when given) is set.
SamplePeriod MeasurePeriod(const RgbPicture& sample, const std::atomic<bool>* cancel = nullptr);

// The periods whole tiles of `tile` texels hold along an axis of period p: tile / p, rounded
// to the nearest whole number when the tile holds that many within `slack` texels at the tile's
// end, else 0 (the structure breaks at the tile edges).
uint32_t WholePeriods(uint32_t tile, double period, double slack = 1.5);

// The largest factor at most `most` at which a tile holds a whole number of periods p: tile /
// (m p) for the smallest whole m that keeps it at most `most`.
double PeriodFittingScale(uint32_t tile, double period, double most);
