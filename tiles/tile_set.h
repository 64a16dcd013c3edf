// The CPU half of a tile build: from a tile-set picture to the bytes of the four textures.
#pragma once

#include "level_chain.h"
#include "prefiltered.h"
#include "tile_array.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Square, with a side of 4 x 2^k texels (k >= 0): the sizes whose reductions stay inside
// each tile's cell of the picture.
bool IsSupportedTileSetSize(uint32_t width, uint32_t height);

// Loads a tile set as 8-bit RGB and converts it to RGBA (alpha 0). Ends the process with a
// message, exit code -1, when the file does not load or its size is not supported.
std::unique_ptr<ImageRGBA> LoadTileSetRGBA(const char* fileName);
// The same, but null with the message where LoadTileSetRGBA would end the process.
std::unique_ptr<ImageRGBA> TryLoadTileSetRGBA(const char* fileName, std::string* message);

struct TileSetMeasure {
    uint32_t tileWidth;
    uint32_t tileHeight;
    int levels;
};
TileSetMeasure MeasureTileSet(const ImageRGBA& tileSet);

// Everything the four textures hold, as one build computes it. Pointers in the subresource
// entries point into the build's own images and buffers.
struct TileSetBuild {
    TileSetMeasure measure{};
    LevelChain packed; // "Packed": the picture and its reduced levels
    std::vector<SubresourceData> texMipData;
    TileArray array;              // "Array2d"
    std::vector<uint8_t> tileMap; // "TileMap", 128 x 128 x 4 bytes
    PreFilteredMap preFiltered;   // "PreFiltered"
};

// Runs the CPU steps in the order a build takes them; draws one new tile map.
TileSetBuild BuildTileSetCpu(std::unique_ptr<ImageRGBA> tileSet);
