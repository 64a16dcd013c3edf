// The maker's entry points: making, measuring, format rules and writing.
#include "tileset_maker.h"

#include "cut_measure.h"
#include "grid_score.h"
#include "light_flattening.h"
#include "make_progress.h"
#include "png_input.h"
#include "png_output.h"
#include "quilt_method.h"
#include "sample_period.h"
#include "sample_scale.h"
#include "tileset_check.h"
#include "tileset_measures.h"
#include "tileset_preview.h"
#include "work_crew.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Halves a picture by 2 x 2 boxes (a last odd row or column is dropped).
RgbPicture Halved(const RgbPicture& picture) {
    RgbPicture half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    half.rgb.resize(size_t(half.width) * half.height * 3);
    for (uint32_t y = 0; y < half.height; ++y)
        for (uint32_t x = 0; x < half.width; ++x)
            for (int c = 0; c < 3; ++c)
                half.texel(x, y)[c] = uint8_t(
                    (picture.texel(2 * x, 2 * y)[c] + picture.texel(2 * x + 1, 2 * y)[c] +
                     picture.texel(2 * x, 2 * y + 1)[c] + picture.texel(2 * x + 1, 2 * y + 1)[c] + 2) /
                    4);
    return half;
}

TileSetPicture AsTileSet(const RgbPicture& picture) {
    TileSetPicture tiles(picture.width / 4);
    tiles.rgb = picture.rgb;
    return tiles;
}

std::string Figure(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Every tile appears as often as any other in a tile map, so the set's mean brightness is the
// surface's. The choice of pieces can lean to the lighter or darker parts of a sample; where the
// set's luminance mean strays more than 1.5 % from that of the sample's part in focus (the whole
// sample, but for a photograph's blurred background or sky, which no piece comes from), every
// texel is moved by the same amount, which keeps every difference between texels (contrast,
// edges, cuts).
void KeepBrightness(double sampleMean, TileSetPicture* set) {
    double sum = 0;
    for (size_t i = 0; i + 2 < set->rgb.size(); i += 3)
        sum += 0.299 * set->rgb[i] + 0.587 * set->rgb[i + 1] + 0.114 * set->rgb[i + 2];
    const double mean = sum / double(std::max<size_t>(1, set->rgb.size() / 3));
    if (sampleMean <= 0 || std::abs(mean / sampleMean - 1.0) <= 0.015)
        return;
    const int shift = int(std::lround(sampleMean - mean));
    for (uint8_t& v : set->rgb)
        v = uint8_t(std::clamp(int(v) + shift, 0, 255));
}

// How many of the 64 tile edges `check` would refuse.
int FailedEdges(const TileSetPicture& set) {
    const std::vector<EdgeReport> reports = CheckTileSetEdges(set);
    return int(std::count_if(reports.begin(), reports.end(), [](const EdgeReport& r) { return !r.ok; }));
}

// Whether `check` would refuse the set with any two of its tiles put in each other's place.
// Where the two colours of an edge come out alike (a weave whose pieces are all taken in one
// phase of it), a misplaced tile would pass unseen, and the check could not tell a set put
// together wrongly from the right one.
bool SwapsShow(const TileSetPicture& set) {
    TileSetPicture swapped = set;
    auto swap = [&](int a, int b) {
        for (uint32_t y = 0; y < set.tile; ++y)
            std::swap_ranges(swapped.texel(a, 0, y), swapped.texel(a, 0, y) + 3 * size_t(set.tile), swapped.texel(b, 0, y));
    };
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            swap(a, b);
            const bool shows = FailedEdges(swapped) > 0;
            swap(a, b);
            if (!shows)
                return false;
        }
    return true;
}

} // namespace

double GridScore(const RgbPicture& picture, uint32_t n) {
    if (picture.rgb.size() != size_t(picture.width) * picture.height * 3)
        return 0;
    const std::vector<float> lum = LuminanceOf(picture);
    return GridScoreOfRows(RowsOf(lum, picture.width, picture.height), n);
}

