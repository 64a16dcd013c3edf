// The maker library: the grid and cut measures, progress and cancellation, determinism, the
// structure warning, the format rules and whole-file writing.
#include "cut_measure.h"
#include "grid_score.h"
#include "maker_fixtures.h"
#include "make_progress.h"
#include "quilt_method.h"
#include "sample_scale.h"
#include "tileset_check.h"
#include "tile_map.h"
#include "tileset_maker.h"
#include "tileset_preview.h"
#include "tool_random.h"
#include "tool_runner.h"
#include "work_crew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <thread>

namespace {

RgbPicture Picture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    return RgbPicture{width, height, rgb};
}

// Independent of the library: the correlation of the luminance with itself shifted by d, summed
// over the overlap in the plainest way.
double BruteCorrelation(const RgbPicture& p, bool alongX, uint32_t d) {
    auto lum = [&](uint32_t x, uint32_t y) {
        const uint8_t* t = p.texel(x, y);
        return 0.299 * t[0] + 0.587 * t[1] + 0.114 * t[2];
    };
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (uint32_t y = 0; y + (alongX ? 0 : d) < p.height; ++y)
        for (uint32_t x = 0; x + (alongX ? d : 0) < p.width; ++x) {
            const double a = lum(x, y), b = alongX ? lum(x + d, y) : lum(x, y + d);
            n += 1, sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
    const double cov = sab / n - sa / n * sb / n;
    return cov / std::sqrt((saa / n - sa / n * sa / n) * (sbb / n - sb / n * sb / n));
}

// A dim, finely textured ground strewn with bright round features, about one in every 16 x 16 texels
// at random places: every piece a 32-texel tile could take holds strong features. A
// maker that builds all sixteen tiles from the same few pieces repeats those features in every
// tile, one tile apart: the earlier maker scored 0.42 above this sample at tile 32.
RgbPicture StrongFeatures() {
    RgbPicture p = SmoothNoise(256, 3, 7);
    for (uint8_t& v : p.rgb)
        v = uint8_t(40 + v / 4);
    ToolRandom random(11);
    for (int k = 0; k < 256; ++k) {
        const double fx = random.range(0, 256), fy = random.range(0, 256);
        for (int64_t y = int64_t(fy) - 5; y <= int64_t(fy) + 5; ++y)
            for (int64_t x = int64_t(fx) - 5; x <= int64_t(fx) + 5; ++x) {
                const double r = std::hypot(double(x) + 0.5 - fx, double(y) + 0.5 - fy);
                if (x < 0 || y < 0 || x >= 256 || y >= 256 || r >= 2.5)
                    continue;
                const double light = 1.0 - r / 4.0;
                uint8_t* t = p.texel(uint32_t(x), uint32_t(y));
                t[0] = uint8_t(120 + 130 * light), t[1] = uint8_t(100 + 120 * light), t[2] = uint8_t(60 + 60 * light);
            }
    }
    return p;
}

MakeResult Make(const RgbPicture& sample, uint32_t tile, uint64_t seed, RgbPicture* out, int threads = 0) {
    MakeOptions options;
    options.tile = tile;
    options.seed = seed;
    options.threads = threads;
    return MakeTileSet(sample, options, MakeProgress{}, out);
}

TEST(GridScore, IsTheCorrelationOneTileApartAgainstThreeAndFiveQuartersOfATile) {
    // Against a plain implementation of the definition, on pictures of several kinds.
    const RgbPicture noise = Picture(97, 80, PatternPixels(97, 80, 3, 5));
    const RgbPicture smooth = SmoothNoise(120, 9, 3);
    for (const RgbPicture* p : {&noise, &smooth})
        for (uint32_t n : {8u, 16u, 32u}) {
            double expected = -1e9;
            for (bool alongX : {true, false})
                if ((alongX ? p->width : p->height) > (5 * n + 3) / 4)
                    expected = std::max(expected, BruteCorrelation(*p, alongX, n) -
                                                      (BruteCorrelation(*p, alongX, 3 * n / 4) +
                                                       BruteCorrelation(*p, alongX, (5 * n + 3) / 4)) /
                                                          2);
            EXPECT_NEAR(GridScore(*p, n), expected, 1e-4) << p->width << " wide, n " << n;
        }
}

TEST(GridScore, SeesARepeatOfTheTileWidthAlongEitherAxisAndNothingInNoise) {
    // Random texels repeated every 16 texels across (and, in the second picture, only down).
    const RgbPicture rows = Picture(16, 64, PatternPixels(16, 64, 3, 9));
    RgbPicture across{256, 64, std::vector<uint8_t>(256 * 64 * 3)}, down{64, 256, std::vector<uint8_t>(64 * 256 * 3)};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            std::copy_n(rows.texel(x % 16, y), 3, across.texel(x, y));
            std::copy_n(rows.texel(x % 16, y), 3, down.texel(y, x));
        }
    EXPECT_GT(GridScore(across, 16), 0.9);
    EXPECT_GT(GridScore(down, 16), 0.9);
    EXPECT_LT(GridScore(across, 12), 0.1) << "a different tile width sees no repeat";
    const RgbPicture noise = Picture(256, 256, PatternPixels(256, 256, 3, 2));
    EXPECT_LT(std::abs(GridScore(noise, 16)), 0.05);
    // Too small for 5/4 of a tile along both axes, or flat: nothing to measure.
    EXPECT_EQ(GridScore(Picture(20, 20, PatternPixels(20, 20, 3)), 16), 0.0);
    EXPECT_EQ(GridScore(Picture(64, 64, std::vector<uint8_t>(64 * 64 * 3, 90)), 16), 0.0);
}

