// The maker's method on samples that break a naive quilter: features larger than the tile, a
// periodic structure, a blurred part of a photograph that is cheap to fit.
#include "grid_score.h"
#include "maker_fixtures.h"
#include "sample_period.h"
#include "sample_scale.h"
#include "tileset_maker.h"
#include "tileset_preview.h"
#include "tool_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A 16 x 16-cell tile map of the set, as a picture.
RgbPicture MapOf(const RgbPicture& set, uint64_t seed) {
    const TileSetPicture tiles = AsTiles(set);
    const uint32_t side = 16 * tiles.tile;
    return RgbPicture{side, side, PaintTileMap(tiles, RandomTileMap(16, seed), 16)};
}

MakeResult Make(const RgbPicture& sample, uint32_t tile, RgbPicture* set, double scale = 0) {
    MakeOptions options;
    options.tile = tile;
    options.scale = scale;
    options.threads = 2;
    return MakeTileSet(sample, options, MakeProgress{}, set);
}

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Bricks in running bond: 20 x 9 texels of brick (each its own shade, with grain) in mortar 4
// texels wide and 3 high, every other course shifted by half a brick. The pattern repeats every
// 24 texels across and down.
RgbPicture Bricks(uint32_t side) {
    ToolRandom random(5);
    RgbPicture p{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    std::vector<double> shade(size_t(side / 12 + 2) * (side / 24 + 2));
    for (double& s : shade)
        s = random.range(-30, 30);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t course = y / 12, shifted = x + (course % 2) * 12;
            const bool mortar = y % 12 >= 9 || shifted % 24 >= 20;
            const double grain = random.range(-12, 12);
            uint8_t* t = p.texel(x, y);
            if (mortar) {
                t[0] = t[1] = t[2] = uint8_t(190 + grain / 2);
            } else {
                const double s = shade[size_t(course) * (side / 24 + 2) + shifted / 24];
                t[0] = uint8_t(std::clamp(150 + s + grain, 0.0, 255.0));
                t[1] = uint8_t(std::clamp(60 + s / 2 + grain, 0.0, 255.0));
                t[2] = uint8_t(std::clamp(45 + s / 2 + grain, 0.0, 255.0));
            }
        }
    return p;
}

// Fine random texture: every texel its own grey, slightly smoothed.
RgbPicture Grain(uint32_t width, uint32_t height, uint64_t seed) {
    ToolRandom random(seed);
    std::vector<double> v(size_t(width) * height);
    for (double& x : v)
        x = random.range(20, 235);
    RgbPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double value = 0.6 * v[size_t(y) * width + x] + 0.4 * v[size_t(y) * width + (x + 1) % width];
            std::fill_n(p.texel(x, y), 3, uint8_t(value));
        }
    return p;
}

// Discs on a plain ground, each in a colour of its own with a dark rim two texels wide, none
// touching another, of radius `radius`. Where a cut passes through a disc, the
// disc's own colour (or a blend of it) meets the ground with no rim between.
RgbPicture Discs(uint32_t side, double radius, uint64_t seed) {
    ToolRandom random(seed);
    RgbPicture p{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double grain = random.range(-6, 6);
            uint8_t* t = p.texel(x, y);
            t[0] = uint8_t(120 + grain), t[1] = uint8_t(110 + grain), t[2] = uint8_t(90 + grain);
        }
    struct Disc {
        double x, y;
    };
    std::vector<Disc> discs;
    for (int tries = 0; tries < 20000; ++tries) {
        const Disc d{random.range(radius, side - radius), random.range(radius, side - radius)};
        bool apart = true;
        for (const Disc& e : discs)
            apart = apart && std::hypot(d.x - e.x, d.y - e.y) >= 2 * radius + 3;
        if (!apart)
            continue;
        discs.push_back(d);
        const double hue = random.range(0, 6.283);
        const uint8_t body[3] = {uint8_t(180 + 60 * std::cos(hue)), uint8_t(180 + 60 * std::cos(hue + 2.1)),
                                 uint8_t(180 + 60 * std::cos(hue + 4.2))};
        for (int y = int(d.y - radius) - 1; y <= int(d.y + radius) + 1; ++y)
            for (int x = int(d.x - radius) - 1; x <= int(d.x + radius) + 1; ++x) {
                const double r = std::hypot(x + 0.5 - d.x, y + 0.5 - d.y);
                if (x < 0 || y < 0 || x >= int(side) || y >= int(side) || r > radius)
                    continue;
                uint8_t* t = p.texel(uint32_t(x), uint32_t(y));
                if (r > radius - 2)
                    t[0] = t[1] = t[2] = 25;
                else
                    std::copy_n(body, 3, t);
            }
    }
    return p;
}