double FeatureScale(const RgbPicture& sample) {
    // Large samples are measured halved (and the scale doubled back): the scale is a coarse
    // figure, and the full-size search would cost seconds.
    if (sample.width > 512 && sample.height > 512 && sample.width >= 16 && sample.height >= 16)
        return 2 * FeatureScale(Halved(sample));
    const std::vector<float> lum = LuminanceOf(sample);
    const LuminanceRows rows = RowsOf(lum, sample.width, sample.height);
    const double threshold = std::exp(-1.0);
    double scale = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const bool alongX = axis == 0;
        const uint32_t limit = (alongX ? sample.width : sample.height) / 2;
        double previous = 1.0;
        uint32_t previousD = 0;
        double found = double(limit);
        for (uint32_t d = 1; d <= limit; d += std::max(1u, d / 8)) {
            const double rho = ShiftCorrelation(rows, alongX, d);
            if (rho <= threshold) {
                // Where the straight line between the last two shifts crosses the threshold.
                found = double(previousD) + double(d - previousD) * (previous - threshold) / (previous - rho);
                break;
            }
            previous = rho;
            previousD = d;
        }
        scale = std::max(scale, found);
    }
    return scale;
}

namespace {

constexpr uint32_t kLeastSuggestedTile = 64;

// SuggestTileSize for a sample whose feature scale is already measured.
uint32_t SuggestTileSizeFor(const RgbPicture& sample, double featureScale) {
    const uint32_t shorter = std::min(sample.width, sample.height);
    uint32_t largest = 4; // the largest tile suggested: at most a quarter of the shorter side
    while (largest < 512 && 4 * (2 * largest) <= shorter)
        largest *= 2;
    // Never below 64 where the sample allows: the sixteen tiles repeat every four tiles or so
    // whatever their size, so smaller tiles put what recurs closer together. Fine gravel, grass
    // and concrete made into 32-texel tiles showed a plain lattice of recurring specks where the
    // same samples at 64 hid their grid far better.
    uint32_t tile = std::min(kLeastSuggestedTile, largest);
    while (tile < largest &&
           featureScale * SmallestScale(sample.width, sample.height, tile) > FittingFeatureScale(tile))
        tile *= 2;
    return tile;
}

} // namespace

uint32_t SuggestTileSize(const RgbPicture& sample) {
    if (std::min(sample.width, sample.height) < 8 || sample.rgb.size() != size_t(sample.width) * sample.height * 3)
        return 0;
    return SuggestTileSizeFor(sample, FeatureScale(sample));
}

// MeasurePeriod, on a large sample halved until it is no longer (the search costs its area
// times its side).
static SamplePeriod PeriodOfSample(const RgbPicture& sample, const std::atomic<bool>* cancel = nullptr) {
    if (std::min(sample.width, sample.height) > 640) {
        SamplePeriod half = PeriodOfSample(Halved(sample), cancel);
        half.across *= 2;
        half.down *= 2;
        return half;
    }
    return MeasurePeriod(sample, cancel);
}

// The factor MakeTileSet takes a sample of width x height at, its default choice and its
// period already measured; where only a part of the period fits, *period keeps that part.
static double MakeScale(uint32_t width, uint32_t height, const MakeOptions& options, const ScaleChoice& choice,
                        SamplePeriod* period) {
    const uint32_t n = options.tile;
    double scale = options.scale > 0 ? std::min(1.0, options.scale) : choice.factor;
    // A strongly periodic sample is scaled, where it may be, so that a tile holds a whole number
    // of its periods (of the stronger axis); the other axis is taken as it comes.
    const bool acrossFirst = period->strengthAcross >= period->strengthDown;
    if (options.scale == 0 && (acrossFirst ? period->across : period->down) > 0) {
        // The whole period if a scale lets it fit, else the part that keeps the courses.
        for (const bool whole : {true, false}) {
            double& p = acrossFirst ? period->across : period->down;
            const double part = acrossFirst ? period->partAcross : period->partDown;
            if (!whole) {
                if (part <= 0)
                    break;
                p = part;
            }
            const double fitting = PeriodFittingScale(n, p, choice.factor);
            // Within 2 % of the sample's own size the period fits as it is (WholePeriods' slack).
            if (fitting > 0.98 && choice.factor == 1.0)
                return 1.0;
            if (fitting >= 0.75 * SmallestScale(width, height, n))
                return fitting;
        }
    }
    return scale;
}

