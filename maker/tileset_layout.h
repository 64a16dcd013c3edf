// Geometry of a tile-set picture: where each tile lies, its edge colours and which edge owns a texel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TileSide { Left, Right, Upper, Lower };

const char* TileSideName(TileSide side);

// The colour (0 or 1) that the layout gives side `side` of tile t.
int TileSideColour(int t, TileSide side);

// The edge nearest to texel (x, y) of an n x n tile. Ties go to the left or right edge, so a
// vertical edge owns its whole column, corner texels included, and a horizontal edge all of
// its row but the two corner texels.
TileSide NearestTileSide(uint32_t n, uint32_t x, uint32_t y);

// An 8-bit RGB tile-set picture of 4 x 4 tiles, each tile x tile texels.
struct TileSetPicture {
    uint32_t tile = 0;
    std::vector<uint8_t> rgb;

    TileSetPicture() = default;
    explicit TileSetPicture(uint32_t tileSide) : tile(tileSide), rgb(size_t(side()) * side() * 3, 0) {}
    uint32_t side() const { return 4 * tile; }
    uint8_t* texel(int t, uint32_t x, uint32_t y) {
        return rgb.data() + ((size_t(t / 4) * tile + y) * side() + size_t(t % 4) * tile + x) * 3;
    }
    const uint8_t* texel(int t, uint32_t x, uint32_t y) const {
        return rgb.data() + ((size_t(t / 4) * tile + y) * side() + size_t(t % 4) * tile + x) * 3;
    }
};
