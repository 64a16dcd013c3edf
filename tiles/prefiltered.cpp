// Building the pre-filtered tile map.
#include "prefiltered.h"

#include "tile_map.h"

// Paints each map cell as a 2 x 2 block in its tile's colour, then reduces that picture to the
// coarser levels and lists them all for upload.
PreFilteredMap BuildPreFilteredMap(const std::vector<uint8_t>& tileMap, const TileArray& tiles) {
    uint8_t colour[kTileCount][4];
    for (int t = 0; t < kTileCount; ++t) {
        const uint8_t* texel = tiles.level(t, tiles.levels - 1);
        colour[t][0] = texel[0];
        colour[t][1] = texel[1];
        colour[t][2] = texel[2];
        colour[t][3] = 255;
    }

    auto level0 = std::make_unique<ImageRGBA>(kPreFilteredSide, kPreFilteredSide);
    uint8_t* out = level0->getData();
    for (uint32_t y = 0; y < kPreFilteredSide; ++y) {
        const uint8_t* mapRow = tileMap.data() + size_t(y / 2) * kTileMapRowPitch;
        for (uint32_t x = 0; x < kPreFilteredSide; ++x) {
            // A cell takes four bytes and the first names its tile; the remainder keeps the index
            // inside the colour table.
            const uint8_t t = mapRow[4 * (x / 2)] % kTileCount;
            for (int c = 0; c < 4; ++c)
                out[(size_t(y) * kPreFilteredSide + x) * 4 + c] = colour[t][c];
        }
    }

    PreFilteredMap map;
    map.levels = BuildLevelChain(std::move(level0), kPreFilteredLevels, AlphaRule::SetZero);
    // The entries point into images that map.levels owns, so they hold only while those levels
    // live.
    map.initDataPF = LevelSubresources(map.levels);
    return map;
}
