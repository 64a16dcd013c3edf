// CPU preview of a tile map.
#include "tileset_preview.h"

#include "tile_map.h"

#include <cstring>

// Looks up each cell's tile in one generated map and copies its texels, row by row, into a tightly
// packed RGB buffer.
std::vector<uint8_t> RenderTileMapPreview(const TileSetPicture& tiles, uint32_t cells) {
    const std::vector<uint8_t> map = GenerateTileMap();
    const uint32_t n = tiles.tile, side = cells * n;
    std::vector<uint8_t> out(size_t(side) * side * 3);
    for (uint32_t cy = 0; cy < cells; ++cy) {
        for (uint32_t cx = 0; cx < cells; ++cx) {
            // Map entries are 4 bytes, tile index first; cells must stay within the map.
            const int t = map[size_t(cy) * kTileMapRowPitch + 4 * size_t(cx)];
            // With n = 64, cell (1, 0) starts at byte 192.
            for (uint32_t y = 0; y < n; ++y)
                std::memcpy(&out[((size_t(cy) * n + y) * side + size_t(cx) * n) * 3], tiles.texel(t, 0, y),
                            size_t(n) * 3);
        }
    }
    return out;
}
