// The measures of a made set: the seam score against a plain implementation, fixtures of the
// faults it is there to see (seams and ghosts that the grid score passes), and medians that
// are the same on every run.
#include "tileset_measures.h"
#include "tileset_preview.h"
#include "tool_random.h"
#include "work_crew.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t kTile = 32;

// Bright round stones on a finely textured ground that repeats every `period` texels both ways:
// stones wrap round the picture's sides, so a crop of `period` texels continues itself.
RgbPicture Stones(uint32_t side, uint32_t period, uint64_t seed, double light = 20) {
    ToolRandom random(seed);
    RgbPicture p{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    std::vector<double> lum(size_t(side) * side);
    for (double& v : lum)
        v = 60 + 25 * random.unit();
    const double pi = std::acos(-1.0);
    // Light and shade larger than a tile, as in photographs.
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            lum[size_t(y) * side + x] +=
                light * std::sin(2 * pi * x / period) * std::cos(2 * pi * y / period);
    const int stones = int(side / 12) * int(side / 12);
    for (int k = 0; k < stones; ++k) {
        const double cx = random.range(0, side), cy = random.range(0, side), r = random.range(2.5, 5);
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const double d =
                    std::hypot(dx + 0.5 - (cx - std::floor(cx)), dy + 0.5 - (cy - std::floor(cy)));
                if (d >= r)
                    continue;
                const uint32_t x = uint32_t(int64_t(cx) + dx + side) % side,
                               y = uint32_t(int64_t(cy) + dy + side) % side;
                lum[size_t(y) * side + x] = 150 + 80 * (1 - d / r);
            }
    }
    for (size_t i = 0; i < lum.size(); ++i)
        for (int c = 0; c < 3; ++c)
            p.rgb[3 * i + size_t(c)] = uint8_t(std::clamp(lum[i] * (c == 0   ? 1.0
                                                                    : c == 1 ? 0.9
                                                                             : 0.7),
                                                          0.0, 255.0));
    return p;
}

// Every tile a crop of the sample at a random place, with no matching at all.
TileSetPicture RandomPatches(const RgbPicture& sample, uint32_t n, uint64_t seed) {
    ToolRandom random(seed);
    TileSetPicture tiles(n);
    for (int t = 0; t < 16; ++t) {
        const uint32_t x0 = random.below(sample.width - n), y0 = random.below(sample.height - n);
        for (uint32_t y = 0; y < n; ++y)
            std::copy_n(sample.texel(x0, y0 + y), 3 * n, tiles.texel(t, 0, y));
    }
    return tiles;
}

// The set with each tile cross-faded, half and half, with a tile of `other`, in all but two
// texels along its edges (so that what matched still matches): the ghosts of a blend that
// reaches far from its seam.
TileSetPicture Ghosted(const TileSetPicture& tiles, const TileSetPicture& other) {
    const uint32_t n = tiles.tile;
    TileSetPicture ghosted = tiles;
    for (int t = 0; t < 16; ++t)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t depth = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
                const double share = 0.5 * std::clamp((double(depth) - 2) / 4, 0.0, 1.0);
                for (int c = 0; c < 3; ++c)
                    ghosted.texel(t, x, y)[c] = uint8_t(
                        std::lround((1 - share) * tiles.texel(t, x, y)[c] + share * other.texel(t, x, y)[c]));
            }
    return ghosted;
}

// The plain seam ratio of one axis: gradient magnitudes of a whole luminance picture.
double PlainSeamRatio(const std::vector<double>& lum, uint32_t w, uint32_t h, uint32_t n, bool alongX) {
    std::vector<double> sum(n), count(n);
    for (uint32_t y = 0; y + 1 < h; ++y)
        for (uint32_t x = 0; x + 1 < w; ++x) {
            const double gx = lum[y * w + x + 1] - lum[y * w + x], gy = lum[(y + 1) * w + x] - lum[y * w + x];
            sum[(alongX ? x : y) % n] += std::hypot(gx, gy);
            count[(alongX ? x : y) % n] += 1;
        }
    double mean = 0, peak = 0;
    for (uint32_t p = 0; p < n; ++p)
        mean += sum[p] / count[p] / n;
    for (uint32_t p = 0; p < n; ++p) {
        double smoothed = 0;
        for (uint32_t q : {p + n - 1, p, p + 1})
            smoothed += sum[q % n] / count[q % n] / 3;
        peak = std::max(peak, smoothed);
    }
    return peak / mean;
}

