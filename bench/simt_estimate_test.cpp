// The SIMT estimate's grouping of pixels into warps and its costs (label unit).
#include "simt_estimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What RenderPathDecisions writes for a pixel, as the driver stores it in 8 bits.
struct Written {
    int rounds;
    bool ownTile;
    bool condPre;
    int interpLevels;
};
void Put(std::vector<uint8_t>& frame, uint32_t width, uint32_t x, uint32_t y, Written w) {
    uint8_t* p = &frame[4 * (size_t(y) * width + x)];
    p[0] = uint8_t(std::lround(w.rounds * 0.25 * 255));
    p[1] = uint8_t(std::lround(((w.condPre ? 0.6 : 0.0) + (w.ownTile ? 0.2 : 0.0)) * 255));
    p[2] = uint8_t(std::lround(w.interpLevels * 0.25 * 255));
    p[3] = 255;
}

// A frame of pixels inside cells: one round of the band filter's loop and the own tile's lookup,
// two levels of "Interpolation"; the background (white, as drawn) left out of the square.
struct Frame {
    uint32_t width, height;
    std::vector<uint8_t> rgba;
    std::vector<bool> covered;
    Frame(uint32_t w, uint32_t h) : width(w), height(h), rgba(size_t(w) * h * 4, 255), covered(size_t(w) * h, true) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                Put(rgba, w, x, y, {1, true, false, 2});
    }
    void set(uint32_t x, uint32_t y, Written w) { Put(rgba, width, x, y, w); }
    void uncover(uint32_t x, uint32_t y) {
        covered[size_t(y) * width + x] = false;
        for (int c = 0; c < 4; ++c)
            rgba[4 * (size_t(y) * width + x) + c] = 255;
    }
};

TEST(SimtEstimateTest, DecodesEveryPathAsTheDecisionsEffectWritesIt) {
    const Written cases[] = {{1, true, false, 2}, {1, false, false, 1}, {2, false, false, 2},
                             {0, false, true, 0}, {1, true, true, 0},   {2, true, true, 1}};
    for (const Written& w : cases) {
        std::vector<uint8_t> pixel(4);
        Put(pixel, 1, 0, 0, w);
        const PixelPaths p = DecodePaths(pixel.data());
        EXPECT_EQ(p.rounds, w.rounds);
        EXPECT_EQ(p.ownTile, w.ownTile);
        EXPECT_EQ(p.condPre, w.condPre);
        EXPECT_EQ(p.interpLevels, w.interpLevels);
    }
}

// One pixel in the band makes its whole warp run the band filter's second round, and only its
// warp; the warps inside the cells run one round and the own tile's lookup.
TEST(SimtEstimateTest, OnePixelSendsItsWholeWarpDownAPath) {
    Frame frame(16, 8);
    frame.set(9, 1, {2, false, false, 2}); // in the second 8 x 4 warp, the first 8 x 8 one
    const WarpPaths narrow = GroupIntoWarps(frame.rgba, frame.covered, 16, 8, kWarp32);
    EXPECT_EQ(narrow.warps, 4);
    EXPECT_EQ(narrow.lanes, 128);
    EXPECT_EQ(narrow.bandWarps, 1);
    EXPECT_EQ(narrow.condRounds, 32 * 2 + 96 * 1);
    EXPECT_EQ(narrow.ownTileLanes, 128);
    EXPECT_EQ(narrow.mapLanes, 128);
    EXPECT_EQ(narrow.interpLevels, 128 * 2);
    EXPECT_EQ(narrow.interpPre, 0);
    const WarpPaths wide = GroupIntoWarps(frame.rgba, frame.covered, 16, 8, kWarp64);
    EXPECT_EQ(wide.warps, 2);
    EXPECT_EQ(wide.bandWarps, 1);
    EXPECT_EQ(wide.condRounds, 64 * 2 + 64 * 1);

    frame.set(2, 6, {1, true, true, 0}); // a pre-filtered pixel in the third 8 x 4 warp
    const WarpPaths pre = GroupIntoWarps(frame.rgba, frame.covered, 16, 8, kWarp32);
    EXPECT_EQ(pre.condPre, 32);
    EXPECT_EQ(pre.interpPre, 32);
    EXPECT_EQ(pre.interpLevels, 128 * 2); // its warp still blends two levels for the others

    // A warp drawn wholly from the pre-filtered map reads no map; one pixel drawn from the tiles
    // makes it read the map again.
    for (uint32_t y = 4; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            frame.set(x, y, {0, false, true, 0});
    EXPECT_EQ(GroupIntoWarps(frame.rgba, frame.covered, 16, 8, kWarp32).mapLanes, 96);
    frame.set(7, 7, {1, false, false, 1});
    EXPECT_EQ(GroupIntoWarps(frame.rgba, frame.covered, 16, 8, kWarp32).mapLanes, 128);
}

// Pixels off the square count for nothing, a warp with one pixel of it counts whole, and a frame
// whose width is no multiple of the warp's ends in a partial warp.
TEST(SimtEstimateTest, CountsTheWarpsThatHoldThePixelsOfTheSquare) {
    Frame frame(10, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            if (!(x == 9 && y == 3))
                frame.uncover(x, y); // white decodes as every path: it must not count
    const WarpPaths w = GroupIntoWarps(frame.rgba, frame.covered, 10, 4, kWarp32);
    EXPECT_EQ(w.warps, 1);
    EXPECT_EQ(w.lanes, 32);
    EXPECT_EQ(w.bandWarps, 0);
    EXPECT_EQ(w.condPre, 0);
}

// In texture operations: inside the cells the conditional technique does the map fetch, one round
// of four texel fetches and one bilinear lookup (6) where "Interpolation" does two levels of five;
// in the band 9, and 10 in a warp that also holds quads inside a cell.
TEST(SimtEstimateTest, CostsInTextureOperations) {
    const struct {
        Written pixel;
        double conditional, interpolated;
    } cases[] = {
        {{1, true, false, 2}, 6, 10},   // inside a cell, between two levels
        {{2, true, false, 2}, 10, 10},  // in the band, with quads inside a cell in the warp
        {{2, false, false, 2}, 9, 10},  // in the band, the own tile's lookup skipped
        {{1, false, false, 1}, 5, 5},   // in the band at one level
        {{1, true, true, 0}, 8, 2},     // pre-filtered, the own tile's round and lookup not skipped
        {{0, false, true, 0}, 2, 2},    // pre-filtered, the lookup and the map fetch skipped
    };
    for (const auto& c : cases) {
        Frame frame(8, 4);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                frame.set(x, y, c.pixel);
        const WarpPaths w = GroupIntoWarps(frame.rgba, frame.covered, 8, 4, kWarp32);
        EXPECT_DOUBLE_EQ(ConditionalCost(w, TextureOperations()), 32 * c.conditional);
        EXPECT_DOUBLE_EQ(InterpolatedCost(w, TextureOperations()), 32 * c.interpolated);
    }
}

} // namespace
