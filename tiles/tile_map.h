// The random 128 x 128 edge-matched tile map, drawn from the program's own generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kTileMapSide = 128;
constexpr size_t kTileMapBytes = size_t(kTileMapSide) * kTileMapSide * 4;
constexpr uint32_t kTileMapRowPitch = kTileMapSide * 4;
constexpr int kTileMapDrawsPerBuild = 2 * (kTileMapSide + 1) * (kTileMapSide + 1);

// One draw from the process-wide generator (state starts at 1, never reseeded): 0..32767.
// Only tile map generation draws from it, so its sequence runs on from build to build.
int TileMapRandom();
// The generator's state, so that a second device can be given the same map as the first.
uint32_t TileMapRandomState();
void SetTileMapRandomState(uint32_t state);

// Draws a new map: texel (x, y) at byte 512 y + 4 x holds the tile index of cell (x, y) and of
// its right, lower and lower-right neighbours (0 in the last column and row).
std::vector<uint8_t> GenerateTileMap();

// The same map drawn from a generator of the caller's own, whose state (the process-wide one
// starts at 1) it takes and moves on: the demo's sequence stays untouched.
std::vector<uint8_t> GenerateTileMapFrom(uint32_t* state);
