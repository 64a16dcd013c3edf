// The pre-filtered tile map, and one whole CPU build.
#include "prefiltered.h"
#include "test_support.h"
#include "tile_map.h"
#include "tile_set.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks that each cell of the tile map shows up in the pre-filtered levels in the colour its tile
// reduces to. FlatTileSet makes sixteen flat tiles with distinct colours, ColourOf repeats the
// formula as the expected value, and Texel reads four bytes back for comparison. One test goes
// through BuildTileSetCpu, another hands BuildPreFilteredMap a TileArray filled by hand, and the
// last compares two whole builds.
std::vector<uint8_t> Texel(ImageRGBA& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.getData() + (size_t(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A tile set whose tile t is flat colour (10 t, 200 - 5 t, 7 t): each tile reduces to it.
std::unique_ptr<ImageRGBA> FlatTileSet(uint32_t tile) {
    auto image = std::make_unique<ImageRGBA>(4 * tile, 4 * tile);
    for (uint32_t y = 0; y < 4 * tile; ++y) {
        for (uint32_t x = 0; x < 4 * tile; ++x) {
            // Tiles are numbered row by row, four to a row: with tile = 8, texel (17, 9) gives 2 +
            // 4 * 1 = 6, colour (60, 170, 42). The largest t, 15, gives (150, 125, 105), so no
            // channel wraps.
            const int t = int(x / tile + 4 * (y / tile));
            uint8_t* p = image->getData() + (size_t(y) * 4 * tile + x) * 4;
            p[0] = uint8_t(10 * t);
            p[1] = uint8_t(200 - 5 * t);
            p[2] = uint8_t(7 * t);
        }
    }
    return image;
}

// Must stay in step with the formula in FlatTileSet. Alpha is left out because it depends on the
// level; callers append it.
std::vector<uint8_t> ColourOf(int t) {
    return {uint8_t(10 * t), uint8_t(200 - 5 * t), uint8_t(7 * t)};
}

TEST(PreFiltered, PaintsEachCellInItsTilesColour) {
    TileSetBuild build = BuildTileSetCpu(FlatTileSet(8));
    LevelChain& levels = build.preFiltered.levels;
    ASSERT_EQ(levels.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(levels[i]->getWidth(), 256u >> i);

    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // A cell covers 2 x 2 texels of level 0 and four bytes of the map, the first being its
            // tile: texel (5, 3) reads row 1, byte 8.
            const int t = build.tileMap[(y / 2) * kTileMapRowPitch + 4 * (x / 2)];
            auto expected = ColourOf(t);
            expected.push_back(255);
            ASSERT_EQ(Texel(*levels[0], x, y), expected) << x << "," << y;
        }
    }
    // Level 1 has one texel per cell, in the tile's colour with alpha 0.
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            auto expected = ColourOf(build.tileMap[y * kTileMapRowPitch + 4 * x]);
            expected.push_back(0);
            ASSERT_EQ(Texel(*levels[1], x, y), expected);
        }
    }
    for (size_t i = 1; i < 9; ++i)
        for (uint32_t n = 0; n < levels[i]->getWidth() * levels[i]->getHeight(); ++n)
            ASSERT_EQ(levels[i]->getData()[4 * n + 3], 0) << "level " << i;

    ASSERT_EQ(build.preFiltered.initDataPF.size(), 9u);
    EXPECT_EQ(build.preFiltered.initDataPF[8].pSysMem, levels[8]->getData());
    EXPECT_EQ(build.preFiltered.initDataPF[0].SysMemPitch, 1024u);
}

TEST(PreFiltered, ColourComesFromTheSlicesLastLevel) {
    TileArray array;
    // With one level of one texel, a slice's first level is also its last, so tile t is just the
    // four bytes at 4 t.
    array.tileWidth = array.tileHeight = 1;
    array.levels = 1;
    array.storage.assign(16 * 4, 0);
    for (int t = 0; t < 16; ++t) {
        array.offsets.push_back(size_t(t) * 4);
        array.storage[size_t(t) * 4 + 0] = uint8_t(t == 5 ? 200 : 1);
        array.storage[size_t(t) * 4 + 1] = uint8_t(t == 5 ? 100 : 1);
        array.storage[size_t(t) * 4 + 2] = uint8_t(t == 5 ? 50 : 1);
    }
    // Only cell (0, 0) names tile 5; the zeros elsewhere name tile 0, which is (1, 1, 1). Texel
    // (2, 0) below already belongs to cell (1, 0).
    std::vector<uint8_t> map(kTileMapBytes, 0);
    map[0] = 5;
    PreFilteredMap pf = BuildPreFilteredMap(map, array);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(Texel(*pf.levels[0], x, y), (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(Texel(*pf.levels[1], 0, 0), (std::vector<uint8_t>{200, 100, 50, 0}));
    EXPECT_EQ(Texel(*pf.levels[0], 2, 0), (std::vector<uint8_t>{1, 1, 1, 255}));
}

TEST(TileSetBuild, RebuildingKeepsTheTilesAndDrawsANewMap) {
    TileSetBuild first = BuildTileSetCpu(FlatTileSet(16));
    TileSetBuild second = BuildTileSetCpu(FlatTileSet(16));
    EXPECT_EQ(first.measure.tileWidth, 16u);
    // 16, 8, 4, 2 and 1 texels.
    EXPECT_EQ(first.measure.levels, 5);
    EXPECT_EQ(first.texMipData.size(), 5u);
    EXPECT_EQ(first.array.storage, second.array.storage);
    for (size_t i = 0; i < first.packed.size(); ++i)
        EXPECT_TRUE(std::equal(first.packed[i]->getData(),
                               first.packed[i]->getData() +
                                   size_t(first.packed[i]->getWidth()) * first.packed[i]->getHeight() * 4,
                               second.packed[i]->getData()));
    // The second build goes on from where the first left the random sequence, so only what depends
    // on the map may change.
    EXPECT_NE(first.tileMap, second.tileMap);
    EXPECT_FALSE(std::equal(first.preFiltered.levels[0]->getData(),
                            first.preFiltered.levels[0]->getData() + 256 * 256 * 4,
                            second.preFiltered.levels[0]->getData()))
        << "the pre-filtered map follows the new tile map";
}

} // namespace
