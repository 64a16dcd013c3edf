// CPU preview of a tile map.
#include "tileset_preview.h"

#include "edge_index.h"
#include "tile_map.h"
#include "tool_random.h"

#include <cstring>

// Builds tile maps and paints them as RGB pictures. A map holds one tile index per cell, row by
// row, and painting copies each tile's rows to its cell, so the buffer needs cells * tile rows of
// rowBytes each. The maps come either from the demo's generator or from random edge colours drawn
// with a seed.
void PaintTileMapInto(const TileSetPicture& tiles, const std::vector<uint8_t>& map, uint32_t cells, uint8_t* out,
                      size_t rowBytes) {
    const uint32_t n = tiles.tile;
    for (uint32_t cy = 0; cy < cells; ++cy)
        for (uint32_t cx = 0; cx < cells; ++cx) {
            const int t = map[size_t(cy) * cells + cx];
            for (uint32_t y = 0; y < n; ++y)
                std::memcpy(out + (size_t(cy) * n + y) * rowBytes + size_t(cx) * n * 3, tiles.texel(t, 0, y),
                            size_t(n) * 3);
        }
}

std::vector<uint8_t> PaintTileMap(const TileSetPicture& tiles, const std::vector<uint8_t>& map, uint32_t cells) {
    const size_t side = size_t(cells) * tiles.tile;
    std::vector<uint8_t> out(side * side * 3);
    PaintTileMapInto(tiles, map, cells, out.data(), side * 3);
    return out;
}

std::vector<uint8_t> RenderTileMapPreview(const TileSetPicture& tiles, uint32_t cells) {
    uint32_t state = 1; // the demo's generator at its start
    const std::vector<uint8_t> demoMap = GenerateTileMapFrom(&state);
    std::vector<uint8_t> map(size_t(cells) * cells);
    // Takes the top left corner of the demo's map, so `cells` must not exceed its side. The index
    // is the first byte of each four-byte entry.
    for (uint32_t cy = 0; cy < cells; ++cy)
        for (uint32_t cx = 0; cx < cells; ++cx)
            map[size_t(cy) * cells + cx] = demoMap[size_t(cy) * kTileMapRowPitch + 4 * size_t(cx)];
    return PaintTileMap(tiles, map, cells);
}

std::vector<uint8_t> RandomTileMap(uint32_t cells, uint64_t seed) {
    ToolRandom random(seed);
    // One more than the cells, for the right and lower edges of the last ones.
    const uint32_t grid = cells + 1;
    // h: colour of the upper edge of cell (x, y); v: colour of its left edge.
    std::vector<uint8_t> h(size_t(grid) * grid), v(size_t(grid) * grid);
    // The two draws alternate on one generator; another order would change the map of every seed.
    for (size_t i = 0; i < h.size(); ++i) {
        h[i] = uint8_t(random.next() >> 63);
        v[i] = uint8_t(random.next() >> 63);
    }
    std::vector<uint8_t> map(size_t(cells) * cells);
    for (uint32_t y = 0; y < cells; ++y)
        for (uint32_t x = 0; x < cells; ++x) {
            const size_t at = size_t(y) * grid + x;
            // Neighbours read the same edge entry, so their colours always agree. With 16 cells,
            // cell (2, 3) has at = 53, its right edge is v[54] and its lower edge h[70].
            map[size_t(y) * cells + x] =
                uint8_t(EdgePairIndex(v[at], v[at + 1]) + 4 * EdgePairIndex(h[at], h[at + grid]));
        }
    return map;
}