TEST(Maker, HidesTheGridOfASampleWithStrongFeaturesInEveryPiece) {
    const RgbPicture sample = StrongFeatures();
    RgbPicture set;
    const MakeResult result = Make(sample, 32, 1, &set);
    ASSERT_EQ(result.status, MakeStatus::Made) << result.error;
    EXPECT_NEAR(result.sample_grid_score, GridScore(sample, 32), 1e-12);
    EXPECT_NEAR(result.grid_score, TileSetGridScore(set), 1e-12);
    // One map's score swings with its draw: the median over maps that the make never saw.
    std::vector<double> scores;
    for (uint64_t mapSeed = 101; mapSeed <= 107; ++mapSeed)
        scores.push_back(TileMapGridScore(AsTiles(set), 16, mapSeed));
    std::sort(scores.begin(), scores.end());
    EXPECT_LE(scores[scores.size() / 2] - result.sample_grid_score, kGridShows)
        << "median grid " << scores[scores.size() / 2] << ", sample " << result.sample_grid_score;
    EXPECT_LE(result.worst_cut, result.cut_limit);
    // A set whose sixteen tiles are one and the same piece shows the grid plainly.
    RgbPicture same = set;
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            std::copy_n(sample.texel(x % 32 + 40, y % 32 + 40), 3, same.texel(x, y));
    EXPECT_GT(TileSetGridScore(same) - result.sample_grid_score, 0.5);
}

TEST(CutMeasure, CatchesACutWhereThePiecesDisagree) {
    const RgbPicture sample = SmoothNoise(160, 12, 4);
    const uint32_t n = 32;
    TileSetPicture tiles;
    std::vector<std::vector<uint8_t>> owners;
    ASSERT_EQ(QuiltSet(sample, n, 3, &tiles, &owners), QuiltOutcome::Made);
    const double limit = CutLimitOfSample(sample);
    const CutFigures made = MeasureCuts(tiles, owners);
    EXPECT_GT(made.cuts, 16);
    EXPECT_LE(made.worst, limit);

    // Misplace one cut: in tile 5 the interior side of the left band's cut takes texels from
    // another part of the sample, so the cut runs where the two sides do not match.
    TileSetPicture misplaced = tiles;
    const std::vector<uint8_t>& owner = owners[5];
    for (uint32_t y = 1; y + 1 < n; ++y)
        for (uint32_t x = 1; x < n / 2; ++x)
            if (owner[size_t(y) * n + x] == kPieceInterior && owner[size_t(y) * n + x - 1] == kPieceLeft)
                for (uint32_t k = 0; k < 3 && x + k < n; ++k)
                    std::copy_n(sample.texel(150 - x - k, 159 - y), 3, misplaced.texel(5, x + k, y));
    const CutFigures wrong = MeasureCuts(misplaced, owners);
    EXPECT_GT(wrong.worst, limit);
    EXPECT_EQ(wrong.worstTile, 5);
}

