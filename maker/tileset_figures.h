// The figures a made tile set is judged by, and their targets: what MakeTileSet reports and
// tessarine-tileset prints. Computed by the functions of tileset_measures.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The figures of one picture's luminance (0.299 R + 0.587 G + 0.114 B) at period n.
struct PictureFigures {
    double grid = 0;        // GridScoreOfRows
    double seamSharp = 0;   // the larger over both axes of the seam ratio of the luminance
    double seamBlurred = 0; // the same of the luminance blurred with a Gaussian of sigma 2 texels
    // The block scores: the blurred seam ratio of the picture area-averaged over squares of
    // BlockSquare(n) texels (a blur of about n / 8 texels in all), at period n over that square:
    // of the luminance (tone) and, the larger of the two, of its colour differences (hue). They
    // see steps in tone spread over many texels and steps in hue at equal luminance, which the
    // seam ratios miss. 0 for a picture given by its luminance alone.
    double blockTone = 0;
    double blockHue = 0;
    double mean = 0;        // luminance mean
    double spread = 0;      // luminance standard deviation
};

// The maps a made set is reported on: 16 x 16 cells, one map per seed. The maker's own choice
// among candidates must draw its maps from ChoiceMapSeed, never from these, so that what is
// reported was never what chose.
constexpr uint32_t kMeasureCells = 16;
constexpr int kMeasureMapCount = 5;
constexpr uint64_t kMeasureMapSeeds[kMeasureMapCount] = {0x8000000000000001ull, 0x8000000000000002ull,
                                                         0x8000000000000003ull, 0x8000000000000004ull,
                                                         0x8000000000000005ull};
// Seeds for the maker's own choice: i + 1 (i below 2^63 - 1), never one of kMeasureMapSeeds.
constexpr uint64_t ChoiceMapSeed(uint64_t i) {
    return i + 1;
}

// The targets a made set should reach (tile maps against the sample): within these, nobody
// should see the tile grid.
constexpr double kGridTarget = 0.10;     // grid score at most the sample's + this
constexpr double kSeamTarget = 0.15;     // seam score, sharp and blurred, at most the sample's + this
constexpr double kContrastTarget = 0.85; // luminance spread at least this share of the sample's
constexpr double kContrastCeiling = 1.10; // and at most this: tiles unlike one another add spread
constexpr double kMeanTarget = 0.02;     // luminance mean within this share of the sample's
constexpr double kBlockTarget = 0.15;    // block score, tone and hue, at most the sample's + this

// The side of the squares the block scores average over at tile size n: n / 16, at least 1.
constexpr uint32_t BlockSquare(uint32_t n) {
    return n >= 32 ? n / 16 : 1;
}

// A tile set's figures: the median, figure by figure, over the kMeasureMapSeeds maps, and the
// reference they are held to.
struct TileSetMeasures {
    PictureFigures map;       // medians over the maps
    PictureFigures reference; // the sample's figures, or (no sample) the maps' own off the grid
    bool haveSample = false;  // whether reference is a sample's (contrast and mean are known)

    double grid() const { return map.grid - reference.grid; }
    double seamSharp() const { return map.seamSharp - reference.seamSharp; }
    double seamBlurred() const { return map.seamBlurred - reference.seamBlurred; }
    double blockTone() const { return map.blockTone - reference.blockTone; }
    double blockHue() const { return map.blockHue - reference.blockHue; }
    // Judged against the sample alone: off the tile grid, a design drawn on it (diamonds whose
    // corners meet at the tile corners) raises the block scores as blocks do. Always true
    // without the sample.
    bool blocksHidden() const {
        return !haveSample || (blockTone() <= kBlockTarget && blockHue() <= kBlockTarget);
    }
    // Luminance spread and mean of the maps over the sample's; 1 where the sample's is 0.
    double contrast() const;
    double meanRatio() const;

    bool contrastKept() const { return contrast() >= kContrastTarget && contrast() <= kContrastCeiling; }
    // A seam score far below 0 means the sample has lines on the tile's period (slabs, a weave
    // that the tile holds whole) that the maps lost; kept, they would score about 0. Always true
    // without the sample.
    bool structureKept() const {
        return !haveSample || (seamSharp() >= -kSeamTarget && seamBlurred() >= -kSeamTarget);
    }

    // One line per missed target, for a person ("the tile grid may show: ..."); empty when the
    // set reaches them all.
    std::vector<std::string> missedTargets() const;
};
