// Drawing a section of a tile map from a tile set, on the CPU.
#pragma once

#include "tileset_layout.h"

#include <cstdint>
#include <vector>

// Paints cells (0..cells-1, 0..cells-1) of the first tile map the demo draws after its start,
// each a copy of its tile: an RGB picture of cells x tile texels square. Drawn from a generator
// of its own, so the demo's sequence is untouched and any thread may call it.
std::vector<uint8_t> RenderTileMapPreview(const TileSetPicture& tiles, uint32_t cells);

// A cells x cells map of tile indices (row-major) whose neighbours agree on their shared
// edge colours, every edge colour drawn at random from `seed`: the same distribution as the
// demo's maps, but its own generator, so any thread may call it and a seed names one map.
std::vector<uint8_t> RandomTileMap(uint32_t cells, uint64_t seed);

// Paints the cells of `map` (cells x cells tile indices) from the tile set.
std::vector<uint8_t> PaintTileMap(const TileSetPicture& tiles, const std::vector<uint8_t>& map, uint32_t cells);
// The same into a larger picture: row y of the map goes to out + y * rowBytes.
void PaintTileMapInto(const TileSetPicture& tiles, const std::vector<uint8_t>& map, uint32_t cells, uint8_t* out,
                      size_t rowBytes);