TEST(Maker, WarnsAndSuggestsATileSizeWhenFeaturesAreLargeForTheTile) {
    const RgbPicture blobs = SmoothNoise(256, 40, 5);
    RgbPicture set;
    const MakeResult result = Make(blobs, 16, 1, &set);
    ASSERT_EQ(result.status, MakeStatus::Made) << result.error;
    EXPECT_EQ(result.suggested_tile, SuggestTileSize(blobs));
    EXPECT_GT(result.suggested_tile, 16u);
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_NE(result.warnings[0].find("--tile " + std::to_string(result.suggested_tile)), std::string::npos)
        << result.warnings[0];
    EXPECT_TRUE(TileSetFormatError(set).empty());
    // Fine features ask for no larger tile than 64 (smaller tiles put what recurs closer
    // together); a small sample caps the suggestion at a quarter of its side.
    EXPECT_EQ(SuggestTileSize(SmoothNoise(256, 2, 5)), 64u);
    EXPECT_EQ(SuggestTileSize(SmoothNoise(128, 2, 5)), 32u);
    EXPECT_EQ(SuggestTileSize(SmoothNoise(40, 20, 5)), 8u);
    EXPECT_EQ(SuggestTileSize(SmoothNoise(256, 40, 5)), 64u);
}

// Features too large for the tile: the advice leads with what this sample allows (the tile size
// that suits it, or where none does the largest it allows), and a larger sample is named only up
// to the size photographs have. A tile is said to suit only where a make at it finds the
// features fitting: the message once called 27-texel features large for tiles of 128 and in
// the same breath said tiles of 128 suited the sample.
TEST(Maker, AdviceOnLargeFeaturesLeadsWithWhatTheSampleAllows) {
    const RgbPicture wide = SmoothNoise(512, 24, 7);
    RgbPicture strip{512, 96, std::vector<uint8_t>(wide.rgb.begin(), wide.rgb.begin() + 512 * 96 * 3)};
    // One slow ramp over the picture: its features are as large as the sample allows.
    RgbPicture ramp = SmoothNoise(512, 2, 9);
    for (uint32_t y = 0; y < ramp.height; ++y)
        for (uint32_t x = 0; x < ramp.width; ++x)
            for (int k = 0; k < 3; ++k)
                ramp.texel(x, y)[k] = uint8_t(ramp.texel(x, y)[k] / 16 + (x + y) / 5);
    struct Case {
        const char* what;
        RgbPicture sample;
        uint32_t tile;
        std::string lead;
        bool namesALargerSample;
    };
    const std::vector<Case> cases = {
        {"fine blobs", SmoothNoise(256, 6, 5), 16, "--tile 64 suits this sample", false},
        {"blobs", SmoothNoise(256, 40, 5), 16, "--tile 64, the largest tile this sample allows, comes closest", true},
        {"blobs at the largest tile", SmoothNoise(256, 40, 5), 64,
         "at the default scale no tile this sample allows fits them (64 is the largest)", true},
        {"a strip too short for the tile", strip, 32, "the sample is small for tiles of 32: --tile 16 suits it", true},
        {"features beyond any photograph's", ramp, 32, "--tile 128, the largest tile this sample allows, comes closest",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbPicture set;
        const MakeResult result = Make(c.sample, c.tile, 1, &set);
        ASSERT_EQ(result.status, MakeStatus::Made) << result.error;
        ASSERT_FALSE(result.warnings.empty());
        const std::string& warning = result.warnings[0];
        const std::string cut = "the tile edges may cut through them; ";
        ASSERT_NE(warning.find(cut), std::string::npos) << warning;
        EXPECT_EQ(warning.substr(warning.find(cut) + cut.size(), c.lead.size()), c.lead) << warning;
        const size_t larger = warning.find("a sample of at least ");
        EXPECT_EQ(larger != std::string::npos, c.namesALargerSample) << warning;
        if (larger != std::string::npos) {
            EXPECT_LE(std::stoul(warning.substr(larger + 21)), 8192u) << warning;
        }
        // The size the fit is judged by is the one the message names.
        const std::string fits = "whose cuts pass round features of up to " +
                                 std::to_string(int(std::lround(FittingFeatureScale(c.tile)))) + " (an eighth of a tile)";
        EXPECT_NE(warning.find(fits), std::string::npos) << warning;
        // A tile said to suit, a make at it bears out (and "blobs at the largest tile" is where
        // the blobs' closest one says they still do not fit).
        EXPECT_EQ(warning.find(" suits this sample") != std::string::npos,
                  result.suggested_fits && result.suggested_tile > c.tile)
            << warning;
        if (result.suggested_fits && result.suggested_tile > c.tile) {
            const MakeResult there = Make(c.sample, result.suggested_tile, 1, &set);
            ASSERT_EQ(there.status, MakeStatus::Made) << there.error;
            EXPECT_FALSE(std::any_of(there.warnings.begin(), there.warnings.end(),
                                     [](const std::string& w) { return w.find("large for tiles") != std::string::npos; }))
                << ::testing::PrintToString(there.warnings);
        }
    }
}

TEST(Maker, GivesTheSameBytesForASeedWhateverTheThreadsAndOtherBytesForAnotherSeed) {
    const RgbPicture sample = SmoothNoise(128, 6, 8);
    RgbPicture one, four, other;
    ASSERT_EQ(Make(sample, 16, 5, &one, 1).status, MakeStatus::Made);
    ASSERT_EQ(Make(sample, 16, 5, &four, 4).status, MakeStatus::Made);
    ASSERT_EQ(Make(sample, 16, 6, &other, 4).status, MakeStatus::Made);
    EXPECT_EQ(one.rgb, four.rgb);
    EXPECT_NE(one.rgb, other.rgb);
    EXPECT_EQ(one.width, 64u);
    EXPECT_EQ(one.height, 64u);
}

TEST(Maker, ReportsProgressOnTheCallingThreadUpToOne) {
    const RgbPicture sample = SmoothNoise(160, 6, 2);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<double> fractions;
    bool elsewhere = false;
    MakeProgress progress;
    progress.report = [&](const std::string& step, double fraction) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        EXPECT_FALSE(step.empty());
        fractions.push_back(fraction);
    };
    MakeOptions options;
    options.tile = 32;
    RgbPicture set;
    ASSERT_EQ(MakeTileSet(sample, options, progress, &set).status, MakeStatus::Made);
    EXPECT_FALSE(elsewhere);
    ASSERT_GE(fractions.size(), 5u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
}

TEST(Maker, StopsWhenCancelledAndLeavesTheOutputAsItWas) {
    const RgbPicture sample = SmoothNoise(256, 6, 2);
    MakeOptions options;
    options.tile = 32;
    for (const double at : {0.0, 0.1, 0.5, 0.9}) {
        std::atomic<bool> cancel{at == 0.0};
        MakeProgress progress;
        progress.cancel = &cancel;
        progress.report = [&](const std::string&, double fraction) {
            if (fraction >= at)
                cancel = true;
        };
        RgbPicture untouched{1, 1, {1, 2, 3}};
        const MakeResult result = MakeTileSet(sample, options, progress, &untouched);
        EXPECT_EQ(result.status, MakeStatus::Cancelled) << "cancelled at " << at;
        EXPECT_EQ(untouched.width, 1u);
        EXPECT_EQ(untouched.rgb, (std::vector<uint8_t>{1, 2, 3}));
    }
}

// Fine grey noise: a random value per texel, blurred with a Gaussian of sigma 2 (wrapping
// round) and stretched so that 2 % of the texels are black and 2 % white.
RgbPicture BlurredNoise(uint32_t side, uint64_t seed) {
    ToolRandom random(seed);
    std::vector<double> v(size_t(side) * side);
    for (double& x : v)
        x = random.range(0, 255);
    std::vector<double> kernel;
    for (int d = -6; d <= 6; ++d)
        kernel.push_back(std::exp(-d * d / 8.0));
    const double weight = std::accumulate(kernel.begin(), kernel.end(), 0.0);
    for (const bool alongX : {true, false}) {
        std::vector<double> blurred(v.size());
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                double sum = 0;
                for (uint32_t k = 0; k < kernel.size(); ++k) {
                    const uint32_t xx = alongX ? (x + side + k - 6) % side : x;
                    const uint32_t yy = alongX ? y : (y + side + k - 6) % side;
                    sum += kernel[k] * v[size_t(yy) * side + xx];
                }
                blurred[size_t(y) * side + x] = sum / weight;
            }
        v = blurred;
    }
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const double low = sorted[sorted.size() / 50], high = sorted[sorted.size() - 1 - sorted.size() / 50];
    RgbPicture p{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    for (size_t i = 0; i < v.size(); ++i)
        std::fill_n(&p.rgb[i * 3], 3, uint8_t(std::lround(std::clamp(255 * (v[i] - low) / (high - low), 0.0, 255.0))));
    return p;
}

TEST(Maker, NeverReportsASetWhoseEdgesTheCheckRefuses) {
    // At tiles of 4 almost every texel lies beside a cut, and the blend, which keeps the edge
    // lines as the sample has them, flattens the lines inside a tile below what the check holds
    // an edge to: on such samples the best finalist had up to 7 of 64 edges the check refused,
    // and make reported success. The maker now takes the next finalist that passes.
    for (uint64_t sampleSeed = 1; sampleSeed <= 12; ++sampleSeed) {
        const RgbPicture sample = BlurredNoise(128, sampleSeed);
        for (uint32_t tile : {4u, 8u}) {
            RgbPicture set;
            const MakeResult result = Make(sample, tile, 1, &set, 2);
            ASSERT_EQ(result.status, MakeStatus::Made) << result.error;
            for (const EdgeReport& edge : CheckTileSetEdges(AsTiles(set)))
                EXPECT_TRUE(edge.ok) << "sample " << sampleSeed << ", tiles of " << tile << ": tile " << edge.tile
                                     << " " << TileSideName(edge.side) << ", across " << edge.worstAcross
                                     << ", limit " << edge.limit;
        }
    }
}

TEST(Maker, OffersItsFinalistsBestFirstAndReturnsNoneWhenEveryOneIsRefused) {
    const RgbPicture sample = SmoothNoise(160, 6, 4);
    TileSetPicture tiles(1);
    std::vector<std::vector<uint8_t>> owners{{7}};
    std::vector<std::vector<uint8_t>> offered;
    const QuiltFinish refuse = [&](TileSetPicture* set) {
        offered.push_back(set->rgb);
        return false;
    };
    EXPECT_EQ(QuiltSet(sample, 16, 3, &tiles, &owners, refuse), QuiltOutcome::NoneTaken);
    EXPECT_EQ(tiles.tile, 1u);
    EXPECT_EQ(owners, (std::vector<std::vector<uint8_t>>{{7}}));
    ASSERT_GE(offered.size(), 2u);
    EXPECT_NE(offered[0], offered[1]);

    // Taking the third, the maker returns the third offered, touched as `finish` left it; with
    // no `finish`, the first.
    int count = 0;
    const QuiltFinish third = [&](TileSetPicture* set) {
        set->rgb[0] = 1;
        return ++count == 3;
    };
    ASSERT_EQ(QuiltSet(sample, 16, 3, &tiles, &owners, third), QuiltOutcome::Made);
    std::vector<uint8_t> expected = offered[2];
    expected[0] = 1;
    EXPECT_EQ(tiles.rgb, expected);
    ASSERT_EQ(QuiltSet(sample, 16, 3, &tiles, &owners), QuiltOutcome::Made);
    EXPECT_EQ(tiles.rgb, offered[0]);
}

// The tile pairs whose swap the edge check would not see.
std::vector<std::pair<int, int>> UnseenSwaps(const TileSetPicture& set) {
    std::vector<std::pair<int, int>> unseen;
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            TileSetPicture swapped = set;
            for (uint32_t y = 0; y < set.tile; ++y)
                std::swap_ranges(swapped.texel(a, 0, y), swapped.texel(a, 0, y) + 3 * set.tile, swapped.texel(b, 0, y));
            const std::vector<EdgeReport> edges = CheckTileSetEdges(swapped);
            if (std::all_of(edges.begin(), edges.end(), [](const EdgeReport& e) { return e.ok; }))
                unseen.emplace_back(a, b);
        }
    return unseen;
}

