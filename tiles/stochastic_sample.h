// The CPU half of by-example stochastic texturing: the sample with each channel made Gaussian
// through its own histogram, that picture's level chain, and the tables that map a Gaussian
// value at each level back to a colour.
#pragma once

#include "image.h"
#include "level_chain.h"

#include <cstdint>
#include <vector>

// The Gaussian every channel is mapped to, in the 0..1 range of a unorm texel. Five spreads
// fit on each side of the mean, so even the one darkest texel of a 1024 x 1024 sample keeps a
// code of its own instead of being clipped together with its neighbours.
constexpr double kGaussianMean = 0.5;
constexpr double kGaussianSpread = 0.1;
// Entries of each row of the inverse table; row l serves level l of the Gaussian picture.
constexpr uint32_t kInverseTableSize = 4096;
// A stored code c reads as c / 65535 but stands for entry c / kCodesPerEntry: the shader scales
// a Gaussian value by kInverseTableScale before it looks up the nearest entry.
constexpr uint32_t kCodesPerEntry = 65536 / kInverseTableSize;
constexpr double kInverseTableScale = 65535.0 / 65536.0;

// The Gaussian picture is stored with 16 bits per channel: at 8 bits two neighbouring values of
// a wide histogram share a code and the tails are clipped, so the round trip loses levels.
struct GaussianLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> texels; // R, G, B, A per texel, rows top to bottom; alpha is the mean
};

struct StochasticSample {
    // Level 0 is the sample's size; every level down to 1 x 1 follows, each the rounded mean of
    // its 2 x 2 block in the level before.
    std::vector<GaussianLevel> levels;
    // Per level and channel, the variance of the level's Gaussian values: what filtering left of
    // the spread squared.
    std::vector<double> variance; // levels x 3
    // kInverseTableSize x levels texels of R, G, B, A bytes: entry i of row l is the colour that
    // the Gaussian value (i + 0.5) / kInverseTableSize stands for at level l, one channel each.
    std::vector<uint8_t> inverseTable;
};

// Per channel, the Gaussian value each of the 256 byte values maps to: 0.5 + spread x the mean
// of the standard normal over the stretch of ranks the value's texels take in the sample (for
// a value of a single texel, about the normal quantile of its rank), moved to the centre of an
// inverse-table entry of its own. Values the sample does not hold have no code.
struct HistogramTransform {
    uint64_t count[3][256]; // the histogram
    double forward[3][256];
    uint16_t code[3][256]; // the stored 16-bit code of each value the sample holds
};
HistogramTransform MeasureHistogramTransform(const ImageRGBA& sample);

// Builds everything from the sample's RGB; its alpha is ignored.
StochasticSample BuildStochasticSample(const ImageRGBA& sample);

// The colour a Gaussian value stands for at level 0, channel c: the nearest entry of the inverse
// table's first row, as the shader reads it.
double InverseLookup(const StochasticSample& sample, int channel, double gaussian);

// The inverse table as the shader reads it: kInverseTableSize x 2 levels texels of R, G, B, A
// bytes, each channel's colour at a level beside its colour at the next (the last level beside
// itself), so that one texel fetch per channel gives both levels that a trilinear lookup blends:
// entry i of row 2 l holds red at levels l and l + 1, then green at both; row 2 l + 1 blue at
// both, twice.
std::vector<uint8_t> InverseTablePairs(const StochasticSample& sample);

// One entry per level, level 0 first, pitch = level width x 8 bytes.
std::vector<SubresourceData> GaussianSubresources(const StochasticSample& sample);

// The standard normal quantile, distribution and density, to double precision.
double NormalQuantile(double p);
double NormalCdf(double z);
double NormalDensity(double z);
