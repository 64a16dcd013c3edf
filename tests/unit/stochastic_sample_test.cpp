// The Gaussianized sample of stochastic texturing: the histogram transform and its inverse give
// the picture back, the result is Gaussian, and the per-level tables fade to the mean colour.
#include "stochastic_sample.h"
#include "tile_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using Fill = uint8_t (*)(std::mt19937&, uint32_t x, uint32_t y, int c);

std::unique_ptr<ImageRGBA> Picture(uint32_t side, Fill fill) {
    std::mt19937 random(7);
    auto image = std::make_unique<ImageRGBA>(side, side);
    uint8_t* p = image->getData();
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
                p[(size_t(y) * side + x) * 4 + size_t(c)] = fill(random, x, y, c);
    return image;
}

// The largest difference, over every texel and channel, between the picture and its Gaussian
// code read back through the level-0 inverse table. One level would do for the technique; each
// value's own table entry makes the round trip exact, and anything else is a fault.
int RoundTripError(ImageRGBA& picture, const StochasticSample& sample) {
    const GaussianLevel& level0 = sample.levels[0];
    int worst = 0;
    for (size_t i = 0; i < size_t(picture.getWidth()) * picture.getHeight(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double back = InverseLookup(sample, c, level0.texels[4 * i + size_t(c)] / 65535.0);
            worst = std::max(worst, std::abs(int(std::lround(back)) - picture.getData()[4 * i + size_t(c)]));
        }
    return worst;
}

struct RoundTripCase {
    const char* name;
    uint32_t side;
    Fill fill;
};

// Histograms that are hard on one side or another: every value equally often (the widest), a
// narrow Gaussian, two values far apart, one value only, a smooth ramp with single texels at
// either end, and a sample of 1024 x 1024 whose extremes lie more than four spreads out.
const RoundTripCase kRoundTrips[] = {
    {"UniformNoise", 128, [](std::mt19937& r, uint32_t, uint32_t, int) { return uint8_t(r() & 255); }},
    {"NarrowGaussian", 128,
     [](std::mt19937& r, uint32_t, uint32_t, int) {
         std::normal_distribution<double> d(100.0, 6.0);
         return uint8_t(std::clamp(std::lround(d(r)), 0L, 255L));
     }},
    {"TwoValues", 64, [](std::mt19937&, uint32_t x, uint32_t y, int) { return uint8_t(((x ^ y) & 4) ? 230 : 20); }},
    {"OneValue", 16, [](std::mt19937&, uint32_t, uint32_t, int c) { return uint8_t(40 * c + 7); }},
    {"Ramp", 256, [](std::mt19937&, uint32_t x, uint32_t y, int c) { return uint8_t(c == 1 ? y : x); }},
    {"LargeWideNoise", 1024,
     [](std::mt19937& r, uint32_t, uint32_t, int) {
         std::normal_distribution<double> d(128.0, 60.0);
         return uint8_t(std::clamp(std::lround(d(r)), 0L, 255L));
     }},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, TransformAndInverseGiveThePictureBackExactly) {
    std::unique_ptr<ImageRGBA> picture = Picture(GetParam().side, GetParam().fill);
    const StochasticSample sample = BuildStochasticSample(*picture);
    EXPECT_EQ(RoundTripError(*picture, sample), 0);
}

INSTANTIATE_TEST_SUITE_P(Histograms, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripCase>& param) {
                             return std::string(param.param.name);
                         });

// The shipped tile sets: photographs, painted patterns and the flat drawn ones.
TEST(StochasticSample, ShippedTileSetsComeBackExactly) {
    for (const char* name : {"pebbles", "leopard", "candies", "peppers", "pipes", "towel", "borders", "flat"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(TESSARINE_MEDIA_DIR) + "/4x4." + name + ".png";
        std::unique_ptr<ImageRGBA> picture = LoadTileSetRGBA(file.c_str());
        EXPECT_EQ(RoundTripError(*picture, BuildStochasticSample(*picture)), 0);
    }
}

TEST(StochasticSample, LevelZeroIsGaussianWithTheFixedMeanAndSpread) {
    std::unique_ptr<ImageRGBA> picture =
        Picture(128, [](std::mt19937& r, uint32_t x, uint32_t, int c) {
            // Skewed on purpose: mostly dark, a long bright tail, and a ramp in green.
            return uint8_t(c == 1 ? x * 2 : std::min<uint32_t>(255, uint32_t((r() & 255) * (r() & 255) / 255)));
        });
    const StochasticSample sample = BuildStochasticSample(*picture);
    const GaussianLevel& level0 = sample.levels[0];
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        double sum = 0, squares = 0;
        size_t withinOneSpread = 0;
        const size_t n = size_t(level0.width) * level0.height;
        for (size_t i = 0; i < n; ++i) {
            const double g = level0.texels[4 * i + size_t(c)] / 65535.0;
            sum += g;
            squares += g * g;
            withinOneSpread += std::abs(g - kGaussianMean) <= kGaussianSpread;
        }
        const double mean = sum / double(n);
        EXPECT_NEAR(mean, kGaussianMean, 0.002);
        EXPECT_NEAR(std::sqrt(squares / double(n) - mean * mean), kGaussianSpread, 0.003);
        EXPECT_NEAR(double(withinOneSpread) / double(n), 0.6827, 0.01);
        EXPECT_NEAR(sample.variance[size_t(c)], kGaussianSpread * kGaussianSpread, 3e-4);
    }
}

