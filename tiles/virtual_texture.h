// The whole texture that a tile map describes, assembled on the CPU: the ground truth that the
// tile-map techniques are compared with.
#pragma once

#include "level_chain.h"

#include <cstdint>
#include <memory>
#include <vector>

// Cell (x, y) of the map, 128 x 128 cells, holds the texels of tile T(x, y) (byte 0 of map
// texel (x, y)) cut from the tile-set picture: 128 tile widths on a side.
std::unique_ptr<ImageRGBA> AssembleVirtualTexture(const ImageRGBA& tileSet,
                                                  const std::vector<uint8_t>& tileMap);

// The assembled texture with every level down to one texel, reduced as the tile textures are.
LevelChain VirtualTextureChain(const ImageRGBA& tileSet, const std::vector<uint8_t>& tileMap);
