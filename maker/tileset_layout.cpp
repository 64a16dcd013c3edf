// Tile-set picture geometry.
#include "tileset_layout.h"

#include "edge_index.h"

// Names a tile's sides, looks up a side's colour through EdgesOfTile, and picks the side nearest a
// texel by comparing distances, all without shared state.
const char* TileSideName(TileSide side) {
    switch (side) {
    case TileSide::Left:
        return "left";
    case TileSide::Right:
        return "right";
    case TileSide::Upper:
        return "upper";
    case TileSide::Lower:
        return "lower";
    }
    return "?";
}

int TileSideColour(int t, TileSide side) {
    const TileEdges edges = EdgesOfTile(t);
    switch (side) {
    case TileSide::Left:
        return edges.left;
    case TileSide::Right:
        return edges.right;
    case TileSide::Upper:
        return edges.upper;
    case TileSide::Lower:
        return edges.lower;
    }
    return 0;
}

TileSide NearestTileSide(uint32_t n, uint32_t x, uint32_t y) {
    // Needs x and y below n: the subtraction is unsigned and would wrap to a huge distance.
    const uint32_t toLeft = x, toRight = n - 1 - x, toUpper = y, toLower = n - 1 - y;
    const uint32_t vertical = toLeft < toRight ? toLeft : toRight;
    const uint32_t horizontal = toUpper < toLower ? toUpper : toLower;
    // With n = 8, texel (1, 6) is 1 from both left and lower; the tie goes to Left.
    if (vertical <= horizontal)
        return toLeft < toRight ? TileSide::Left : TileSide::Right;
    return toUpper < toLower ? TileSide::Upper : TileSide::Lower;
}
