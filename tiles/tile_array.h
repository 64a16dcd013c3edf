// The per-tile texture array: each of the sixteen tiles as a slice with its own levels.
#pragma once

#include "level_chain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kTileCount = 16;

struct TileArray {
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    int levels = 0;
    // 16 x levels buffers in one block, slice-major: entry t * levels + l is slice t, level l.
    std::vector<uint8_t> storage;
    std::vector<size_t> offsets;
    std::vector<SubresourceData> texArrayData;

    uint32_t levelWidth(int l) const { return tileWidth >> l; }
    uint32_t levelHeight(int l) const { return tileHeight >> l; }
    const uint8_t* level(int t, int l) const { return storage.data() + offsets[size_t(t) * levels + l]; }

    TileArray() = default;
    TileArray(TileArray&&) = default;
    TileArray& operator=(TileArray&&) = default;
    // texArrayData points into storage, so a copy would point into the wrong buffer.
    TileArray(const TileArray&) = delete;
    TileArray& operator=(const TileArray&) = delete;
};

// Cuts the sixteen tiles out of every level of the packed chain. RGB comes from the chain;
// alpha is 0 in levels one texel wide or high and 255 elsewhere.
TileArray CutTileArray(const LevelChain& packed, uint32_t tileWidth, uint32_t tileHeight, int levels);