// In a picture of Discs: the share of the texels next to the ground (left, right, above or
// below) that are neither ground nor rim, that is, a disc's inside or a blend of it meeting the
// ground directly.
double BrokenRims(const RgbPicture& p) {
    auto kind = [&](uint32_t x, uint32_t y) {
        const uint8_t* t = p.texel(x, y);
        const int lum = (299 * t[0] + 587 * t[1] + 114 * t[2]) / 1000;
        if (lum < 70)
            return 1; // rim
        const int d = std::abs(t[0] - 120) + std::abs(t[1] - 110) + std::abs(t[2] - 90);
        return d <= 30 ? 0 : 2; // ground, or a disc's inside
    };
    size_t nextToGround = 0, broken = 0;
    for (uint32_t y = 0; y + 1 < p.height; ++y)
        for (uint32_t x = 0; x + 1 < p.width; ++x) {
            const int here = kind(x, y);
            for (const int there : {kind(x + 1, y), kind(x, y + 1)}) {
                if ((here == 0) == (there == 0))
                    continue;
                ++nextToGround;
                broken += (here == 2 || there == 2) ? 1 : 0;
            }
        }
    return double(broken) / double(std::max<size_t>(1, nextToGround));
}

// The mean squared luminance difference between horizontal neighbours: low where blurred.
double Detail(const RgbPicture& p, uint32_t x0, uint32_t x1) {
    const std::vector<float> lum = LuminanceOf(p);
    double sum = 0;
    size_t count = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = x0; x + 1 < x1; ++x) {
            const double d = lum[size_t(y) * p.width + x + 1] - lum[size_t(y) * p.width + x];
            sum += d * d;
            ++count;
        }
    return sum / double(count);
}

TEST(MakeScale, ShrinksASampleWhoseFeaturesAreLargeForTheTileUntilTheyFit) {
    // Soft blobs of about 16 texels in a 1024-texel sample, for 32-texel tiles: at scale 1 the
    // tile edges cut through every blob; shrunk, several fit in a tile.
    const uint32_t side = 1024;
    const RgbPicture sample = SmoothNoise(side, 16, 3);
    const uint32_t n = 32;
    const double features = FeatureScale(sample);
    ASSERT_GT(features, FittingFeatureScale(n));

    RgbPicture set;
    const MakeResult made = Make(sample, n, &set);
    ASSERT_EQ(made.status, MakeStatus::Made) << made.error;
    EXPECT_LT(made.scale, 1.0);
    EXPECT_LE(features * made.scale, FittingFeatureScale(n) * 1.05) << "the features still do not fit";
    EXPECT_GE(std::min(made.scaled_width, made.scaled_height), 8 * n) << "fewer than 8 x 8 tiles of picture kept";
    EXPECT_NEAR(FeatureScale(ScaledSample(sample, made.scale)), features * made.scale, 0.25 * features * made.scale);
    EXPECT_FALSE(Mentions(made.warnings, "large for tiles")) << made.warnings.front();
    EXPECT_TRUE(TileSetFormatError(set).empty());

    // Kept at scale 1 on request, the features are too large, and the warning says what suits.
    const MakeResult kept = Make(sample, n, &set, 1.0);
    ASSERT_EQ(kept.status, MakeStatus::Made) << kept.error;
    EXPECT_EQ(kept.scale, 1.0);
    EXPECT_EQ(kept.scaled_width, side);
    EXPECT_TRUE(Mentions(kept.warnings, "large for tiles of 32")) << ::testing::PrintToString(kept.warnings);
    EXPECT_TRUE(Mentions(kept.warnings, "--scale ")) << ::testing::PrintToString(kept.warnings);

    // A sample too small to shrink: still a valid set, and a warning that names a larger sample.
    RgbPicture small{256, 256, std::vector<uint8_t>(256 * 256 * 3)};
    for (uint32_t y = 0; y < 256; ++y)
        std::copy_n(sample.texel(0, y), 256 * 3, small.texel(0, y));
    const MakeResult tooSmall = Make(small, n, &set);
    ASSERT_EQ(tooSmall.status, MakeStatus::Made) << tooSmall.error;
    EXPECT_EQ(tooSmall.scale, 1.0);
    EXPECT_TRUE(Mentions(tooSmall.warnings, "a larger sample") || Mentions(tooSmall.warnings, "a sample of at least"))
        << ::testing::PrintToString(tooSmall.warnings);
    EXPECT_TRUE(TileSetFormatError(set).empty());
}

