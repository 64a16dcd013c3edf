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

// How many tiles of picture, across and down, the default scale keeps: about 8 x 8, so that the
// sixteen tiles' interiors have places of their own. A sample whose features still do not fit
// at that floor (a 512-texel photograph of grass whose blades are twice as long as a 64-texel
// tile) is kept and warned about; the warning names the --scale that fits them and the tile
// that suits the sample, and following it shows the grid far less (see docs/tilesets.md).
constexpr double kLeastTilesAcross = 8.0;
// The same for a sample with a strong period: its scale is chosen so that a tile holds a whole
// number of periods, and below 8 x 8 tiles that would shrink bricks to a few texels.
constexpr double kLeastTilesAcrossOfAStructure = 8.0;

// The smallest factor the sample may be shrunk by: `tilesAcross` tiles of picture stay along
// its shorter side. 1 when the sample is smaller than that.
double SmallestScale(uint32_t width, uint32_t height, uint32_t tile, double tilesAcross = kLeastTilesAcross);

struct ScaleChoice {
    double factor = 1;       // the sample is used at factor x its size
    bool featuresFit = true; // at that factor the features fit the tile
};

// The default scale: the sample shrunk just enough that its features fit the tile, but never
// below SmallestScale; featuresFit is false when even that is not enough.
ScaleChoice ChooseScale(uint32_t width, uint32_t height, double featureScale, uint32_t tile);

// The size a sample of width x height has at `factor`, at least 1 x 1.
void ScaledSize(uint32_t width, uint32_t height, double factor, uint32_t* scaledWidth, uint32_t* scaledHeight);