// The plain blur: a Gaussian of sigma 2 texels cut at 6, the picture's border texels repeated.
std::vector<double> PlainBlur(const std::vector<double>& lum, uint32_t w, uint32_t h) {
    std::vector<double> out(lum.size());
    double total = 0;
    for (int k = -6; k <= 6; ++k)
        total += std::exp(-k * k / 8.0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            double v = 0;
            for (int j = -6; j <= 6; ++j)
                for (int i = -6; i <= 6; ++i) {
                    const int64_t sx = std::clamp<int64_t>(int64_t(x) + i, 0, w - 1);
                    const int64_t sy = std::clamp<int64_t>(int64_t(y) + j, 0, h - 1);
                    v +=
                        std::exp(-(i * i + j * j) / 8.0) / (total * total) * lum[size_t(sy) * w + size_t(sx)];
                }
            out[size_t(y) * w + x] = v;
        }
    return out;
}

TEST(SeamScore, IsThePeakOverThreePhasesOverTheMeanAndWrapsAround) {
    struct Case {
        std::vector<double> profile;
        double ratio;
    };
    std::vector<double> flat(16, 2.0), spike(16, 1.0), wrapped(16, 1.0);
    spike[7] = 4;
    wrapped[15] = 4; // smoothed with phases 14 and 0
    for (const Case& c : {Case{flat, 1.0}, Case{spike, 2.0 / (19.0 / 16)}, Case{wrapped, 2.0 / (19.0 / 16)},
                          Case{std::vector<double>(16, 0.0), 0.0}})
        EXPECT_NEAR(SeamRatioOfProfile(c.profile), c.ratio, 1e-12);
}

TEST(SeamScore, MatchesAPlainImplementationSharpAndBlurredOnPicturesOfAnyShape) {
    // Heights below and above the blur's reach, and a width that is no multiple of the period.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{70, 5}, {37, 40}, {64, 64}}) {
        const RgbPicture picture = Stones(64, 64, w + h);
        RgbPicture crop{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(picture.texel(0, y), 3 * w, crop.texel(0, y));
        const std::vector<float> lum = LuminanceOf(crop);
        const std::vector<double> plain(lum.begin(), lum.end()), blurred = PlainBlur(plain, w, h);
        const GradientTotals totals = MeasureGradients(RowsOf(lum, w, h));
        for (uint32_t n : {4u, 9u, 16u}) {
            double sharp = 0, soft = 0;
            if (w - 1 >= n) {
                sharp = std::max(sharp, PlainSeamRatio(plain, w, h, n, true));
                soft = std::max(soft, PlainSeamRatio(blurred, w, h, n, true));
            }
            if (h - 1 >= n) {
                sharp = std::max(sharp, PlainSeamRatio(plain, w, h, n, false));
                soft = std::max(soft, PlainSeamRatio(blurred, w, h, n, false));
            }
            EXPECT_NEAR(SeamRatio(totals, false, n), sharp, 1e-4) << w << " x " << h << ", n " << n;
            EXPECT_NEAR(SeamRatio(totals, true, n), soft, 1e-4) << w << " x " << h << ", n " << n;
        }
    }
}

