// Cutting the per-tile texture array from the packed chain.
#include "test_support.h"
#include "tile_array.h"
#include "tile_set.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks how CutTileArray turns a packed 4 x 4 tile set into sixteen slices with their own levels,
// and which tile set sizes are accepted on loading. PackedChainOf supplies the input: patterned
// pixels, reduced until a tile is one texel, so a side of 256 gives 7 levels and a side of 4 gives
// one. The cutting tests compare slices with the packed level they came from, and the loading
// tests go through real PNG files in a TempDir.
LevelChain PackedChainOf(uint32_t side, uint32_t seed = 3) {
    const auto pixels = PatternPixels(side, side, 4, seed);
    auto image = std::make_unique<ImageRGBA>(side, side);
    std::copy(pixels.begin(), pixels.end(), image->getData());
    return BuildLevelChain(std::move(image), LevelCount(side / 4), AlphaRule::Keep);
}

TEST(TileArray, SlicesAreTheTilesOfEveryLevel) {
    const uint32_t side = 256, tile = 64;
    LevelChain packed = PackedChainOf(side);
    TileArray array = CutTileArray(packed, tile, tile, 7);

    ASSERT_EQ(array.texArrayData.size(), 16u * 7);
    for (int t = 0; t < 16; ++t) {
        for (int l = 0; l < 7; ++l) {
            const uint32_t w = tile >> l;
            ASSERT_EQ(array.levelWidth(l), w);
            const ImageRGBA& level = *packed[size_t(l)];
            const uint8_t* slice = array.level(t, l);
            for (uint32_t r = 0; r < w; ++r) {
                for (uint32_t c = 0; c < w; ++c) {
                    // Tile t sits in column t % 4 and row t / 4 of the packed level: tile 6 at
                    // level 1, where w = 32, starts at texel (64, 32). Only colour is compared,
                    // since the cut sets its own alpha whatever the patterned source holds.
                    const uint8_t* s =
                        const_cast<ImageRGBA&>(level).getData() +
                        ((size_t(t / 4) * w + r) * level.getWidth() + size_t(t % 4) * w + c) * 4;
                    const uint8_t* d = slice + (size_t(r) * w + c) * 4;
                    ASSERT_TRUE(std::equal(s, s + 3, d)) << "slice " << t << " level " << l;
                    ASSERT_EQ(d[3], l == 6 ? 0 : 255) << "alpha marks the one-texel level";
                }
            }
        }
    }
}

// With L = 4 levels, slice t at level l is entry 4 t + l, the order Direct3D uses for the
// subresources of a texture array.
TEST(TileArray, EntriesAreSliceMajor) {
    LevelChain packed = PackedChainOf(32);
    TileArray array = CutTileArray(packed, 8, 8, 4);
    ASSERT_EQ(array.texArrayData.size(), 64u);
    // Entry 1 is slice 0, level 1; entry L is slice 1, level 0.
    EXPECT_EQ(array.texArrayData[1].pSysMem, array.level(0, 1));
    EXPECT_EQ(array.texArrayData[1].SysMemPitch, 4u * 4);
    EXPECT_EQ(array.texArrayData[4].pSysMem, array.level(1, 0));
    EXPECT_EQ(array.texArrayData[4].SysMemPitch, 8u * 4);
    for (const auto& entry : array.texArrayData)
        EXPECT_EQ(entry.SysMemSlicePitch, 0u);
    // The entries survive a move of the array.
    TileArray moved = std::move(array);
    // Comparing with moved.level() catches entries that still point at a buffer the moved array
    // does not own.
    EXPECT_EQ(moved.texArrayData[4].pSysMem, moved.level(1, 0));
}

// Level 0 is already the one-texel level here, so the alpha 0 rule applies to it. The packed level
// is 4 x 4 texels, which makes tile t simply texel t.
TEST(TileArray, OneTexelTilesHaveOneLevelWithAlphaZero) {
    LevelChain packed = PackedChainOf(4);
    ASSERT_EQ(packed.size(), 1u);
    TileArray array = CutTileArray(packed, 1, 1, 1);
    for (int t = 0; t < 16; ++t) {
        const uint8_t* texel = array.level(t, 0);
        const uint8_t* source = packed[0]->getData() + size_t(t) * 4;
        EXPECT_TRUE(std::equal(source, source + 3, texel));
        EXPECT_EQ(texel[3], 0);
    }
}

TEST(TileSetSize, SquareSidesOfFourTimesAPowerOfTwo) {
    // 12, 24 and 768 divide by 4 but leave tiles of 3, 6 and 192 texels, not powers of two. 256 x
    // 128 fails for not being square, and 4 x 4 is the smallest set, with k = 0.
    const struct {
        uint32_t w, h;
        bool supported;
    } cases[] = {{4, 4, true},    {8, 8, true},      {256, 256, true}, {4096, 4096, true},
                 {0, 0, false},   {2, 2, false},     {12, 12, false},  {256, 128, false},
                 {24, 24, false}, {255, 255, false}, {1, 1, false},    {768, 768, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSupportedTileSetSize(c.w, c.h), c.supported) << c.w << " x " << c.h;
}

TEST(TileSetSize, LoadingAnUnsupportedSetEndsWithAMessage) {
    TempDir dir;
    const std::string path = WritePng8File(dir, "wide.png", 16, 8, 3, PatternPixels(16, 8, 3));
    // Loading ends the process, so it runs in a death-test child. The message holds parentheses,
    // dots and a caret, which Exactly escapes.
    EXPECT_EXIT(LoadTileSetRGBA(path.c_str()), ::testing::ExitedWithCode(255),
                Exactly("TileSet::load - unsupported tile set size (16 x 8 in " + path +
                        "): a tile set is square, 4 x 4 tiles of 2^k x 2^k texels"));
}

TEST(TileSetSize, LoadingASupportedSetGivesRgbaWithAlphaZero) {
    TempDir dir;
    const auto pixels = PatternPixels(8, 8, 3);
    const std::string path = WritePng8File(dir, "set.png", 8, 8, 3, pixels);
    auto rgba = LoadTileSetRGBA(path.c_str());
    ASSERT_EQ(rgba->getWidth(), 8u);
    for (size_t i = 0; i < 64; ++i) {
        // The file has three bytes per texel and the loaded image four, hence the two strides.
        ASSERT_TRUE(std::equal(&pixels[3 * i], &pixels[3 * i] + 3, rgba->getData() + 4 * i));
        ASSERT_EQ(rgba->getData()[4 * i + 3], 0);
    }
}

} // namespace
