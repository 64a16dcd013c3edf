// The whole texture that a tile map describes, assembled on the CPU.
#include "virtual_texture.h"

#include "tile_map.h"

#include <cstring>

// Lays the tiles out as the map orders them, copying each one row by row into its cell of one
// large picture. The chain function assembles that picture and hands it on to be reduced level by
// level.
std::unique_ptr<ImageRGBA> AssembleVirtualTexture(const ImageRGBA& tileSet,
                                                  const std::vector<uint8_t>& tileMap) {
    const uint32_t tileW = tileSet.getWidth() / 4;
    const uint32_t tileH = tileSet.getHeight() / 4;
    auto whole = std::make_unique<ImageRGBA>(tileW * kTileMapSide, tileH * kTileMapSide);
    // getData is not const, though reading through it changes nothing.
    const uint8_t* source = const_cast<ImageRGBA&>(tileSet).getData();
    uint8_t* target = whole->getData();
    const size_t sourcePitch = size_t(tileSet.getWidth()) * 4;
    const size_t targetPitch = size_t(whole->getWidth()) * 4;
    const size_t rowBytes = size_t(tileW) * 4;
    for (uint32_t y = 0; y < uint32_t(kTileMapSide); ++y) {
        for (uint32_t x = 0; x < uint32_t(kTileMapSide); ++x) {
            const uint32_t t = tileMap[size_t(y) * kTileMapRowPitch + size_t(x) * 4];
            // Tiles are numbered row by row in the 4 x 4 picture: tile 6 lies in row 1, column 2.
            // A number above 15 would point past the last tile row.
            const uint8_t* tile = source + size_t(t / 4) * tileH * sourcePitch + size_t(t % 4) * rowBytes;
            uint8_t* cell = target + size_t(y) * tileH * targetPitch + size_t(x) * rowBytes;
            for (uint32_t r = 0; r < tileH; ++r)
                std::memcpy(cell + r * targetPitch, tile + r * sourcePitch, rowBytes);
        }
    }
    return whole;
}

LevelChain VirtualTextureChain(const ImageRGBA& tileSet, const std::vector<uint8_t>& tileMap) {
    std::unique_ptr<ImageRGBA> whole = AssembleVirtualTexture(tileSet, tileMap);
    // Taken before the call below, which moves whole away.
    const int levels = LevelCount(whole->getWidth());
    return BuildLevelChain(std::move(whole), levels, AlphaRule::Keep);
}