bool Warns(const MakeResult& result, const std::string& text) {
    return std::any_of(result.warnings.begin(), result.warnings.end(),
                       [&](const std::string& w) { return w.find(text) != std::string::npos; });
}

// Where no candidate's colours can be told apart (fine noise, far below what the check allows
// across an edge), the set is still made, and make says that a misplaced tile would pass.
TEST(Maker, SaysSoWhenATileInTheWrongPlaceWouldPassTheCheck) {
    RgbPicture sample{64, 64, std::vector<uint8_t>(64 * 64 * 3)};
    ToolRandom random(5);
    for (uint8_t& v : sample.rgb)
        v = uint8_t(120 + random.below(3));
    RgbPicture set;
    const MakeResult result = Make(sample, 16, 1, &set, 2);
    ASSERT_EQ(result.status, MakeStatus::Made) << result.error;
    EXPECT_FALSE(UnseenSwaps(AsTiles(set)).empty());
    EXPECT_TRUE(Warns(result, "two tiles put in each other's place would pass check"));
}

TEST(Maker, ReturnsTheFirstSetTheFallbackTookWhereFinishTakesNone) {
    const RgbPicture sample = SmoothNoise(160, 6, 4);
    TileSetPicture tiles(1);
    std::vector<std::vector<uint8_t>> owners;
    std::vector<std::vector<uint8_t>> offered;
    const QuiltFinish refuse = [&](TileSetPicture* set) {
        offered.push_back(set->rgb);
        return false;
    };
    int fallbacks = 0;
    const QuiltFinish second = [&](TileSetPicture*) { return ++fallbacks >= 2; };
    bool tookFallback = false;
    ASSERT_EQ(QuiltSet(sample, 16, 3, &tiles, &owners, refuse, second, &tookFallback), QuiltOutcome::Made);
    EXPECT_TRUE(tookFallback);
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(tiles.rgb, offered[1]);
    EXPECT_EQ(owners.size(), 16u);
    // A finish that takes one leaves the fallback aside.
    tookFallback = false;
    ASSERT_EQ(QuiltSet(sample, 16, 3, &tiles, &owners, [](TileSetPicture*) { return true; }, second, &tookFallback),
              QuiltOutcome::Made);
    EXPECT_FALSE(tookFallback);
    EXPECT_EQ(tiles.rgb, offered[0]);
}

