// Choosing the sample's scale and resizing it by area averaging.
#include "sample_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Picks the factor a sample is shrunk by and resizes pictures by area averaging. ChooseScale
// weighs the factor that fits the features to the tile against the floor from SmallestScale, and
// ScaledSize turns a factor into whole texel dimensions. AreaAveraged resamples in two passes,
// across and then down, each driven by the weight lists that Shares builds.
struct Share {
    uint32_t source;
    float weight;
};

// For each of `to` texels along an axis, the source texels (of `from`) it covers and their shares.
std::vector<std::vector<Share>> Shares(uint32_t from, uint32_t to) {
    std::vector<std::vector<Share>> shares(to);
    // Each result texel covers `step` source texels: from 5 to 2 the step is 2.5, so texel 0 takes
    // sources 0 and 1 at 0.4 each and source 2 at 0.2.
    const double step = double(from) / double(to);
    for (uint32_t i = 0; i < to; ++i) {
        const double begin = i * step, end = (i + 1) * step;
        for (uint32_t s = uint32_t(begin); s < from && double(s) < end; ++s) {
            const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
            // Rounding can push `end` a hair past a texel boundary; such slivers get no entry.
            if (covered > 1e-9)
                shares[i].push_back({s, float(covered / step)});
        }
    }
    return shares;
}

} // namespace

RgbPicture AreaAveraged(const RgbPicture& picture, uint32_t width, uint32_t height) {
    RgbPicture out;
    out.width = width;
    out.height = height;
    out.rgb.assign(size_t(width) * height * 3, 0);
    // Shares divides by the target size, so empty sizes leave here, with the texels still zero.
    if (width == 0 || height == 0 || picture.width == 0 || picture.height == 0)
        return out;
    const std::vector<std::vector<Share>> across = Shares(picture.width, width), down = Shares(picture.height, height);
    // Rows first, into floats, then columns.
    std::vector<float> rows(size_t(width) * picture.height * 3, 0.0f);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float* to = &rows[(size_t(y) * width + x) * 3];
            for (const Share& s : across[x])
                for (int c = 0; c < 3; ++c)
                    to[c] += s.weight * float(picture.texel(s.source, y)[c]);
        }
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float sum[3] = {};
            for (const Share& s : down[y])
                for (int c = 0; c < 3; ++c)
                    sum[c] += s.weight * rows[(size_t(s.source) * width + x) * 3 + size_t(c)];
            // Rounded only once, after both passes; the clamp keeps the sum within a byte.
            for (int c = 0; c < 3; ++c)
                out.texel(x, y)[c] = uint8_t(std::lround(std::clamp(sum[c], 0.0f, 255.0f)));
        }
    return out;
}

double FittingFeatureScale(uint32_t tile) { return double(tile) / 8.0; }

double SmallestScale(uint32_t width, uint32_t height, uint32_t tile) {
    const double shorter = double(std::min(width, height));
    return shorter <= 0 ? 1.0 : std::min(1.0, 8.0 * double(tile) / shorter);
}

ScaleChoice ChooseScale(uint32_t width, uint32_t height, double featureScale, uint32_t tile) {
    ScaleChoice choice;
    // For tile 64, features of 20 texels want 8 / 20 = 0.4, but a 1024-texel sample has the floor
    // 512 / 1024 = 0.5, which wins; features are then 10 texels, over 8.4, so featuresFit is
    // false.
    const double wanted = featureScale > 0 ? std::min(1.0, FittingFeatureScale(tile) / featureScale) : 1.0;
    const double smallest = SmallestScale(width, height, tile);
    choice.factor = std::max(wanted, smallest);
    // A hair of slack: a factor within 2 % of 1 is not worth a resample.
    if (choice.factor > 0.98)
        choice.factor = 1.0;
    // The 5 % of slack also covers a factor just above 0.98 that was raised to 1.
    choice.featuresFit = featureScale * choice.factor <= FittingFeatureScale(tile) * 1.05;
    return choice;
}

void ScaledSize(uint32_t width, uint32_t height, double factor, uint32_t* scaledWidth, uint32_t* scaledHeight) {
    *scaledWidth = std::max(1u, uint32_t(std::lround(double(width) * factor)));
    *scaledHeight = std::max(1u, uint32_t(std::lround(double(height) * factor)));
}
