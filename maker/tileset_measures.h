// Measuring a made tile set as a user would see it: the grid score, the seam score and the
// contrast kept, on tile maps that the maker's own choice never saw, against the sample.
//
// No graphics, no printing. Every function may be called from any thread.
#pragma once

#include "grid_score.h"
#include "tileset_figures.h"
#include "tileset_layout.h"
#include "tileset_maker.h"

#include <atomic>
#include <cstdint>
#include <vector>

class WorkCrew;

// The seam ratio of one axis for period n: the mean gradient magnitude at each phase p = x mod n
// (or y mod n), smoothed over three neighbouring phases (cyclically), the largest of them over
// the mean of all phases. About 1 for a picture with nothing tied to that period; a line of
// seams every n texels raises it.
double SeamRatioOfProfile(const std::vector<double>& phaseMeans);

// Gradient magnitudes (forward differences, over texels that have both a right and a lower
// neighbour) of a picture's luminance, summed per column and per row, sharp and blurred: what
// the seam ratio of any period is folded from. Read in one pass, a few rows held at a time.
struct GradientTotals {
    uint32_t width = 0, height = 0;
    std::vector<double> sharpColumns, sharpRows, blurredColumns, blurredRows;
    double mean = 0, spread = 0;
};
GradientTotals MeasureGradients(const LuminanceRows& rows);

// The seam ratio, the larger over the two axes long enough to hold a whole period, of the sharp or
// the blurred totals at period n; 0 when neither axis is.
double SeamRatio(const GradientTotals& totals, bool blurred, uint32_t n);

// All figures of a picture at period n.
PictureFigures MeasurePicture(const LuminanceRows& rows, uint32_t n);
PictureFigures MeasurePicture(const RgbPicture& picture, uint32_t n, const std::atomic<bool>* cancel = nullptr);

// The set's figures against a sample's (MeasurePicture of the sample at the tile size). The
// maps are measured on the crew's threads where one is given. Deterministic. Once `cancel` is
// set, it returns within a few milliseconds with figures to drop.
TileSetMeasures MeasureTileSet(const TileSetPicture& tiles, const PictureFigures& sample,
                               WorkCrew* crew = nullptr, const std::atomic<bool>* cancel = nullptr);

// The set's figures when its sample is not at hand: the grid score against 0 (it holds its own
// reference already), the seam ratios against the same maps' ratios at two periods off the
// tile grid (odd periods near 3/4 and 5/4 of a tile, where tile edges fall on every phase).
// Contrast and mean are not known.
TileSetMeasures MeasureTileSetAlone(const TileSetPicture& tiles, WorkCrew* crew = nullptr);
