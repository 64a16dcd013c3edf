// The Gaussianized sample, its level chain and the per-level inverse tables.
#include "stochastic_sample.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint16_t kCodeMax = 65535;
// Box passes that stand for one Gaussian blur: three come within a few per cent of its shape.
constexpr int kBoxPasses = 3;

uint16_t Code(double gaussian) {
    return uint16_t(std::lround(std::clamp(gaussian, 0.0, 1.0) * kCodeMax));
}

// The sample's values in order, each with the Gaussian value where its stretch ends.
struct Knots {
    std::vector<double> gaussian;
    std::vector<double> value;
};

// The value whose stretch holds g: the first whose upper end lies above it.
double Step(const Knots& steps, double g) {
    const size_t k = size_t(std::upper_bound(steps.gaussian.begin(), steps.gaussian.end(), g) -
                            steps.gaussian.begin());
    return steps.value[std::min(k, steps.value.size() - 1)];
}

// The row blurred by a Gaussian of the given spread in entries, beyond its ends extended by
// its first and last value: kBoxPasses running means whose widths (odd, two neighbouring ones)
// add up to the Gaussian's variance.
std::vector<double> GaussianBlur(const std::vector<double>& row, double spread) {
    const double ideal = std::sqrt(12.0 * spread * spread / kBoxPasses + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // How many passes take the wider box, so that the variances add up.
    const double variance = spread * spread;
    const int wide = std::clamp(int(std::lround((12.0 * variance - kBoxPasses * (lower * lower - 1.0)) /
                                                (upper * upper - lower * lower))),
                                0, kBoxPasses);
    const int n = int(row.size());
    const int pad = kBoxPasses * (upper / 2) + 1;
    std::vector<double> padded(size_t(n + 2 * pad)), sums(padded.size() + 1);
    for (int i = 0; i < n + 2 * pad; ++i)
        padded[size_t(i)] = row[size_t(std::clamp(i - pad, 0, n - 1))];
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        const int half = (pass < wide ? upper : lower) / 2;
        sums[0] = 0;
        for (size_t i = 0; i < padded.size(); ++i)
            sums[i + 1] = sums[i] + padded[i];
        for (int i = 0; i < int(padded.size()); ++i) {
            const int from = std::max(0, i - half), to = std::min(int(padded.size()), i + half + 1);
            padded[size_t(i)] = (sums[size_t(to)] - sums[size_t(from)]) / (to - from);
        }
    }
    return std::vector<double>(padded.begin() + pad, padded.begin() + pad + n);
}

GaussianLevel Reduce(const GaussianLevel& fine) {
    GaussianLevel coarse;
    coarse.width = std::max<uint32_t>(1, fine.width / 2);
    coarse.height = std::max<uint32_t>(1, fine.height / 2);
    coarse.texels.resize(size_t(coarse.width) * coarse.height * 4);
    for (uint32_t y = 0; y < coarse.height; ++y) {
        const uint32_t y0 = std::min(2 * y, fine.height - 1), y1 = std::min(2 * y + 1, fine.height - 1);
        for (uint32_t x = 0; x < coarse.width; ++x) {
            const uint32_t x0 = std::min(2 * x, fine.width - 1), x1 = std::min(2 * x + 1, fine.width - 1);
            for (int c = 0; c < 4; ++c) {
                const auto at = [&](uint32_t xx, uint32_t yy) {
                    return uint32_t(fine.texels[(size_t(yy) * fine.width + xx) * 4 + c]);
                };
                const uint32_t sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                coarse.texels[(size_t(y) * coarse.width + x) * 4 + c] = uint16_t((sum + 2) / 4);
            }
        }
    }
    return coarse;
}

double ChannelVariance(const GaussianLevel& level, int c) {
    const size_t n = size_t(level.width) * level.height;
    double sum = 0, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const double g = level.texels[4 * i + c] / double(kCodeMax);
        sum += g;
        squares += g * g;
    }
    const double mean = sum / double(n);
    return std::max(0.0, squares / double(n) - mean * mean);
}

} // namespace

