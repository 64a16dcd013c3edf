// The pre-filtered tile map: the whole map painted in per-tile colours, with its own levels.
#pragma once

#include "level_chain.h"
#include "tile_array.h"

#include <cstdint>
#include <vector>

constexpr uint32_t kPreFilteredSide = 256;
constexpr int kPreFilteredLevels = 9;

struct PreFilteredMap {
    LevelChain levels;                       // 256, 128, ..., 1 texels square
    std::vector<SubresourceData> initDataPF; // level 0 first
};

// Two level-0 texels per map cell in each direction, each the colour of the cell's tile (the
// first texel of its slice's last level) with alpha 255; coarser levels have alpha 0.
PreFilteredMap BuildPreFilteredMap(const std::vector<uint8_t>& tileMap, const TileArray& tiles);