TEST(MakeScale, FeaturesAsLargeAsTheTileAreWarnedAboutAndTheAdviceWorks) {
    // Soft shapes about as large as the tile (their feature scale 20 against the 4 that fits
    // tiles of 32) in a sample of 8 x 8 tiles, as a 512-texel photograph of grass is for tiles
    // of 64. The default keeps 8 x 8 tiles of picture, so the sample stays as it is: the tiles'
    // interiors are single flat parts of shapes (contrast kept 0.69) and the cuts cross the
    // shapes at every edge (seam score +0.29). The warning says so and names the tile that comes
    // closest (the largest the sample allows: they fit none); a user who shrinks it by half
    // instead (--scale 0.5, 4 x 4 tiles of picture) gets 0.86 and +0.13.
    const RgbPicture sample = SmoothNoise(256, 24, 3);
    const uint32_t n = 32;
    ASSERT_GT(FeatureScale(sample) * SmallestScale(256, 256, n), 4 * FittingFeatureScale(n));
    RgbPicture set;
    const MakeResult kept = Make(sample, n, &set);
    ASSERT_EQ(kept.status, MakeStatus::Made) << kept.error;
    EXPECT_EQ(kept.scale, 1.0);
    EXPECT_TRUE(Mentions(kept.warnings, "large for tiles of 32")) << ::testing::PrintToString(kept.warnings);
    EXPECT_TRUE(Mentions(kept.warnings, "--tile 64, the largest tile this sample allows, comes closest"))
        << ::testing::PrintToString(kept.warnings);
    const MakeResult made = Make(sample, n, &set, 0.5);
    ASSERT_EQ(made.status, MakeStatus::Made) << made.error;
    EXPECT_EQ(made.scaled_width, 4 * n);
    EXPECT_GE(made.measures.contrast(), kept.measures.contrast() + 0.08)
        << "contrast kept " << made.measures.contrast() << " at scale " << made.scale << ", "
        << kept.measures.contrast() << " at 1";
    EXPECT_LE(made.measures.seamSharp(), kept.measures.seamSharp() - 0.08)
        << "seam score " << made.measures.seamSharp() << " at scale " << made.scale << ", "
        << kept.measures.seamSharp() << " at 1";
}

TEST(MakeScale, AreaAveragingKeepsTheMeanAndAveragesWholeBlocks) {
    const RgbPicture grain = Grain(90, 60, 4);
    const RgbPicture third = AreaAveraged(grain, 30, 20);
    // Each texel is the mean of its 3 x 3 block.
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 30; ++x) {
            int sum = 0;
            for (uint32_t dy = 0; dy < 3; ++dy)
                for (uint32_t dx = 0; dx < 3; ++dx)
                    sum += grain.texel(3 * x + dx, 3 * y + dy)[0];
            ASSERT_NEAR(third.texel(x, y)[0], sum / 9.0, 0.51) << x << ", " << y;
        }
    // At a factor that splits texels, the mean is still kept.
    const RgbPicture odd = AreaAveraged(grain, 37, 23);
    auto mean = [](const RgbPicture& p) {
        double s = 0;
        for (uint8_t v : p.rgb)
            s += v;
        return s / double(p.rgb.size());
    };
    EXPECT_NEAR(mean(odd), mean(grain), 0.5);
}

