// What "Interpolation" and "Interpolation (cond.)" would cost on a GPU that runs a path for a
// whole warp of pixels whenever one of its pixels takes it. The paths come per pixel from the
// RenderPathDecisions frame of simt_probes.fx, the costs per pixel from straight-line probes.
// docs/performance.md explains the model and its limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The paths one pixel takes, as RenderPathDecisions writes them.
struct PixelPaths {
    int rounds = 0;       // the conditional technique's rounds of the band filter's loop: 0, 1 or 2
    bool ownTile = false; // it looks up the pixel's own tile (after one round, the finer level)
    bool condPre = false; // the conditional technique draws the pre-filtered map
    int interpLevels = 0; // "Interpolation": 0 for the pre-filtered map, else the levels it blends
};
PixelPaths DecodePaths(const uint8_t* rgba);

// A warp's pixels: a block of the frame, columns x rows.
struct WarpShape {
    int columns;
    int rows;
    int lanes() const { return columns * rows; }
};
constexpr WarpShape kWarp32 = {8, 4};
constexpr WarpShape kWarp64 = {8, 8};

// Every warp with a pixel of the square, with all its lanes, summed over the paths it runs.
struct WarpPaths {
    double warps = 0;
    double bandWarps = 0;    // warps with a pixel in the band
    double lanes = 0;        // lanes of all those warps
    double mapLanes = 0;     // lanes of warps that read the map: a pixel that runs a round
    double ownTileLanes = 0; // lanes of warps that look up the own tile
    double condRounds = 0;   // lanes times the loop's rounds of the warp (its busiest pixel's)
    double condPre = 0;      // lanes of warps where a pixel of the conditional technique is pre-filtered
    double interpPre = 0;    // the same for "Interpolation"
    double interpLevels = 0; // lanes times the levels of "Interpolation"'s filter that the warp runs
};
// frame: RGBA8, top row first; covered: the square's pixels. Warps start at the top left.
WarpPaths GroupIntoWarps(const std::vector<uint8_t>& frame, const std::vector<bool>& covered, uint32_t width,
                         uint32_t height, WarpShape shape);

// Costs of one pixel's paths, in any one unit.
struct PathCosts {
    double fixed = 0;        // per frame: the draw itself (a flat colour)
    double interpCommon = 0; // "Interpolation": its level of detail
    double interpLevel = 0;  // one level of its filter across tiles
    double interpPre = 0;    // its pre-filtered lookup
    double condCommon = 0;   // the conditional technique's decisions
    double condMap = 0;      // its map fetch, for the band filter and the own tile's lookup
    double condOwnTile = 0;  // its bilinear lookup in the own tile
    double condRound = 0;    // one round of its band filter
    double condPre = 0;      // its pre-filtered lookup
};
// The texture operations of each path: a trilinear lookup 2, a bilinear one or a texel fetch 1.
PathCosts TextureOperations();

double InterpolatedCost(const WarpPaths& warps, const PathCosts& costs);
double ConditionalCost(const WarpPaths& warps, const PathCosts& costs);
