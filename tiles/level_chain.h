// Box-filtered level chains of RGBA images, and the subresource entries that describe them.
#pragma once

#include "image.h"

#include <cstdint>
#include <memory>
#include <vector>

// A level's first byte, its row pitch and a slice pitch of 0: the shape in which level data
// is handed to the texture upload.
struct SubresourceData {
    const void* pSysMem;
    uint32_t SysMemPitch;
    uint32_t SysMemSlicePitch;
};

enum class AlphaRule { Keep, SetZero };

// Level 0 first; the chain owns every level, level 0 included.
using LevelChain = std::vector<std::unique_ptr<ImageRGBA>>;

// Bit length of a tile width: the smallest c >= 1 with 2^c > tileWidth (7 for 64).
int LevelCount(uint32_t tileWidth);

// Level i is max(1, W0 >> i) x max(1, H0 >> i); each texel is floor of the mean of its 2 x 2
// block in level i - 1, per channel. Under AlphaRule::SetZero alpha is then set to 0.
LevelChain BuildLevelChain(std::unique_ptr<ImageRGBA> level0, int count, AlphaRule alphaRule);

// One entry per level, level 0 first, pitch = level width x 4.
std::vector<SubresourceData> LevelSubresources(const LevelChain& chain);