TEST(Maker, RefusesBadTileSizesAndSmallSamplesWithAMessage) {
    const RgbPicture sample = SmoothNoise(64, 6, 2);
    RgbPicture set;
    for (uint32_t tile : {0u, 2u, 12u, 1024u}) {
        const MakeResult result = Make(sample, tile, 1, &set);
        EXPECT_EQ(result.status, MakeStatus::Failed) << tile;
        EXPECT_NE(result.error.find("power of two"), std::string::npos) << result.error;
    }
    const MakeResult small = Make(sample, 64, 1, &set);
    EXPECT_EQ(small.status, MakeStatus::Failed);
    EXPECT_NE(small.error.find("need at least 128 x 128"), std::string::npos) << small.error;
    RgbPicture broken{64, 64, std::vector<uint8_t>(10)};
    EXPECT_EQ(Make(broken, 16, 1, &set).status, MakeStatus::Failed);
    EXPECT_TRUE(set.rgb.empty());
}

TEST(FormatRules, NameEachBrokenRuleAndPassATileSet) {
    EXPECT_EQ(TileSetFormatError(Picture(64, 64, std::vector<uint8_t>(64 * 64 * 3))), "");
    EXPECT_NE(TileSetFormatError(Picture(64, 32, {})).find("a tile set is square"), std::string::npos);
    EXPECT_NE(TileSetFormatError(Picture(24, 24, {})).find("has a side of 24 texels"), std::string::npos);
    TempDir dir;
    EXPECT_EQ(TileSetFileFormatError(MediaFile("flat")), "");
    const std::string rgba = WritePng8File(dir, "rgba.png", 64, 64, 4, PatternPixels(64, 64, 4));
    EXPECT_NE(TileSetFileFormatError(rgba).find("RGB without alpha"), std::string::npos);
    EXPECT_NE(TileSetFileFormatError(dir.file("missing.png")).find("cannot open"), std::string::npos);
}

