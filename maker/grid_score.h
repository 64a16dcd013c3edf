// The grid score and the autocorrelation it is made of.
#pragma once

#include "tileset_layout.h"
#include "tileset_maker.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// A width x height luminance picture handed out a row at a time: fill(y, row) writes row y.
struct LuminanceRows {
    uint32_t width = 0, height = 0;
    std::function<void(uint32_t y, float* row)> fill;
    // Once it is set, the measures that read these rows stop early; their figures are then
    // meaningless and for the caller to drop. May stay null.
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
};

// 0.299 R + 0.587 G + 0.114 B of every texel, row-major.
std::vector<float> LuminanceOf(const RgbPicture& picture);
LuminanceRows RowsOf(const std::vector<float>& luminance, uint32_t width, uint32_t height);

// The Pearson correlation of the picture with itself shifted by d texels along x (or y), over
// the overlap; 0 where it is undefined (no overlap, or a flat side).
double ShiftCorrelation(const LuminanceRows& rows, bool alongX, uint32_t d);

// rho(n) - (rho(3n/4) + rho(5n/4)) / 2, the larger over the two axes long enough for it.
double GridScoreOfRows(const LuminanceRows& rows, uint32_t n);

// The picture that paints a cells x cells tile map (row-major tile indices) from the tile set,
// handed out a row at a time, never whole in memory. `luminance` holds each tile's luminance,
// tile by tile (TileLuminance); it and `map` must outlive the rows.
std::vector<float> TileLuminance(const TileSetPicture& tiles);
LuminanceRows TileMapRows(const std::vector<float>& luminance, uint32_t tile, const std::vector<uint8_t>& map,
                          uint32_t cells);

// GridScore of the picture that paints a cells x cells RandomTileMap(cells, mapSeed) from the
// tile set, computed row by row without that picture in memory.
double TileMapGridScore(const TileSetPicture& tiles, uint32_t cells, uint64_t mapSeed);
