// The sheet a user looks at before using a made set: the sample beside a tile map at 1:1.
#pragma once

#include "tileset_layout.h"
#include "tileset_maker.h"

// The sample (as the maker used it; none when it is empty) on the left, a mid-grey gap, and on
// the right kMeasureCells x kMeasureCells cells of the first map the set is measured on
// (kMeasureMapSeeds[0]), one texel to a texel, both top-aligned on mid grey.
RgbPicture TileSetSheet(const RgbPicture& sample, const TileSetPicture& tiles);
