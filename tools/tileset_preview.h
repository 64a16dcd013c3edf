// Drawing a section of a freshly drawn tile map from a tile set, on the CPU.
#pragma once

#include "tileset_layout.h"

#include <cstdint>
#include <vector>

// Draws one new tile map from the demo's generator and paints its cells (0..cells-1,
// 0..cells-1), each a copy of its tile: an RGB picture of cells x tile texels square.
std::vector<uint8_t> RenderTileMapPreview(const TileSetPicture& tiles, uint32_t cells);