TEST(StochasticSample, LevelsGoDownToOneTexelAndLoseVariance) {
    std::unique_ptr<ImageRGBA> picture =
        Picture(64, [](std::mt19937& r, uint32_t, uint32_t, int) { return uint8_t(r() & 255); });
    const StochasticSample sample = BuildStochasticSample(*picture);
    ASSERT_EQ(sample.levels.size(), 7u); // 64 down to 1
    EXPECT_EQ(sample.levels.back().width, 1u);
    EXPECT_EQ(sample.levels.back().texels.size(), 4u);
    EXPECT_EQ(sample.levels[3].width, 8u);
    EXPECT_EQ(sample.inverseTable.size(), size_t(kInverseTableSize) * 7 * 4);
    // White noise: each level keeps about a quarter of the variance of the one before.
    for (size_t l = 1; l <= 3; ++l)
        EXPECT_NEAR(sample.variance[l * 3] / sample.variance[(l - 1) * 3], 0.25, 0.08) << "level " << l;
    const std::vector<SubresourceData> entries = GaussianSubresources(sample);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[2].SysMemPitch, 16u * 8u);
    EXPECT_EQ(entries[2].pSysMem, sample.levels[2].texels.data());
}

// The shader reads one texel per channel and gets the colours of the two levels it blends: red
// and green at a level beside the next in one row, blue in the row after it, and the last level,
// which blends with nothing coarser, beside itself.
TEST(StochasticSample, TablePairsHoldEachChannelAtALevelAndTheNext) {
    std::unique_ptr<ImageRGBA> picture = Picture(
        16, [](std::mt19937& r, uint32_t x, uint32_t, int c) { return uint8_t(c == 0 ? x * 16 : r() & 255); });
    const StochasticSample sample = BuildStochasticSample(*picture);
    const size_t levels = sample.levels.size(); // 16 down to 1: 5
    const std::vector<uint8_t> pairs = InverseTablePairs(sample);
    ASSERT_EQ(pairs.size(), size_t(kInverseTableSize) * 2 * levels * 4);
    auto table = [&](size_t level, size_t entry, size_t c) {
        return sample.inverseTable[(level * kInverseTableSize + entry) * 4 + c];
    };
    // Where the shader finds channel c: the row after the level's first, and the byte in the texel.
    const size_t rowOf[3] = {0, 0, 1}, byteOf[3] = {0, 2, 0};
    const struct {
        size_t level, channel, entry;
    } cases[] = {{0, 0, 0}, {0, 2, 2047}, {1, 1, 1800}, {3, 0, 4095}, {levels - 1, 1, 2048}, {levels - 1, 2, 100}};
    for (const auto& k : cases) {
        const uint8_t* texel = &pairs[((k.level * 2 + rowOf[k.channel]) * kInverseTableSize + k.entry) * 4];
        EXPECT_EQ(texel[byteOf[k.channel]], table(k.level, k.entry, k.channel))
            << k.level << " " << k.channel << " " << k.entry;
        EXPECT_EQ(texel[byteOf[k.channel] + 1], table(std::min(k.level + 1, levels - 1), k.entry, k.channel))
            << k.level << " " << k.channel << " " << k.entry;
    }
}

// Where filtering has taken all the variance, the table answers the sample's mean colour for
// every Gaussian value near the mean, not the colour of the median texel.
TEST(StochasticSample, TheCoarsestRowGivesTheMeanColour) {
    // Two values, 90 % dark: the median is dark, the mean is not.
    std::unique_ptr<ImageRGBA> picture =
        Picture(32, [](std::mt19937&, uint32_t x, uint32_t y, int) { return uint8_t((y * 32 + x) % 10 ? 10 : 210); });
    const StochasticSample sample = BuildStochasticSample(*picture);
    const size_t last = sample.levels.size() - 1;
    const double g = sample.levels[last].texels[0] / 65535.0; // the one texel left
    const double mean = 0.9 * 10 + 0.1 * 210;
    const uint32_t entry = uint32_t(g * kInverseTableSize);
    EXPECT_NEAR(sample.inverseTable[(last * kInverseTableSize + entry) * 4], mean, 2.0);
}

TEST(NormalQuantile, InvertsTheDistribution) {
    for (double z : {-6.0, -4.9, -2.0, -0.3, 0.0, 0.7, 2.5, 5.0})
        EXPECT_NEAR(NormalQuantile(NormalCdf(z)), z, 1e-9) << z;
    EXPECT_EQ(NormalQuantile(0.5), 0.0);
}

} // namespace
