/*
 * Estimates the cost of two shading techniques when a whole warp pays for a path that any one of
 * its pixels takes. Each covered RGBA8 pixel is decoded into flags and counts, these are merged
 * per block and summed as lane totals, and the cost functions multiply the totals by per-pixel
 * prices. No state is shared, so one grouping can be priced with several sets of costs.
 */
#include "simt_estimate.h"

#include <algorithm>
#include <cmath>

PixelPaths DecodePaths(const uint8_t* rgba) {
    // Quarters of full scale: 0, 64, 128 for 0, 1, 2.
    auto quarters = [](uint8_t value) { return int(std::lround(value * 4.0 / 255.0)); };
    PixelPaths paths;
    paths.rounds = quarters(rgba[0]);
    // Green: 0.6 for the pre-filtered map plus 0.2 for the own tile's lookup.
    paths.condPre = rgba[1] > 127;
    // With both flags set green is 204: that is above 127, and the 51 left after taking off 153
    // exceeds 25. With only the pre-filtered flag nothing is left.
    paths.ownTile = rgba[1] - (paths.condPre ? 153 : 0) > 25;
    paths.interpLevels = quarters(rgba[2]);
    return paths;
}

WarpPaths GroupIntoWarps(const std::vector<uint8_t>& frame, const std::vector<bool>& covered, uint32_t width,
                         uint32_t height, WarpShape shape) {
    WarpPaths sum;
    const double lanes = shape.lanes();
    for (uint32_t y0 = 0; y0 < height; y0 += uint32_t(shape.rows)) {
        for (uint32_t x0 = 0; x0 < width; x0 += uint32_t(shape.columns)) {
            bool any = false, band = false, ownTile = false, condPre = false, interpPre = false;
            int rounds = 0, interpLevels = 0;
            // A block cut off by the frame's edge is still charged in full: at width 10 the second
            // 8 x 4 warp holds two columns of pixels but adds 32 lanes.
            for (uint32_t y = y0; y < std::min(height, y0 + uint32_t(shape.rows)); ++y) {
                for (uint32_t x = x0; x < std::min(width, x0 + uint32_t(shape.columns)); ++x) {
                    const size_t i = size_t(y) * width + x;
                    if (!covered[i])
                        continue;
                    const PixelPaths p = DecodePaths(&frame[4 * i]);
                    any = true;
                    rounds = std::max(rounds, p.rounds);
                    band |= p.rounds > 0 && !p.ownTile;
                    ownTile |= p.ownTile;
                    condPre |= p.condPre;
                    interpLevels = std::max(interpLevels, p.interpLevels);
                    // A warp can be charged for both the pre-filtered lookup and the filter
                    // levels, when its pixels differ.
                    interpPre |= p.interpLevels == 0;
                }
            }
            if (!any)
                continue;
            sum.warps += 1;
            sum.bandWarps += band;
            sum.lanes += lanes;
            sum.mapLanes += rounds > 0 ? lanes : 0;
            sum.ownTileLanes += ownTile ? lanes : 0;
            // One pixel with two rounds among 31 with one charges 32 x 2 = 64.
            sum.condRounds += lanes * rounds;
            sum.condPre += condPre ? lanes : 0;
            sum.interpPre += interpPre ? lanes : 0;
            sum.interpLevels += lanes * interpLevels;
        }
    }
    return sum;
}

PathCosts TextureOperations() {
    PathCosts ops;
    ops.interpLevel = 5; // the map fetch and four texel fetches
    ops.interpPre = 2;
    ops.condMap = 1;
    ops.condOwnTile = 1; // bilinear: the finer level is a round
    ops.condRound = 4;
    ops.condPre = 2;
    return ops;
}

double InterpolatedCost(const WarpPaths& w, const PathCosts& c) {
    return c.fixed + w.lanes * c.interpCommon + w.interpPre * c.interpPre + w.interpLevels * c.interpLevel;
}

// For 32 lanes with one round and the own tile's lookup, the texture counts give 32 + 32 + 128 =
// 192, or six per lane.
double ConditionalCost(const WarpPaths& w, const PathCosts& c) {
    return c.fixed + w.lanes * c.condCommon + w.mapLanes * c.condMap + w.ownTileLanes * c.condOwnTile +
           w.condRounds * c.condRound + w.condPre * c.condPre;
}