TEST(MakePeriod, FindsThePeriodOfBricksAndNoneInGrain) {
    const SamplePeriod bricks = MeasurePeriod(Bricks(384));
    EXPECT_NEAR(bricks.across, 24.0, 0.5) << bricks.strengthAcross;
    EXPECT_NEAR(bricks.down, 24.0, 0.5);
    const SamplePeriod grain = MeasurePeriod(Grain(256, 256, 9));
    EXPECT_EQ(grain.across, 0.0);
    EXPECT_EQ(grain.down, 0.0);
    // 64 texels hold 8/3 periods of 24: no whole number; 2 of 32 and 3 of 21.4 within the slack.
    EXPECT_EQ(WholePeriods(64, 24), 0u);
    EXPECT_EQ(WholePeriods(64, 32.3), 2u);
    EXPECT_EQ(WholePeriods(64, 21.4), 3u);
    EXPECT_NEAR(PeriodFittingScale(32, 24, 1.0), 32.0 / 48.0, 1e-9);
}

TEST(MakePeriod, KeepsThePeriodOfBricksAcrossEveryTileEdge) {
    // Periods of 24 do not fit tiles of 32: as it is, every tile edge would break the bond. The
    // maker shrinks the sample to a period of 16, two to a tile, and takes every piece in phase,
    // so the map repeats the sample's period wherever it is measured.
    const RgbPicture sample = Bricks(384);
    const uint32_t n = 32;
    RgbPicture set;
    const MakeResult made = Make(sample, n, &set);
    ASSERT_EQ(made.status, MakeStatus::Made) << made.error;
    EXPECT_NEAR(made.scale, 2.0 / 3.0, 0.01);
    EXPECT_FALSE(Mentions(made.warnings, "structure will break")) << ::testing::PrintToString(made.warnings);

    const RgbPicture used = ScaledSample(sample, made.scale);
    const std::vector<float> usedLum = LuminanceOf(used);
    const LuminanceRows usedRows = RowsOf(usedLum, used.width, used.height);
    for (uint64_t seed : {11u, 12u, 13u}) {
        const RgbPicture map = MapOf(set, seed);
        const std::vector<float> lum = LuminanceOf(map);
        const LuminanceRows rows = RowsOf(lum, map.width, map.height);
        for (bool alongX : {true, false}) {
            const double own = ShiftCorrelation(usedRows, alongX, 16), kept = ShiftCorrelation(rows, alongX, 16);
            // (The earlier maker, which kept the sample as it was, reached 0.28 across and 0.08 down.)
            EXPECT_GE(kept, 0.6 * own) << (alongX ? "across" : "down") << ", map " << seed;
        }
    }

    // At scale 1 the period cannot fit, and the maker says so.
    const MakeResult kept = Make(sample, n, &set, 1.0);
    ASSERT_EQ(kept.status, MakeStatus::Made) << kept.error;
    EXPECT_TRUE(Mentions(kept.warnings, "the structure will break")) << ::testing::PrintToString(kept.warnings);
    EXPECT_TRUE(Mentions(kept.warnings, "--scale 0.66")) << ::testing::PrintToString(kept.warnings);
}

