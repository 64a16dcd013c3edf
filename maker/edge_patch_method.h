// The first method of making a tile set: one sample patch per edge colour and direction.
#pragma once

#include "make_progress.h"
#include "tileset_layout.h"
#include "tileset_maker.h"
#include "work_crew.h"

#include <cstdint>
#include <vector>

struct EdgePatchSettings {
    int candidates = 40; // sample positions tried for each patch in each round
    int rounds = 2;
    uint32_t nudge = 8; // then each patch is moved to the best place this near
};

// Each tile takes its left, right, upper and lower parts from the patch of that edge's colour,
// so two tiles that share an edge colour continue the same patch across that edge; inside the
// tile the parts meet along minimum-error cuts, searched for every patch position tried. The
// sample must be at least 2 x tile texels in each direction. Deterministic for a seed. Returns
// false when cancelled; *owners gets, per tile, which side's part gave each texel (row-major).
bool MakeEdgePatchTileSet(const RgbPicture& sample, uint32_t tile, uint64_t seed, const EdgePatchSettings& settings,
                          WorkCrew& crew, ProgressTracker& progress, TileSetPicture* out,
                          std::vector<std::vector<uint8_t>>* owners);
