// Tile map generation.
#include "tile_map.h"

#include "edge_index.h"

namespace {

// Colours the edges of a grid of cells at random, then picks each cell's tile from its four edges.
// Neighbouring cells read the same stored edge, so their tiles match along it. Both generators run
// the same code and differ only in whose state they advance.
uint32_t g_RandomState = 1;

constexpr int kGridSide = kTileMapSide + 1;

int NextRandom(uint32_t* state) {
    *state = *state * 214013u + 2531011u;
    // Bits 16 to 30 of the new state: from state 1 it becomes 2745024, which gives 41.
    return int((*state >> 16) & 0x7FFF);
}

} // namespace

int TileMapRandom() {
    return NextRandom(&g_RandomState);
}

uint32_t TileMapRandomState() {
    return g_RandomState;
}

void SetTileMapRandomState(uint32_t state) {
    g_RandomState = state;
}

std::vector<uint8_t> GenerateTileMap() {
    return GenerateTileMapFrom(&g_RandomState);
}

std::vector<uint8_t> GenerateTileMapFrom(uint32_t* state) {
    // h: colour of the upper edge of cell (x, y); v: colour of its left edge. Row and column
    // 128 give the lower and right edges of the last map row and column.
    std::vector<uint8_t> h(size_t(kGridSide) * kGridSide), v(size_t(kGridSide) * kGridSide);
    auto at = [](int x, int y) { return size_t(y) * kGridSide + size_t(x); };
    for (int x = 0; x < kGridSide; ++x) {
        for (int y = 0; y < kGridSide; ++y) {
            // The draw order is part of the result: x outermost, h before v. Changing it gives
            // another map for the same state.
            h[at(x, y)] = uint8_t((NextRandom(state) / 113) % 2);
            v[at(x, y)] = uint8_t((NextRandom(state) / 17) % 2);
        }
    }

    std::vector<uint8_t> tiles(size_t(kTileMapSide) * kTileMapSide);
    for (int y = 0; y < kTileMapSide; ++y)
        for (int x = 0; x < kTileMapSide; ++x)
            tiles[size_t(y) * kTileMapSide + size_t(x)] =
                uint8_t(EdgePairIndex(v[at(x, y)], v[at(x + 1, y)]) +
                        4 * EdgePairIndex(h[at(x, y)], h[at(x, y + 1)]));

    std::vector<uint8_t> map(kTileMapBytes, 0);
    auto T = [&](int x, int y) { return tiles[size_t(y) * kTileMapSide + size_t(x)]; };
    for (int y = 0; y < kTileMapSide; ++y) {
        for (int x = 0; x < kTileMapSide; ++x) {
            uint8_t* texel = &map[size_t(y) * kTileMapRowPitch + 4 * size_t(x)];
            texel[0] = T(x, y);
            // Cells in the last column or row keep 0 for all three neighbours, even one that
            // exists: cell (127, 5) does not record (127, 6).
            if (x < kTileMapSide - 1 && y < kTileMapSide - 1) {
                texel[1] = T(x + 1, y);
                texel[2] = T(x, y + 1);
                texel[3] = T(x + 1, y + 1);
            }
        }
    }
    return map;
}
