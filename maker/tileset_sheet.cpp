// The sheet: sample and tile map side by side.
#include "tileset_sheet.h"

#include "tileset_figures.h"
#include "tileset_preview.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kGap = 16;
constexpr uint8_t kBackground = 128;

} // namespace

RgbPicture TileSetSheet(const RgbPicture& sample, const TileSetPicture& tiles) {
    const uint32_t side = kMeasureCells * tiles.tile;
    // The gap exists only beside a sample: a width of 256 puts the map at 272, an empty sample at
    // 0.
    const uint32_t left = sample.width > 0 ? sample.width + kGap : 0;
    RgbPicture sheet;
    sheet.width = left + side;
    sheet.height = std::max(side, sample.height);
    // The grey laid here stays visible in the gap and below the shorter of the two pictures.
    sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, kBackground);
    for (uint32_t y = 0; y < sample.height; ++y)
        std::memcpy(sheet.texel(0, y), sample.texel(0, y), size_t(sample.width) * 3);
    // The stride is the whole sheet's row, so each map row lands right of the sample.
    PaintTileMapInto(tiles, RandomTileMap(kMeasureCells, kMeasureMapSeeds[0]), kMeasureCells, sheet.texel(left, 0),
                     size_t(sheet.width) * 3);
    return sheet;
}