double NormalDensity(double z) {
    return std::isinf(z) ? 0.0 : std::exp(-z * z / 2) / std::sqrt(2 * M_PI);
}

double NormalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// Acklam's rational approximation, then one Halley step against the exact distribution.
double NormalQuantile(double p) {
    if (p <= 0)
        return -HUGE_VAL;
    if (p >= 1)
        return HUGE_VAL;
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    const double e = NormalCdf(x) - p;
    const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

HistogramTransform MeasureHistogramTransform(const ImageRGBA& sample) {
    const size_t n = size_t(sample.getWidth()) * sample.getHeight();
    const uint8_t* texels = const_cast<ImageRGBA&>(sample).getData();
    HistogramTransform transform{};
    for (int c = 0; c < 3; ++c) {
        uint64_t* histogram = transform.count[c];
        for (size_t i = 0; i < n; ++i)
            ++histogram[texels[4 * i + c]];
        uint64_t below = 0;
        double lower = -HUGE_VAL; // the normal quantile at the value's first rank
        for (int v = 0; v < 256; ++v) {
            const uint64_t above = below + histogram[v];
            const double upper = above == n ? HUGE_VAL : NormalQuantile(double(above) / double(n));
            // The mean of the standard normal between the two quantiles: over all texels these
            // means average exactly 0, however few values the sample holds.
            const double z = histogram[v] == 0 ? (std::isinf(lower) ? upper : lower)
                                               : (NormalDensity(lower) - NormalDensity(upper)) /
                                                     (double(histogram[v]) / double(n));
            transform.forward[c][v] = kGaussianMean + kGaussianSpread * z;
            below = above;
            lower = upper;
        }
        // Each value the sample holds gets the table entry nearest to its Gaussian value, one
        // of its own even where rare values crowd together, and is stored at that entry's
        // centre: read back at level 0 it then meets its own entry and colour, never a
        // neighbour's. The shift is at most a few entries, a few thousandths of a spread.
        int entry[256], previous = -1;
        for (int v = 0; v < 256; ++v) {
            entry[v] = -1;
            if (histogram[v] == 0)
                continue;
            const int nearest = int(std::lround(transform.forward[c][v] * kInverseTableSize - 0.5));
            previous = entry[v] = std::max(previous + 1, std::clamp(nearest, 0, int(kInverseTableSize) - 1));
        }
        int next = int(kInverseTableSize);
        for (int v = 255; v >= 0; --v) {
            if (entry[v] < 0)
                continue;
            next = entry[v] = std::min(entry[v], next - 1);
            transform.code[c][v] = uint16_t(entry[v] * kCodesPerEntry + kCodesPerEntry / 2);
            transform.forward[c][v] = (entry[v] + 0.5) / kInverseTableSize;
        }
    }
    return transform;
}

StochasticSample BuildStochasticSample(const ImageRGBA& sample) {
    const uint32_t width = sample.getWidth(), height = sample.getHeight();
    const size_t n = size_t(width) * height;
    const uint8_t* texels = const_cast<ImageRGBA&>(sample).getData();
    const HistogramTransform transform = MeasureHistogramTransform(sample);

    StochasticSample out;
    GaussianLevel level0;
    level0.width = width;
    level0.height = height;
    level0.texels.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            const uint8_t v = texels[4 * i + c];
            level0.texels[4 * i + c] = transform.code[c][v];
        }
        level0.texels[4 * i + 3] = Code(kGaussianMean);
    }
    out.levels.push_back(std::move(level0));
    while (out.levels.back().width > 1 || out.levels.back().height > 1)
        out.levels.push_back(Reduce(out.levels.back()));
    const size_t levelCount = out.levels.size();
    for (const GaussianLevel& level : out.levels)
        for (int c = 0; c < 3; ++c)
            out.variance.push_back(ChannelVariance(level, c));

    // The inverse: each value stands for the whole stretch of Gaussian values its ranks cover,
    // so that a Gaussian output comes back with the sample's own histogram, not with colours
    // between its values.
    Knots steps[3];
    for (int c = 0; c < 3; ++c) {
        uint64_t below = 0;
        for (int v = 0; v < 256; ++v) {
            if (transform.count[c][v] == 0)
                continue;
            below += transform.count[c][v];
            steps[c].gaussian.push_back(below == n ? HUGE_VAL
                                                   : kGaussianMean + kGaussianSpread * NormalQuantile(
                                                                         double(below) / double(n)));
            steps[c].value.push_back(v);
        }
    }

    // Level l holds the mean of each texel's footprint: its Gaussian value g plus the detail the
    // filter took away, a Gaussian of variance spread^2 - variance(l). The row for level l is the
    // inverse averaged over that lost detail, so coarse levels fade to the sample's mean colour
    // instead of the colour at the Gaussian mean.
    out.inverseTable.assign(size_t(kInverseTableSize) * levelCount * 4, 0);
    std::vector<double> row(kInverseTableSize);
    for (int c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < kInverseTableSize; ++i)
            row[i] = Step(steps[c], (i + 0.5) / kInverseTableSize);
        for (size_t l = 0; l < levelCount; ++l) {
            const double lost = std::sqrt(
                std::max(0.0, kGaussianSpread * kGaussianSpread - out.variance[l * 3 + size_t(c)]));
            const std::vector<double> blurred = l == 0 ? row : GaussianBlur(row, lost * kInverseTableSize);
            for (uint32_t i = 0; i < kInverseTableSize; ++i)
                out.inverseTable[(l * kInverseTableSize + i) * 4 + size_t(c)] =
                    uint8_t(std::lround(std::clamp(blurred[i], 0.0, 255.0)));
        }
    }
    for (size_t l = 0; l < levelCount; ++l)
        for (uint32_t i = 0; i < kInverseTableSize; ++i)
            out.inverseTable[(l * kInverseTableSize + i) * 4 + 3] = 255;
    // A rare value's stretch can be narrower than an entry; its own entry holds it all the same.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            if (transform.count[c][v] != 0)
                out.inverseTable[size_t(transform.code[c][v] / kCodesPerEntry) * 4 + size_t(c)] = uint8_t(v);
    return out;
}