// Fine noise: no features to cut, so crops of it side by side show no seam.
RgbPicture FineNoise(uint32_t side, uint64_t seed) {
    RgbPicture noise{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    ToolRandom random(seed);
    for (size_t i = 0; i < noise.rgb.size(); i += 3)
        noise.rgb[i] = noise.rgb[i + 1] = noise.rgb[i + 2] = uint8_t(60 + random.below(120));
    return noise;
}

TEST(SeamScore, HasAReferenceForTheSmallestSampleAMakeTakes) {
    // Two tiles across: a make's smallest sample still gives a seam ratio to hold the set to.
    const RgbPicture sample = Stones(2 * kTile, 2 * kTile, 4);
    const PictureFigures figures = MeasurePicture(sample, kTile);
    EXPECT_GT(figures.seamSharp, 1.0);
    EXPECT_GT(figures.seamBlurred, 1.0);
}

TEST(SeamScore, CatchesCutFeaturesAndGhostsThatTheGridScorePasses) {
    // The stones repeat only every 256 texels: crops of them are pieces a maker could take.
    const RgbPicture stones = Stones(256, 256, 5), noise = FineNoise(256, 3);
    const PictureFigures stoneFigures = MeasurePicture(stones, kTile),
                         noiseFigures = MeasurePicture(noise, kTile);
    const TileSetPicture noisePatches = RandomPatches(noise, kTile, 1);
    struct Case {
        const char* what;
        TileSetMeasures measures;
        bool seamsShow;
    };
    const Case cases[] = {
        {"stones, random patches with no matching",
         MeasureTileSet(RandomPatches(stones, kTile, 1), stoneFigures), true},
        {"fine noise, random patches", MeasureTileSet(noisePatches, noiseFigures), false},
        {"fine noise, random patches ghosted",
         MeasureTileSet(Ghosted(noisePatches, RandomPatches(noise, kTile, 2)), noiseFigures), true},
    };
    for (const Case& c : cases) {
        const TileSetMeasures& m = c.measures;
        EXPECT_LE(m.grid(), kGridTarget) << c.what << ": the grid score passes it";
        EXPECT_EQ(m.seamSharp() > kSeamTarget || m.seamBlurred() > kSeamTarget, c.seamsShow)
            << c.what << ": seam score " << m.seamSharp() << " sharp, " << m.seamBlurred() << " blurred";
        EXPECT_EQ(!m.missedTargets().empty(), c.seamsShow) << c.what << "\n"
                                                           << ::testing::PrintToString(m.missedTargets());
    }
}

// Fine noise of a little colour: the luminance as FineNoise's, red and blue each a few levels
// off it at random, so that every channel the measures read has grain of its own.
RgbPicture ColouredNoise(uint32_t side, uint64_t seed) {
    RgbPicture noise{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    ToolRandom random(seed);
    for (size_t i = 0; i < noise.rgb.size(); i += 3) {
        const int v = 60 + int(random.below(120));
        noise.rgb[i] = uint8_t(v + int(random.below(21)) - 10);
        noise.rgb[i + 1] = uint8_t(v);
        noise.rgb[i + 2] = uint8_t(v + int(random.below(21)) - 10);
    }
    return noise;
}

// Each tile's inside moved by `tone` levels of luminance or by a hue at equal luminance (red by
// `hue`, blue against it so that 0.299 R + 0.114 B stays), a tile up and the next down, eased
// in from nothing on the tile's edge lines to the whole step `depth` texels in: the edges
// still continue one another, and the step in tone runs along every tile line as blocks do.
TileSetPicture Blocked(const TileSetPicture& tiles, double tone, double hue, uint32_t depth) {
    const uint32_t n = tiles.tile;
    TileSetPicture blocked = tiles;
    for (int t = 0; t < 16; ++t) {
        const double sign = (t * 7 + t / 4) % 2 == 0 ? 1.0 : -1.0;
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t inside = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
                const double share = sign * std::min(1.0, double(inside) / depth);
                const double change[3] = {share * (tone + hue), share * tone,
                                          share * (tone - hue * 0.299 / 0.114)};
                for (int c = 0; c < 3; ++c)
                    blocked.texel(t, x, y)[c] =
                        uint8_t(std::clamp(std::lround(tiles.texel(t, x, y)[c] + change[c]), 0l, 255l));
            }
    }
    return blocked;
}

TEST(BlockScore, CatchesStepsInToneAndHueOnTheTileLinesThatTheSeamScoresPass) {
    const RgbPicture noise = ColouredNoise(256, 11);
    const PictureFigures figures = MeasurePicture(noise, kTile);
    const TileSetPicture patches = RandomPatches(noise, kTile, 3);
    struct Case {
        const char* what;
        TileSetPicture tiles;
        bool blocksShow;
    };
    const Case cases[] = {
        {"fine noise, random patches", patches, false},
        {"a ramp of 6 levels of tone over a quarter of a tile", Blocked(patches, 6, 0, kTile / 4), true},
        {"a step in hue at equal luminance, 2 texels in", Blocked(patches, 0, 4, 2), true},
    };
    for (const Case& c : cases) {
        const TileSetMeasures m = MeasureTileSet(c.tiles, figures);
        EXPECT_LE(m.grid(), kGridTarget) << c.what;
        EXPECT_LE(m.seamSharp(), kSeamTarget) << c.what;
        EXPECT_LE(m.seamBlurred(), kSeamTarget) << c.what;
        EXPECT_EQ(!m.blocksHidden(), c.blocksShow)
            << c.what << ": block score " << m.blockTone() << " tone, " << m.blockHue() << " hue";
        const std::vector<std::string> missed = m.missedTargets();
        EXPECT_EQ(std::any_of(missed.begin(), missed.end(),
                              [](const std::string& line) { return line.find("blocks") != std::string::npos; }),
                  c.blocksShow)
            << c.what << ": " << ::testing::PrintToString(missed);
        // Off the tile grid the figure sees them too, but a set alone is not judged by it: a
        // design drawn on the grid would read as blocks.
        const TileSetMeasures alone = MeasureTileSetAlone(c.tiles);
        EXPECT_EQ(alone.blockTone() > kBlockTarget || alone.blockHue() > kBlockTarget, c.blocksShow) << c.what;
        EXPECT_TRUE(alone.blocksHidden()) << c.what;
    }
}

// Slabs: fine noise crossed by dark joints every `period` texels both ways.
RgbPicture Slabs(uint32_t side, uint32_t period, uint64_t seed) {
    RgbPicture slabs = FineNoise(side, seed);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            if (x % period < 2 || y % period < 2)
                std::fill_n(slabs.texel(x, y), 3, uint8_t(20));
    return slabs;
}

// Crops of the sample at random places, each place a multiple of `step`.
TileSetPicture PatchesOnSteps(const RgbPicture& sample, uint32_t n, uint32_t step, uint64_t seed) {
    ToolRandom random(seed);
    TileSetPicture tiles(n);
    for (int t = 0; t < 16; ++t) {
        const uint32_t x0 = random.below((sample.width - n) / step) * step;
        const uint32_t y0 = random.below((sample.height - n) / step) * step;
        for (uint32_t y = 0; y < n; ++y)
            std::copy_n(sample.texel(x0, y0 + y), 3 * n, tiles.texel(t, 0, y));
    }
    return tiles;
}

TEST(SeamScore, FarBelowTheSamplesSaysTheSamplesStructureBreaks) {
    // Joints one tile apart: crops taken on the joints keep them on every tile edge, as the
    // sample has them; crops taken anywhere put them anywhere.
    const RgbPicture slabs = Slabs(256, kTile, 7);
    const PictureFigures figures = MeasurePicture(slabs, kTile);
    const TileSetMeasures kept = MeasureTileSet(PatchesOnSteps(slabs, kTile, kTile, 1), figures);
    const TileSetMeasures broken = MeasureTileSet(PatchesOnSteps(slabs, kTile, 1, 1), figures);
    EXPECT_TRUE(kept.structureKept()) << kept.seamSharp() << " sharp, " << kept.seamBlurred() << " blurred";
    EXPECT_TRUE(kept.missedTargets().empty()) << ::testing::PrintToString(kept.missedTargets());
    EXPECT_FALSE(broken.structureKept()) << broken.seamSharp() << " sharp, " << broken.seamBlurred() << " blurred";
    // The seam target alone passes it: its seams score below the sample's.
    EXPECT_LE(broken.seamSharp(), kSeamTarget);
    EXPECT_LE(broken.seamBlurred(), kSeamTarget);
    // Without the sample there is nothing to have kept.
    EXPECT_TRUE(MeasureTileSetAlone(PatchesOnSteps(slabs, kTile, 1, 1)).structureKept());
}

TEST(Measures, ContrastAndMeanAreTheMapsOverTheSampleAndBothWaysOff) {
    const RgbPicture sample = Stones(256, 256, 5);
    const PictureFigures figures = MeasurePicture(sample, kTile);
    const TileSetPicture patches = RandomPatches(sample, kTile, 4);
    const TileSetMeasures plain = MeasureTileSet(patches, figures);
    struct Case {
        const char* what;
        int (*change)(int v); // on each 8-bit channel value
        double contrast;      // of the changed set over the plain one
        const char* missed;   // a word of the line that says so
    };
    const Case cases[] = {
        {"halfway to mid grey", [](int v) { return (v + 128) / 2; }, 0.5, "loses contrast"},
        {"spread by a quarter around 100", [](int v) { return std::clamp(100 + (v - 100) * 5 / 4, 0, 255); }, 1.25,
         "gains contrast"},
        {"darker by a tenth", [](int v) { return v * 9 / 10; }, 0.9, "darker"},
    };
    for (const Case& c : cases) {
        TileSetPicture changed = patches;
        for (uint8_t& v : changed.rgb)
            v = uint8_t(c.change(v));
        const TileSetMeasures m = MeasureTileSet(changed, figures);
        EXPECT_NEAR(m.contrast() / plain.contrast(), c.contrast, 0.03) << c.what;
        const std::vector<std::string> missed = m.missedTargets();
        EXPECT_TRUE(std::any_of(missed.begin(), missed.end(),
                                [&](const std::string& line) { return line.find(c.missed) != std::string::npos; }))
            << c.what << ": " << ::testing::PrintToString(missed);
    }
    EXPECT_NEAR(plain.meanRatio(), 1.0, 0.05);
}

TEST(Measures, AreMediansOverTheFiveMapsTheSameOnEveryRunAndThread) {
    const RgbPicture sample = Stones(256, 256, 8);
    const TileSetPicture tiles = RandomPatches(sample, kTile, 6);
    const PictureFigures figures = MeasurePicture(sample, kTile);
    WorkCrew crew(4);
    const TileSetMeasures alone = MeasureTileSet(tiles, figures),
                          crewed = MeasureTileSet(tiles, figures, &crew);
    // The maps painted whole, measured one by one as any picture is.
    std::vector<double> grids, seams, spreads;
    for (const uint64_t seed : kMeasureMapSeeds) {
        const RgbPicture map{kMeasureCells * kTile, kMeasureCells * kTile,
                             PaintTileMap(tiles, RandomTileMap(kMeasureCells, seed), kMeasureCells)};
        const PictureFigures f = MeasurePicture(map, kTile);
        grids.push_back(f.grid);
        seams.push_back(f.seamSharp);
        spreads.push_back(f.spread);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (const TileSetMeasures* m : {&alone, &crewed}) {
        EXPECT_NEAR(m->map.grid, median(grids), 1e-9);
        EXPECT_NEAR(m->map.seamSharp, median(seams), 1e-9);
        EXPECT_NEAR(m->map.spread, median(spreads), 1e-9);
    }
    EXPECT_EQ(alone.map.seamBlurred, crewed.map.seamBlurred);
    EXPECT_EQ(alone.map.mean, crewed.map.mean);
    // The maps differ from one another: one map alone would be a draw, not a measure.
    EXPECT_NE(*std::min_element(grids.begin(), grids.end()), *std::max_element(grids.begin(), grids.end()));
}

} // namespace