double ChooseMakeScale(const RgbPicture& sample, const MakeOptions& options, bool* fit) {
    const double featureScale = FeatureScale(sample);
    const ScaleChoice choice = ChooseScale(sample.width, sample.height, featureScale, options.tile);
    SamplePeriod period = PeriodOfSample(sample);
    const double factor = MakeScale(sample.width, sample.height, options, choice, &period);
    if (fit != nullptr)
        *fit = featureScale * factor <= FittingFeatureScale(options.tile) * 1.05;
    return factor;
}

RgbPicture ScaledSample(const RgbPicture& sample, double factor) {
    if (factor >= 1.0)
        return sample;
    uint32_t width = 0, height = 0;
    ScaledSize(sample.width, sample.height, factor, &width, &height);
    return AreaAveraged(sample, width, height);
}

uint32_t DecodeSideForMake(const MakeOptions& options) { return options.scale > 0 ? 0 : 16 * options.tile; }

double TileSetGridScore(const RgbPicture& tileset) {
    if (!TileSetFormatError(tileset).empty() || tileset.rgb.size() != size_t(tileset.width) * tileset.height * 3)
        return 0;
    const TileSetPicture tiles = AsTileSet(tileset);
    std::vector<double> scores;
    for (const uint64_t seed : kMeasureMapSeeds)
        scores.push_back(TileMapGridScore(tiles, kMeasureCells, seed));
    std::sort(scores.begin(), scores.end());
    return scores[scores.size() / 2];
}

std::string TileSetFormatError(const RgbPicture& picture) {
    PngHeader header;
    header.width = picture.width;
    header.height = picture.height;
    header.bitDepth = 8;
    header.colorType = 2;
    return Joined(TileSetFormatProblems(header));
}

std::string TileSetFileFormatError(const std::string& path) {
    PngPicture picture;
    std::string error;
    if (!ReadPng(path, PngConversion::None, &picture, &error))
        return error;
    return Joined(TileSetFormatProblems(picture.header));
}

bool WriteTileSetPng(const std::string& path, const RgbPicture& picture, std::string* error) {
    if (picture.rgb.size() != size_t(picture.width) * picture.height * 3) {
        *error = path + ": cannot write (the picture's size does not match its pixels)";
        return false;
    }
    return WritePngWhole(path, picture.width, picture.height, 3, picture.rgb.data(), error);
}

bool CanWriteFile(const std::string& path, std::string* error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        *error = path + ": cannot write (it is a folder)";
        return false;
    }
    return CanWriteBeside(path, error);
}