TEST(MakeInteriors, AreNotTakenFromABlurredPartOfTheSample) {
    // The right third of the sample is its left part out of focus: its cuts are cheap, but a
    // surface built from it is a blur. The made set keeps the detail of the sharp part.
    const uint32_t w = 384, h = 256;
    RgbPicture sample = Grain(w, h, 21);
    const RgbPicture sharp = sample;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 2 * w / 3; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, count = 0;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        const int yy = std::clamp(int(y) + dy, 0, int(h) - 1), xx = std::clamp(int(x) + dx, 0, int(w) - 1);
                        sum += sharp.texel(uint32_t(xx), uint32_t(yy))[c];
                        ++count;
                    }
                sample.texel(x, y)[c] = uint8_t(sum / count);
            }
    RgbPicture set;
    const MakeResult made = Make(sample, 32, &set, 1.0);
    ASSERT_EQ(made.status, MakeStatus::Made) << made.error;
    const double sharpDetail = Detail(sample, 0, 2 * w / 3), blurredDetail = Detail(sample, 2 * w / 3 + 4, w);
    ASSERT_LT(blurredDetail, 0.2 * sharpDetail);
    const double setDetail = Detail(set, 0, set.width);
    // (The earlier maker's set had 0.64 of the sharp part's detail: blurred bands along its edges.)
    EXPECT_GE(setDetail, 0.75 * sharpDetail) << "sharp " << sharpDetail << ", blurred " << blurredDetail;
}

// Spots on fine grain: a light ground with grain, and round spots of the given radius, light
// (bright, positive) or dark, at random places, about `count` of them.
RgbPicture Spotted(uint32_t side, int count, double radius, double light, uint64_t seed) {
    RgbPicture p = Grain(side, side, seed);
    for (uint8_t& v : p.rgb)
        v = uint8_t(110 + v / 5);
    ToolRandom random(seed + 100);
    for (int k = 0; k < count; ++k) {
        const double fx = random.range(0, side), fy = random.range(0, side);
        for (int64_t y = int64_t(fy - radius) - 1; y <= int64_t(fy + radius) + 1; ++y)
            for (int64_t x = int64_t(fx - radius) - 1; x <= int64_t(fx + radius) + 1; ++x) {
                if (x < 0 || y < 0 || x >= int64_t(side) || y >= int64_t(side) ||
                    std::hypot(double(x) + 0.5 - fx, double(y) + 0.5 - fy) >= radius)
                    continue;
                std::fill_n(p.texel(uint32_t(x), uint32_t(y)), 3, uint8_t(std::clamp(150.0 + light, 0.0, 255.0)));
            }
    }
    return p;
}

// How many texels of a quilted set that its edge pieces give (and so recur in every tile of
// that edge colour) are brighter than `above`.
int BrightFromEdgePieces(const RgbPicture& sample, uint32_t tile, uint64_t seed, double above) {
    TileSetPicture tiles;
    std::vector<std::vector<uint8_t>> owners;
    EXPECT_EQ(QuiltSet(sample, tile, seed, &tiles, &owners), QuiltOutcome::Made);
    int bright = 0;
    for (int t = 0; t < 16 && !owners.empty(); ++t)
        for (uint32_t y = 0; y < tile; ++y)
            for (uint32_t x = 0; x < tile; ++x) {
                const uint8_t* p = tiles.texel(t, x, y);
                bright += owners[size_t(t)][size_t(y) * tile + x] != kPieceInterior &&
                                  0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] > above
                              ? 1
                              : 0;
            }
    return bright;
}

TEST(MakeEdges, HoldFewIsolatedBrightSpecks) {
    // Sparse bright specks on grain: whatever an edge piece holds recurs along every edge of
    // that colour, a speck there as a row of specks one tile apart.
    int seen = 0;
    for (uint64_t seed = 1; seed <= 4; ++seed)
        seen += BrightFromEdgePieces(Spotted(256, 40, 1.6, 100, seed), 32, seed, 200);
    // (The earlier choice's edge pieces held 8 texels of specks over the four sets.)
    EXPECT_EQ(seen, 0);
}

