// The box-filtered level chain.
#include "level_chain.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The copy length comes from the vector and not from the image, so texels must hold no more than w
// * h * 4 bytes. The caller gets ownership, which BuildLevelChain then takes over.
std::unique_ptr<ImageRGBA> ImageFrom(uint32_t w, uint32_t h, const std::vector<uint8_t>& texels) {
    auto image = std::make_unique<ImageRGBA>(w, h);
    std::copy(texels.begin(), texels.end(), image->getData());
    return image;
}

// Rows are packed without padding, four bytes a texel: (1, 1) in an image 4 wide starts at byte (1
// * 4 + 1) * 4 = 20. Nothing checks x and y, so they must lie inside the image.
std::vector<uint8_t> Texel(ImageRGBA& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.getData() + (size_t(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The count is how many halvings reach 1, plus the starting level. 3 needs one halving, as 3 >> 1
// is 1, so it gives 2 just like width 2; 0 still gives one level.
TEST(LevelCount, IsTheBitLengthOfTheTileWidth) {
    const std::pair<uint32_t, int> cases[] = {{0, 1}, {1, 1},  {2, 2},   {3, 2},
                                              {4, 3}, {64, 7}, {128, 8}, {1024, 11}};
    for (auto [width, count] : cases)
        EXPECT_EQ(LevelCount(width), count) << width;
}

// Red of the first case sums to 10 + 11 + 12 + 13 = 46, and 46 / 4 = 11.5 becomes 11. With Keep,
// alpha is averaged like a colour: 4 + 5 + 6 + 7 = 22 gives 5.
TEST(BuildLevelChain, ReducesEachBlockToTheFloorOfItsMean) {
    struct {
        std::vector<uint8_t> block; // texels (0,0), (1,0), (0,1), (1,1)
        std::vector<uint8_t> reduced;
    } cases[] = {
        {{10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0, 13, 23, 33, 0}, {11, 21, 31, 0}},
        {std::vector<uint8_t>(16, 255), {255, 255, 255, 255}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3}, {0, 0, 0, 0}},
        {{1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 7}, {2, 3, 4, 5}}, // 2.5 etc. drop the half
    };
    for (const auto& c : cases) {
        LevelChain chain = BuildLevelChain(ImageFrom(2, 2, c.block), 2, AlphaRule::Keep);
        ASSERT_EQ(chain.size(), 2u);
        EXPECT_EQ(Texel(*chain[1], 0, 0), c.reduced);
    }
}

TEST(BuildLevelChain, TileSetChainKeepsEveryTileApart) {
    // A 256 x 256 tile set, 64-texel tiles: seven levels of 256 .. 4, and the last level holds
    // one texel per tile, equal to that tile reduced on its own.
    const auto pixels = PatternPixels(256, 256, 4);
    auto* level0 = new ImageRGBA(256, 256);
    std::copy(pixels.begin(), pixels.end(), level0->getData());
    // Ownership moves into the chain below, so the address is noted first; comparing it later
    // shows that level 0 is the same object and not a copy.
    ImageRGBA* level0Address = level0;
    LevelChain chain = BuildLevelChain(std::unique_ptr<ImageRGBA>(level0), 7, AlphaRule::Keep);

    ASSERT_EQ(chain.size(), 7u);
    EXPECT_EQ(chain[0].get(), level0Address) << "level 0 is the picture itself";
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i]->getWidth(), 256u >> i);
        EXPECT_EQ(chain[i]->getHeight(), 256u >> i);
    }
    for (int t = 0; t < 16; ++t) {
        const int column = t % 4, row = t / 4;
        // Cuts tile t out of the set row by row. Tile 6 is column 2, row 1, so its first texel is
        // 64 * 256 + 128 = 16512 in the set.
        std::vector<uint8_t> tile(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            std::copy_n(&pixels[((size_t(row) * 64 + y) * 256 + size_t(column) * 64) * 4], 64 * 4,
                        &tile[size_t(y) * 64 * 4]);
        // 64 is a power of two, so tile borders fall on block borders at each reduction and no
        // block mixes two tiles. After six halvings the lone tile is 1 x 1 and the set is 4 x 4,
        // indexed by column and row.
        LevelChain alone = BuildLevelChain(ImageFrom(64, 64, tile), 7, AlphaRule::Keep);
        EXPECT_EQ(Texel(*chain[6], uint32_t(column), uint32_t(row)), Texel(*alone[6], 0, 0)) << "tile " << t;
    }
}