MakeResult MakeTileSet(const RgbPicture& sample, const MakeOptions& options, const MakeProgress& progress,
                       RgbPicture* tileset) {
    MakeResult result;
    const uint32_t n = options.tile;
    if (n < 4 || n > 512 || (n & (n - 1)) != 0) {
        result.error = "the tile size must be a power of two from 4 to 512";
        return result;
    }
    if (sample.rgb.size() != size_t(sample.width) * sample.height * 3) {
        result.error = "the sample's size does not match its pixels";
        return result;
    }
    if (!(options.scale >= 0 && options.scale <= 1)) {
        result.error = "the scale must be above 0 and at most 1";
        return result;
    }
    if (sample.width < 2 * n || sample.height < 2 * n) {
        result.error = "the sample is " + std::to_string(sample.width) + " x " + std::to_string(sample.height) +
                       " texels; tiles of " + std::to_string(n) + " need at least " + std::to_string(2 * n) +
                       " x " + std::to_string(2 * n);
        return result;
    }
    ProgressTracker tracker(progress);
    auto cancelled = [&] {
        result.status = MakeStatus::Cancelled;
        return result;
    };
    tracker.step("analysing the sample", 0.04);
    const double featureScale = FeatureScale(sample);
    result.feature_scale = featureScale;
    result.suggested_tile = SuggestTileSizeFor(sample, featureScale);
    result.suggested_fits = ChooseScale(sample.width, sample.height, featureScale, result.suggested_tile).featuresFit;
    const ScaleChoice choice = ChooseScale(sample.width, sample.height, featureScale, n);
    if (tracker.cancelled())
        return cancelled();
    SamplePeriod period = PeriodOfSample(sample, progress.cancel);
    if (tracker.cancelled())
        return cancelled();
    result.scale = MakeScale(sample.width, sample.height, options, choice, &period);
    const RgbPicture scaled = result.scale < 1.0 ? ScaledSample(sample, result.scale) : RgbPicture{};
    const RgbPicture& used = result.scale < 1.0 ? scaled : sample;
    result.scaled_width = used.width;
    result.scaled_height = used.height;
    if (used.width < 2 * n || used.height < 2 * n) {
        result.error = "at scale " + Figure(result.scale, 3) + " the sample is " +
                       std::to_string(used.width) + " x " + std::to_string(used.height) + " texels; tiles of " +
                       std::to_string(n) + " need at least " + std::to_string(2 * n) + " x " +
                       std::to_string(2 * n);
        return result;
    }
    if (tracker.cancelled())
        return cancelled();
    const RgbPicture flattened = options.flatten_light ? FlattenLight(used, n) : RgbPicture{};
    const RgbPicture& source = options.flatten_light ? flattened : used;
    const double scale = featureScale * result.scale; // in the texels of the sample as used
    const PictureFigures sampleFigures = MeasurePicture(source, n, progress.cancel);
    result.sample_grid_score = sampleFigures.grid;
    result.cut_limit = CutLimitOfSample(source);
    if (tracker.cancelled())
        return cancelled();

    WorkCrew crew(options.threads);
    tracker.step("choosing pieces", 0.93);
    TileSetPicture made;
    std::vector<std::vector<uint8_t>> labels;
    QuiltFigures figures;
    const uint32_t periodsAcross = WholePeriods(n, period.across * result.scale);
    const uint32_t periodsDown = WholePeriods(n, period.down * result.scale);
    // What is returned keeps every rule `check` applies: a set whose edges the check refuses is
    // never reported as made. A finalist that fails gives way to the next one.
    int leastFailed = 64;
    // A finalist in which two tiles swapped would pass the check gives way too, but is kept in
    // case none is better: a sample of plain noise has no two edge colours the check can tell
    // apart.
    bool passedCheck = false, swapBlind = false;
    const QuiltFinish finish = [&](TileSetPicture* set) {
        KeepBrightness(figures.usualLuminance, set);
        const int failed = FailedEdges(*set);
        leastFailed = std::min(leastFailed, failed);
        passedCheck = failed == 0;
        return passedCheck && SwapsShow(*set);
    };
    const QuiltFinish fallback = [&](TileSetPicture*) { return passedCheck; };
    const QuiltOutcome outcome = MakeQuiltTileSet(source, n, options.seed, crew, tracker, &made, &labels, &figures,
                                                  periodsAcross, periodsDown, finish, fallback, &swapBlind);
    if (outcome == QuiltOutcome::Cancelled)
        return cancelled();
    if (outcome == QuiltOutcome::NoneTaken) {
        result.error = "no tile set made from it passes the edge check at tiles of " + std::to_string(n) +
                       " (the best of the candidates has " + std::to_string(leastFailed) +
                       " of 64 edges that do not match); try another --seed or a larger --tile";
        return result;
    }

    tracker.step("measuring", 1.0);
    const CutFigures cuts = MeasureCuts(made, labels);
    result.worst_cut = cuts.worst;
    result.measures = MeasureTileSet(made, sampleFigures, &crew, progress.cancel);
    result.grid_score = result.measures.map.grid;
    RgbPicture picture;
    picture.width = picture.height = made.side();
    picture.rgb = std::move(made.rgb);
    if (tracker.cancelled())
        return cancelled();

    // Features too large for the tile at the scale used: say what would suit, what this sample
    // allows first. A larger sample is named only up to the photographs there are.
    if (scale > FittingFeatureScale(n) * 1.05) {
        constexpr double kLargestSampleSide = 8192;
        std::string advice;
        const auto advise = [&](const std::string& text) { advice += "; " + text; };
        const double needed = FittingFeatureScale(n) / featureScale; // the factor that would fit them
        const uint32_t shorter = std::min(sample.width, sample.height);
        const uint32_t suggested = result.suggested_tile;
        // A tile size is said to suit only where the features fit it: where they fit none the
        // sample allows, the largest it allows comes closest.
        if (suggested > n && result.suggested_fits)
            advise("--tile " + std::to_string(suggested) + " suits this sample");
        else if (suggested > n)
            advise("--tile " + std::to_string(suggested) + ", the largest tile this sample allows, comes closest");
        else if (suggested == n && !result.suggested_fits)
            advise("at the default scale no tile this sample allows fits them (" + std::to_string(n) +
                   " is the largest)");
        else if (suggested > 0 && suggested < n)
            advise("the sample is small for tiles of " + std::to_string(n) + ": --tile " + std::to_string(suggested) +
                   " suits it");
        if (needed * shorter >= 2.0 * n && (options.scale > 0 || needed < choice.factor)) {
            advise("--scale " + Figure(needed * options.decoded_scale, 3) + " fits them, leaving " +
                   Figure(needed * shorter / n, 1) + " tiles of picture (a larger sample would keep more)");
        } else {
            // In the file's own texels: a JPEG decoded smaller has larger features in the file.
            const double side = std::ceil(8.0 * n / needed / std::max(options.decoded_scale, 1.0 / 8));
            if (side <= kLargestSampleSide)
                advise("a sample of at least " + std::to_string(uint32_t(side)) +
                       " texels on its shorter side would let them be scaled down to fit");
        }
        // The rule the fit is judged by is said with the figure it is held to.
        result.warnings.push_back("its features are about " + Figure(scale, 0) + " texels across, large for tiles of " +
                                  std::to_string(n) + ", whose cuts pass round features of up to " +
                                  Figure(FittingFeatureScale(n), 0) +
                                  " (an eighth of a tile): the tile edges may cut through them" + advice);
    }
    // A period the tiles cannot hold a whole number of times breaks at every tile edge.
    for (int axis = 0; axis < 2; ++axis) {
        const double p = (axis == 0 ? period.across : period.down) * result.scale;
        if (p <= 0 || (axis == 0 ? periodsAcross : periodsDown) > 0)
            continue;
        const double fitting = PeriodFittingScale(n, p, 1.0) * result.scale * options.decoded_scale;
        result.warnings.push_back("the sample repeats every " + Figure(p, 1) + " texels " +
                                  (axis == 0 ? "across" : "down") + ", and tiles of " + std::to_string(n) +
                                  " hold " + Figure(n / p, 2) +
                                  " periods: the structure will break at the tile edges; --scale " +
                                  Figure(fitting, 3) + " would fit a whole number of periods in a tile");
    }
    // A photograph with a large out-of-focus or flat part: the pieces come from the rest alone,
    // so the set's figures against the whole picture say less than they seem to.
    result.focus_share = figures.focusShare;
    if (figures.focusShare < kWhollyInFocus)
        result.warnings.push_back("about " + Figure(100.0 * figures.focusShare, 0) +
                                  " % of the sample is in focus; the pieces come from that part alone (a blurred or "
                                  "flat part, such as an out-of-focus background or a sky, is left out), so the "
                                  "set's contrast and brightness are that part's, not the whole picture's");
    if (swapBlind)
        result.warnings.push_back("the two colours of an edge came out alike in every candidate: two tiles put in "
                                  "each other's place would pass check; try another --seed");
    for (const std::string& missed : result.measures.missedTargets())
        result.warnings.push_back(missed);
    if (result.worst_cut > result.cut_limit)
        result.warnings.push_back("a cut inside tile " + std::to_string(cuts.worstTile) + " may show: across " +
                                  Figure(result.worst_cut, 1) + ", limit " + Figure(result.cut_limit, 1));
    result.source = source;
    *tileset = std::move(picture);
    result.status = MakeStatus::Made;
    tracker.finish();
    return result;
}
