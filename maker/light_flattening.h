// Taking the large-scale light and shade out of a photographed sample.
#pragma once

#include "tileset_maker.h"

// Divides every texel by the local mean brightness (a wide blur of the luminance, several tiles
// across) and multiplies by the sample's mean, so that bright and dark patches larger than a
// tile are evened out while the texture within a tile keeps its contrast.
RgbPicture FlattenLight(const RgbPicture& sample, uint32_t tile);