TEST(MakePieces, ComeFromTheSharpPartWhereMostOfThePhotographIsOutOfFocus) {
    // A photograph of bark before a wide out-of-focus sky: the left 3/8 is sharp grey texture,
    // the rest a soft, light blue. The sky is cheap to fit and plain, and it is most of the
    // sample, so a rule judged against the median piece takes it for typical. The pieces that
    // recur (the corner piece at every tile corner, the edge bands) must come from the bark as
    // the interiors do, and the set must keep the bark's brightness, not the mean of bark and
    // sky. (The earlier maker put a patch of sky at every corner of every tile and lifted the
    // whole set towards the sky's brightness.)
    const uint32_t w = 512, h = 256, sharpWidth = 3 * w / 8;
    const uint8_t sky[3] = {150, 190, 235};
    RgbPicture sample = Grain(w, h, 33);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = sharpWidth; x < w; ++x) {
            // A faint, smooth gradient of light, as an out-of-focus background has.
            const double shade = 8.0 * std::sin(double(x) / 40.0) * std::cos(double(y) / 55.0);
            for (int c = 0; c < 3; ++c)
                sample.texel(x, y)[c] = uint8_t(std::clamp(sky[c] + shade, 0.0, 255.0));
        }
    RgbPicture set;
    const uint32_t n = 32;
    const MakeResult made = Make(sample, n, &set, 1.0);
    ASSERT_EQ(made.status, MakeStatus::Made) << made.error;
    // No texel group of the sky's colour: sky is the only place where blue stands above red.
    int skyGroups = 0, groups = 0;
    for (uint32_t ty = 0; ty < 4; ++ty)
        for (uint32_t tx = 0; tx < 4; ++tx)
            for (uint32_t gy = 0; gy < n; gy += 4)
                for (uint32_t gx = 0; gx < n; gx += 4) {
                    double blue = 0;
                    for (uint32_t y = 0; y < 4; ++y)
                        for (uint32_t x = 0; x < 4; ++x) {
                            const uint8_t* t = set.texel(tx * n + gx + x, ty * n + gy + y);
                            blue += (double(t[2]) - double(t[0])) / 16.0;
                        }
                    skyGroups += blue > 40 ? 1 : 0;
                    ++groups;
                }
    EXPECT_EQ(skyGroups, 0) << "of " << groups << " groups of 4 x 4 texels";
    const double sharpDetail = Detail(sample, 0, sharpWidth);
    EXPECT_GE(Detail(set, 0, set.width), 0.75 * sharpDetail);
    const std::vector<float> sampleLum = LuminanceOf(sample), setLum = LuminanceOf(set);
    double barkMean = 0, setMean = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < sharpWidth; ++x)
            barkMean += sampleLum[size_t(y) * w + x] / double(sharpWidth * h);
    for (float l : setLum)
        setMean += l / double(setLum.size());
    EXPECT_NEAR(setMean / barkMean, 1.0, 0.03) << "bark " << barkMean << ", set " << setMean;
}

} // namespace

TEST(MakeCuts, PriceTheTexelsTheyPassWhereTheyStepInDepth) {
    // Close-packed discs 11 texels across, a third of a 32-texel tile, as the shipped Pebbles'
    // stones are of theirs: the cuts have to step in depth from line to line to pass round
    // them, and a step that passed the texels between its two depths for nothing went through
    // the discs' rims, leaving the inside of a disc against the ground.
    const RgbPicture sample = Discs(320, 5.5, 3);
    ASSERT_EQ(BrokenRims(sample), 0.0);
    RgbPicture set;
    const MakeResult made = Make(sample, 32, &set, 1.0);
    ASSERT_EQ(made.status, MakeStatus::Made) << made.error;
    double worst = 0;
    for (uint64_t map = 0; map < 3; ++map)
        worst = std::max(worst, BrokenRims(MapOf(set, 100 + map)));
    // With the steps free, 0.157 of the ground's border met a disc's inside (0.09 to 0.23 over
    // six make seeds); with them priced, 0.133 (0.07 to 0.21, lower for every seed). Still far
    // from none: where a disc lies across a tile edge, the tiles of that edge colour cut it.
    EXPECT_LE(worst, 0.145);
}