TEST(BuildLevelChain, SingleLevelChainIsTheImageAlone) {
    LevelChain chain = BuildLevelChain(std::make_unique<ImageRGBA>(4, 4), 1, AlphaRule::Keep);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0]->getWidth(), 4u);
}

// With every byte 200 each mean is 200 again, so a difference between the two chains can come from
// the alpha rule alone.
TEST(BuildLevelChain, AlphaRules) {
    std::vector<uint8_t> texels(4 * 4 * 4, 200);
    LevelChain kept = BuildLevelChain(ImageFrom(4, 4, texels), 3, AlphaRule::Keep);
    LevelChain zeroed = BuildLevelChain(ImageFrom(4, 4, texels), 3, AlphaRule::SetZero);
    EXPECT_EQ(Texel(*kept[2], 0, 0), (std::vector<uint8_t>{200, 200, 200, 200}));
    EXPECT_EQ(Texel(*zeroed[0], 3, 3), (std::vector<uint8_t>{200, 200, 200, 200})) << "level 0 is untouched";
    EXPECT_EQ(Texel(*zeroed[1], 1, 1), (std::vector<uint8_t>{200, 200, 200, 0}));
    EXPECT_EQ(Texel(*zeroed[2], 0, 0), (std::vector<uint8_t>{200, 200, 200, 0}));
}

TEST(BuildLevelChain, NarrowLevelsReadOnlyInsideTheImage) {
    // Outside the supported sizes a level runs out of columns before rows; the block is clamped
    // to the level rather than read past its end (the sanitizer build checks the reads).
    LevelChain chain = BuildLevelChain(
        ImageFrom(1, 4, {0, 0, 0, 0, 8, 8, 8, 8, 40, 40, 40, 40, 100, 100, 100, 100}), 3, AlphaRule::Keep);
    ASSERT_EQ(chain[1]->getWidth(), 1u);
    ASSERT_EQ(chain[1]->getHeight(), 2u);
    // The single column is read twice: (0 + 8) * 2 / 4 = 4 and (40 + 100) * 2 / 4 = 70. The last
    // level then gives (4 + 70) * 2 / 4 = 37.
    EXPECT_EQ(Texel(*chain[1], 0, 0), (std::vector<uint8_t>{4, 4, 4, 4}));
    EXPECT_EQ(Texel(*chain[1], 0, 1), (std::vector<uint8_t>{70, 70, 70, 70}));
    EXPECT_EQ(Texel(*chain[2], 0, 0), (std::vector<uint8_t>{37, 37, 37, 37}));
}

TEST(LevelSubresources, DescribeEveryLevel) {
    LevelChain chain = BuildLevelChain(std::make_unique<ImageRGBA>(16, 16), 3, AlphaRule::Keep);
    const auto entries = LevelSubresources(chain);
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The entries point into the chain's own images, so the chain has to outlive them.
        EXPECT_EQ(entries[i].pSysMem, chain[i]->getData());
        // The pitch is the byte length of one row: 64, 32 and 16 here. The slice pitch has a
        // meaning just for 3D textures, hence 0.
        EXPECT_EQ(entries[i].SysMemPitch, (16u >> i) * 4);
        EXPECT_EQ(entries[i].SysMemSlicePitch, 0u);
    }
}

} // namespace