double InverseLookup(const StochasticSample& sample, int channel, double gaussian) {
    const double entry = std::floor(gaussian * kInverseTableScale * kInverseTableSize);
    const size_t i = size_t(std::clamp(entry, 0.0, double(kInverseTableSize - 1)));
    return sample.inverseTable[i * 4 + size_t(channel)];
}

std::vector<uint8_t> InverseTablePairs(const StochasticSample& sample) {
    const size_t levels = sample.inverseTable.size() / (size_t(kInverseTableSize) * 4);
    std::vector<uint8_t> pairs(size_t(kInverseTableSize) * levels * 2 * 4);
    // The channel of each byte of a row's texel: red, red, green, green; then blue four times.
    const size_t channels[2][4] = {{0, 0, 1, 1}, {2, 2, 2, 2}};
    for (size_t l = 0; l < levels; ++l) {
        const size_t pair[2] = {l, std::min(l + 1, levels - 1)};
        for (size_t r = 0; r < 2; ++r) {
            uint8_t* row = &pairs[(l * 2 + r) * kInverseTableSize * 4];
            for (size_t i = 0; i < kInverseTableSize; ++i)
                for (size_t b = 0; b < 4; ++b)
                    row[4 * i + b] = sample.inverseTable[(pair[b % 2] * kInverseTableSize + i) * 4 + channels[r][b]];
        }
    }
    return pairs;
}

std::vector<SubresourceData> GaussianSubresources(const StochasticSample& sample) {
    std::vector<SubresourceData> out;
    out.reserve(sample.levels.size());
    for (const GaussianLevel& level : sample.levels)
        out.push_back({level.texels.data(), level.width * 8, 0});
    return out;
}
