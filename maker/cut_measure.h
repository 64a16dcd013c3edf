// Measuring the cuts inside made tiles the way `check` measures the edges between tiles.
#pragma once

#include "tileset_layout.h"
#include "tileset_maker.h"

#include <cstdint>
#include <vector>

// The reference a cut is held to: 1.5 x the 90th percentile of the RMS differences (8-bit
// units, over the three channels) between neighbouring rows and between neighbouring columns
// of the sample, plus 3 — the rule `check` applies to edges, with the sample as "inside".
double CutLimitOfSample(const RgbPicture& sample);

struct CutFigures {
    double worst = 0; // the largest RMS difference across one cut
    int worstTile = -1;
    int cuts = 0; // cuts measured
};

// `labels` holds, for each of the 16 tiles, one label per texel (row-major, tile x tile): which
// piece of the sample the texel came from. A cut is the boundary between two labels in one
// tile; its figure is the RMS difference of the picture's texels across it, over all pairs of
// side-by-side texels with those two labels. Boundaries of fewer than 8 texel pairs are left
// out: too short to be seen as a line.
CutFigures MeasureCuts(const TileSetPicture& picture, const std::vector<std::vector<uint8_t>>& labels);