TEST(WriteTileSetPng, WritesWholeFilesOrNothing) {
    TempDir dir;
    const RgbPicture picture = Picture(16, 16, PatternPixels(16, 16, 3));
    std::string error;
    ASSERT_TRUE(WriteTileSetPng(dir.file("set.png"), picture, &error)) << error;
    EXPECT_EQ(ReadTileSetFile(dir.file("set.png")).rgb, picture.rgb);
    // Only the file itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    const std::string nowhere = dir.file("no-such-folder/set.png");
    EXPECT_FALSE(WriteTileSetPng(nowhere, picture, &error));
    EXPECT_NE(error.find(nowhere + ": cannot write"), std::string::npos) << error;
    EXPECT_FALSE(CanWriteFile(nowhere, &error));
    EXPECT_FALSE(CanWriteFile(dir.path(), &error));
    EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
    EXPECT_TRUE(CanWriteFile(dir.file("new.png"), &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.png")));
    EXPECT_FALSE(WriteTileSetPng(dir.file("odd.png"), RgbPicture{16, 16, {1, 2}}, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("odd.png")));
}

TEST(Preview, PaintsTheDemosFirstMapAndLeavesTheDemosSequenceAlone) {
    // Each tile one grey, its own index, so the picture names the tile of each cell.
    TileSetPicture tiles(4);
    for (int t = 0; t < 16; ++t)
        for (uint32_t y = 0; y < 4; ++y)
            std::fill_n(tiles.texel(t, 0, y), 12, uint8_t(t));
    const uint32_t before = TileMapRandomState();
    std::vector<uint8_t> other;
    std::thread elsewhere([&] { other = RenderTileMapPreview(tiles, 8); });
    const std::vector<uint8_t> picture = RenderTileMapPreview(tiles, 8);
    elsewhere.join();
    EXPECT_EQ(TileMapRandomState(), before);
    EXPECT_EQ(picture, other);
    // The first row of the demo's first map after start.
    const int row0[8] = {0, 12, 9, 2, 2, 15, 12, 4};
    for (uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(picture[size_t(4 * x + 1) * 3], row0[x]) << "cell " << x;
}

} // namespace
