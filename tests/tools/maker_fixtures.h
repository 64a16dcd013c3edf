// Pictures the maker's tests make their samples from.
#pragma once

#include "tileset_layout.h"
#include "tileset_maker.h"

#include <cstdint>

// Smooth noise: random values on a coarse lattice, interpolated; features of about `scale`.
RgbPicture SmoothNoise(uint32_t side, uint32_t scale, uint64_t seed);

// A tile-set picture as the maker's tiles.
TileSetPicture AsTiles(const RgbPicture& set);
