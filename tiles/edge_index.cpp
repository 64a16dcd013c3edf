// Edge-colour tile indexing.
#include "edge_index.h"

// Pairs whose larger colour is m fill indices m^2 to (m + 1)^2 - 1: for m = 2, (0,2), (2,1),
// (1,2), (2,2), (2,0) take 4 to 8. EdgesOfTile inverts this for colours 0 and 1.
int32_t EdgePairIndex(int32_t a, int32_t b) {
    if (a == 0 && b == 0)
        return 0;
    if (0 < b && b < a)
        return a * a + 2 * b - 1;
    if (0 <= a && a < b)
        return b * b + 2 * a;
    if (a == b && a > 0)
        return (a + 1) * (a + 1) - 2;
    if (b == 0 && a > 0)
        return (a + 1) * (a + 1) - 1;
    return -1;
}

TileEdges EdgesOfTile(int t) {
    // Column (or row) 0..3 names the colour pair (0,0), (0,1), (1,1), (1,0).
    static const int kFirst[4] = {0, 0, 1, 1};
    static const int kSecond[4] = {0, 1, 1, 0};
    // Tile 6 is column 2, row 1: left 1, right 1, upper 0, lower 1.
    const int column = t % 4, row = t / 4;
    return {kFirst[column], kSecond[column], kFirst[row], kSecond[row]};
}
