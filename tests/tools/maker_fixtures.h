// Pictures the maker's tests make their samples from.
#pragma once

#include "quilt_method.h"
#include "tileset_layout.h"
#include "tileset_maker.h"

#include <cstdint>

// Smooth noise: random values on a coarse lattice, interpolated; features of about `scale`.
RgbPicture SmoothNoise(uint32_t side, uint32_t scale, uint64_t seed);

// A tile-set picture as the maker's tiles.
TileSetPicture AsTiles(const RgbPicture& set);

// The quilting step alone, on two threads and without progress reports: MakeQuiltTileSet with
// the sample's structure left aside.
QuiltOutcome QuiltSet(const RgbPicture& sample, uint32_t tile, uint64_t seed, TileSetPicture* tiles,
                   std::vector<std::vector<uint8_t>>* owners, const QuiltFinish& finish = {},
                   const QuiltFinish& fallback = {}, bool* tookFallback = nullptr);

