// Edge-colour tile indexing.
#include "edge_index.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Pins down how a pair of edge colours maps to an index, and how two such indices make up a tile
// number in the 4 x 4 layout. Fixed pairs come first, then the property that n colours fill
// exactly n * n indices, then the way back from a tile to its four edges, and last the matching of
// neighbouring edges.
TEST(EdgePairIndex, KnownPairs) {
    struct {
        int a, b, index;
    } cases[] = {
        {0, 0, 0},   {0, 1, 1},   {1, 1, 2},    {1, 0, 3},              // the two-colour layout
        {0, 2, 4},   {2, 1, 5},   {1, 2, 6},    {2, 2, 7},   {2, 0, 8}, // a third colour
        {3, 3, 14},  {3, 0, 15},  {0, 3, 9},    {2, 3, 13},             // a fourth
        {-1, 0, -1}, {0, -1, -1}, {-1, -1, -1}, {1, -1, -1},            // negative colours
    };
    for (const auto& c : cases)
        EXPECT_EQ(EdgePairIndex(c.a, c.b), c.index) << "(" << c.a << ", " << c.b << ")";
}

TEST(EdgePairIndex, EachColourCountFillsItsIndicesExactly) {
    for (int n = 1; n <= 12; ++n) {
        std::set<int> seen;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                seen.insert(EdgePairIndex(a, b));
        // n * n distinct values with minimum 0 and maximum n * n - 1 leave no gap: three colours
        // must give exactly 0 to 8.
        ASSERT_EQ(seen.size(), size_t(n * n)) << n << " colours";
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), n * n - 1);
    }
}

TEST(EdgePairIndex, TileEdgesRoundTrip) {
    for (int t = 0; t < 16; ++t) {
        const TileEdges e = EdgesOfTile(t);
        EXPECT_EQ(EdgePairIndex(e.left, e.right) + 4 * EdgePairIndex(e.upper, e.lower), t) << "tile " << t;
    }
    // Tile 6 is 2 + 4 * 1: index 2 is the pair (1, 1) for left and right, index 1 the pair (0, 1)
    // for upper and lower.
    const TileEdges six = EdgesOfTile(6);
    EXPECT_EQ((std::vector<int>{six.left, six.right, six.upper, six.lower}), (std::vector<int>{1, 1, 0, 1}));
    const TileEdges fifteen = EdgesOfTile(15);
    EXPECT_EQ((std::vector<int>{fifteen.left, fifteen.right, fifteen.upper, fifteen.lower}),
              (std::vector<int>{1, 0, 1, 0}));
}

TEST(EdgePairIndex, LayoutRepeatsAlongEqualColours) {
    // Right colour of column c meets the left colour of column c + 1 (wrapping), and likewise
    // down the rows, so the picture tiles with itself.
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(EdgesOfTile(row * 4 + c).right, EdgesOfTile(row * 4 + (c + 1) % 4).left);
            // Here c counts rows and row serves as the column.
            EXPECT_EQ(EdgesOfTile(c * 4 + row).lower, EdgesOfTile(((c + 1) % 4) * 4 + row).upper);
        }
    }
}

} // namespace
