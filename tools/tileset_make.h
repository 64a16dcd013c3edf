// Making a tile set from a sample texture: one sample patch per edge colour and direction.
#pragma once

#include "png_input.h"
#include "tileset_layout.h"

#include <cstdint>
#include <string>

struct MakeOptions {
    uint32_t tile = 64; // texels per tile side: a power of two from 4 on
    uint64_t seed = 1;
    int candidates = 40; // sample positions tried for each patch in each round
    int rounds = 2;
    uint32_t nudge = 8; // then each patch is moved to the best place this near
};

// The sample must be at least 2 x tile texels in each direction. Each tile takes its left,
// right, upper and lower parts from the patch of that edge's colour, so two tiles that share an
// edge colour continue the same patch across that edge; inside the tile the parts meet along
// minimum-error cuts, searched for every patch position tried. Deterministic for a seed.
bool MakeTileSet(const PngPicture& sample, const MakeOptions& options, TileSetPicture* out,
                 std::string* error);
