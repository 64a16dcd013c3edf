// The generator's example values: the first draws and maps after program start. This
// executable runs as one process of its own, and its tests run in the order written.
#include "tile_map.h"

#include <gtest/gtest.h>

namespace {

uint8_t TileAt(const std::vector<uint8_t>& map, int x, int y) {
    return map[size_t(y) * kTileMapRowPitch + 4 * size_t(x)];
}

std::vector<uint8_t> g_FirstMap;

TEST(FreshProcess, FirstBuildIsTheExampleMap) {
    g_FirstMap = GenerateTileMap();
    const auto& map = g_FirstMap;
    ASSERT_EQ(map.size(), kTileMapBytes);
    const int row0[8] = {0, 12, 9, 2, 2, 15, 12, 4};
    const int row1[8] = {4, 5, 11, 1, 6, 2, 3, 8};
    const int column0[8] = {0, 4, 9, 12, 2, 2, 2, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(TileAt(map, i, 0), row0[i]) << "T(" << i << ", 0)";
        EXPECT_EQ(TileAt(map, i, 1), row1[i]) << "T(" << i << ", 1)";
        EXPECT_EQ(TileAt(map, 0, i), column0[i]) << "T(0, " << i << ")";
    }
    EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + 4), (std::vector<uint8_t>{0, 12, 4, 5}));

    int counts[16] = {};
    for (int y = 0; y < kTileMapSide; ++y)
        for (int x = 0; x < kTileMapSide; ++x)
            ++counts[TileAt(map, x, y)];
    for (int t = 0; t < 16; ++t) {
        EXPECT_GE(counts[t], 983) << "tile " << t;
        EXPECT_LE(counts[t], 1054) << "tile " << t;
    }
}

TEST(FreshProcess, SecondBuildContinuesTheSequence) {
    ASSERT_FALSE(g_FirstMap.empty()) << "runs after the first build";
    const auto map = GenerateTileMap();
    const int row0[8] = {2, 2, 11, 9, 2, 6, 10, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TileAt(map, i, 0), row0[i]) << "T(" << i << ", 0)";
}

TEST(FreshProcess, EachBuildTakesItsShareOfDraws) {
    // Two builds have drawn 2 x 33,282 values; the generator is plain MSVC rand() from seed 1,
    // so the next draw is the one after that many steps.
    uint32_t state = 1;
    for (int i = 0; i < 2 * kTileMapDrawsPerBuild + 1; ++i)
        state = state * 214013u + 2531011u;
    EXPECT_EQ(TileMapRandom(), int((state >> 16) & 0x7FFF));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The first draws after program start must go to the first build.
    ::testing::GTEST_FLAG(shuffle) = false;
    return RUN_ALL_TESTS();
}
