// Tile map generation over whole maps: edges match, neighbour bytes agree, nothing wraps.
#include "edge_index.h"
#include "tile_map.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks maps from GenerateTileMap cell by cell: tiles agree along shared edges, the three extra
// bytes of a cell name its neighbours, and the border is not joined to the opposite side. Byte
// picks one of a cell's four bytes, and EdgesOfTile turns a tile number into the edges to compare.
// The generator's state lasts for the whole process, so each build here gets a new map, and the
// check of the very first draws needs a process of its own.
uint8_t Byte(const std::vector<uint8_t>& map, int x, int y, int k) {
    return map[size_t(y) * kTileMapRowPitch + 4 * size_t(x) + size_t(k)];
}

[[noreturn]] void ExitZeroIfTheFirstDrawsMatch() {
    // From state 1, one step gives 214013 + 2531011 = 2745024, and its bits from 16 up are 41. The
    // outcome leaves as an exit code because the parent process sees nothing else of the child's
    // work.
    const int expected[5] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) {
        if (TileMapRandom() != value)
            std::exit(1);
    }
    std::exit(0);
}

TEST(TileMap, FirstDrawsAfterProgramStart) {
    // A re-executed child starts from the generator's initial state, whatever this process drew.
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(ExitZeroIfTheFirstDrawsMatch(), ::testing::ExitedWithCode(0), "");
}

TEST(TileMap, EveryMapMatchesAlongEveryEdge) {
    for (int build = 0; build < 40; ++build) {
        const auto map = GenerateTileMap();
        ASSERT_EQ(map.size(), kTileMapBytes);
        int counts[16] = {};
        for (int y = 0; y < kTileMapSide; ++y) {
            for (int x = 0; x < kTileMapSide; ++x) {
                const int t = Byte(map, x, y, 0);
                // Has to come before the count: a larger value would index past the sixteen
                // counters.
                ASSERT_LT(t, 16);
                ++counts[t];
                const TileEdges here = EdgesOfTile(t);
                // Looking only right and down still meets every shared edge once; the last column
                // and row have nothing further to match.
                if (x + 1 < kTileMapSide) {
                    ASSERT_EQ(here.right, EdgesOfTile(Byte(map, x + 1, y, 0)).left)
                        << build << ": " << x << "," << y;
                }
                if (y + 1 < kTileMapSide) {
                    ASSERT_EQ(here.lower, EdgesOfTile(Byte(map, x, y + 1, 0)).upper)
                        << build << ": " << x << "," << y;
                }
            }
        }
        for (int t = 0; t < 16; ++t)
            EXPECT_GT(counts[t], 0) << "tile " << t << " in build " << build;
    }
}

TEST(TileMap, NeighbourBytesNameTheNeighboursAndStopAtTheBorder) {
    const auto map = GenerateTileMap();
    const int last = kTileMapSide - 1;
    for (int y = 0; y < kTileMapSide; ++y) {
        for (int x = 0; x < kTileMapSide; ++x) {
            // A cell on the last column or row has all three bytes zero, even where one neighbour
            // exists: (127, 5) has a cell below it, yet byte 2 is 0. Skipping the rest also keeps
            // the reads below inside the map.
            if (x == last || y == last) {
                ASSERT_EQ(Byte(map, x, y, 1), 0) << x << "," << y;
                ASSERT_EQ(Byte(map, x, y, 2), 0) << x << "," << y;
                ASSERT_EQ(Byte(map, x, y, 3), 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(Byte(map, x, y, 1), Byte(map, x + 1, y, 0));
            ASSERT_EQ(Byte(map, x, y, 2), Byte(map, x, y + 1, 0));
            ASSERT_EQ(Byte(map, x, y, 3), Byte(map, x + 1, y + 1, 0));
        }
    }
}

TEST(TileMap, MapDoesNotWrap) {
    // Column 127's right edges and column 0's left edges are separate draws: over many maps
    // some row must disagree across the wrap.
    bool disagrees = false;
    // Separate draws can agree by chance in a given row, so one disagreement anywhere settles it
    // and ends both loops.
    for (int build = 0; build < 8 && !disagrees; ++build) {
        const auto map = GenerateTileMap();
        for (int y = 0; y < kTileMapSide && !disagrees; ++y)
            disagrees =
                EdgesOfTile(Byte(map, kTileMapSide - 1, y, 0)).right != EdgesOfTile(Byte(map, 0, y, 0)).left;
    }
    EXPECT_TRUE(disagrees);
}

TEST(TileMap, SuccessiveBuildsDiffer) {
    // The order in which the two calls run does not matter, as the comparison is symmetric.
    EXPECT_NE(GenerateTileMap(), GenerateTileMap());
}

} // namespace
