// The scale a sample is made at: its features fitted to the tile, and the area-averaged resize.
#pragma once

#include "tileset_maker.h"

#include <cstdint>

// A picture resized to width x height by area averaging: every texel of the result is the mean
// of the source area it covers, partly covered texels weighed by their share. Meant for
// shrinking (no detail is invented when enlarging, texels are only spread).
RgbPicture AreaAveraged(const RgbPicture& picture, uint32_t width, uint32_t height);

// The largest feature scale (FeatureScale, in texels) that fits a tile of `tile` texels: the
// cuts need room to pass round a feature inside the bands along the edges.
double FittingFeatureScale(uint32_t tile);

// The smallest factor the sample may be shrunk by: about 8 x 8 tiles of picture stay, so that
// the sixteen tiles can take pieces of their own. 1 when the sample is smaller than that. A
// sample whose features still do not fit at that floor (a 512-texel photograph of grass whose
// blades are twice as long as a 64-texel tile) is kept and warned about; the warning names the
// tile that suits the sample (see docs/tilesets.md).
double SmallestScale(uint32_t width, uint32_t height, uint32_t tile);

struct ScaleChoice {
    double factor = 1;       // the sample is used at factor x its size
    bool featuresFit = true; // at that factor the features fit the tile
};

// The default scale: the sample shrunk just enough that its features fit the tile, but never
// below SmallestScale; featuresFit is false when even that is not enough.
ScaleChoice ChooseScale(uint32_t width, uint32_t height, double featureScale, uint32_t tile);

// The size a sample of width x height has at `factor`, at least 1 x 1.
void ScaledSize(uint32_t width, uint32_t height, double factor, uint32_t* scaledWidth, uint32_t* scaledHeight);
