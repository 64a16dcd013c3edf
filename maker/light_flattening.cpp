// Light flattening.
#include "light_flattening.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A box blur of radius r along rows (or columns), averaging over the part inside the picture.
void BoxBlur(std::vector<double>* values, uint32_t w, uint32_t h, uint32_t r, bool rows) {
    // One routine serves both directions: count lines of length values each, which `at` maps to
    // rows or columns.
    const uint32_t length = rows ? w : h, count = rows ? h : w;
    std::vector<double> line(length), prefix(length + 1);
    for (uint32_t l = 0; l < count; ++l) {
        auto at = [&](uint32_t i) -> double& {
            return rows ? (*values)[size_t(l) * w + i] : (*values)[size_t(i) * w + l];
        };
        // prefix[i] is the sum of the first i values, so any window's sum is one subtraction and
        // the cost does not grow with r.
        prefix[0] = 0;
        for (uint32_t i = 0; i < length; ++i)
            prefix[i + 1] = prefix[i] + at(i);
        for (uint32_t i = 0; i < length; ++i) {
            // The window [lo, hi) is cut at the ends and divided by what is left. With r = 2 and
            // length 10, i = 0 averages 3 values and i = 5 averages 5.
            const uint32_t lo = i >= r ? i - r : 0, hi = std::min(length, i + r + 1);
            line[i] = (prefix[hi] - prefix[lo]) / double(hi - lo);
        }
        for (uint32_t i = 0; i < length; ++i)
            at(i) = line[i];
    }
}

} // namespace

RgbPicture FlattenLight(const RgbPicture& sample, uint32_t tile) {
    const uint32_t w = sample.width, h = sample.height;
    std::vector<double> light(size_t(w) * h);
    double mean = 0;
    for (size_t i = 0; i < light.size(); ++i) {
        const uint8_t* p = sample.rgb.data() + 3 * i;
        light[i] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        mean += light[i];
    }
    mean /= double(light.size());
    // Three box passes each way come close to a Gaussian of about 2 tiles' spread.
    const uint32_t radius = std::max(2u, std::min(std::max(w, h) / 4, 2 * tile));
    for (int pass = 0; pass < 3; ++pass) {
        BoxBlur(&light, w, h, radius, true);
        BoxBlur(&light, w, h, radius, false);
    }
    RgbPicture out = sample;
    for (size_t i = 0; i < light.size(); ++i) {
        // The floor of 4 bounds the gain in near-black areas: with mean 120 it is at most 30. One
        // gain for all three channels keeps the hue until a channel clamps: at light 60 the gain
        // is 2, so 100 becomes 200 and 150 stops at 255.
        const double gain = mean / std::max(light[i], 4.0);
        for (int c = 0; c < 3; ++c)
            out.rgb[3 * i + size_t(c)] = uint8_t(std::lround(std::clamp(sample.rgb[3 * i + size_t(c)] * gain, 0.0, 255.0)));
    }
    return out;
}
