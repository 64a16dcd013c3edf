// The measures of a made tile set: grid, seams, contrast, on maps the maker never chose by.
#include "tileset_measures.h"

#include "tileset_preview.h"
#include "work_crew.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// A Gaussian of sigma 2 texels, cut at 3 sigma and normalised.
constexpr int kBlurRadius = 6;
// Thirteen taps: the middle texel and six on either side. MeasureGradients also keeps exactly this
// many rows, since a vertical blur reads that many.
constexpr int kBlurTaps = 2 * kBlurRadius + 1;

// The weights are summed in double and divided by their own sum, so that they add up to 1 in
// float. A flat area then keeps its level under the blur, and cutting the tails off neither
// darkens nor lightens the picture.
struct BlurKernel {
    float weight[kBlurTaps];
    BlurKernel() {
        double sum = 0, w[kBlurTaps];
        // With sigma 2 the exponent is -k * k / 8: 1 in the middle, about 0.61 at k = 2 and about
        // 0.011 at the last tap, k = 6.
        for (int k = -kBlurRadius; k <= kBlurRadius; ++k)
            sum += w[k + kBlurRadius] = std::exp(-double(k * k) / (2.0 * 2.0 * 2.0));
        for (int k = 0; k < kBlurTaps; ++k)
            weight[k] = float(w[k] / sum);
    }
};

// Blurs one row along x, the row's end texels repeated beyond it.
void BlurRow(const float* in, uint32_t width, const BlurKernel& kernel, float* out) {
    // The output must not overlap the input, because texels already passed are read again for the
    // next six positions.
    const int64_t last = int64_t(width) - 1;
    for (int64_t x = 0; x < int64_t(width); ++x) {
        float sum = 0;
        // Only where all thirteen taps lie inside the row is the clamp skipped, for speed. In a
        // row shorter than thirteen texels this never holds, and every texel takes the clamped
        // branch.
        if (x >= kBlurRadius && x + kBlurRadius <= last) {
            const float* p = in + x - kBlurRadius;
            for (int k = 0; k < kBlurTaps; ++k)
                sum += kernel.weight[k] * p[k];
        } else {
            for (int k = 0; k < kBlurTaps; ++k)
                sum += kernel.weight[k] * in[std::clamp<int64_t>(x + k - kBlurRadius, 0, last)];
        }
        out[x] = sum;
    }
}

// Adds the gradient magnitudes of row y (whose lower neighbour is `below`) to the totals.
void AddGradients(const float* row, const float* below, uint32_t width, double* columns, double* rowTotal) {
    double sum = 0;
    // Stops one short of the width because the last texel has no right neighbour. columns[width -
    // 1] therefore stays 0, and SeamRatio drops it before folding.
    for (uint32_t x = 0; x + 1 < width; ++x) {
        const float gx = row[x + 1] - row[x], gy = below[x] - row[x];
        const double magnitude = std::sqrt(double(gx * gx + gy * gy));
        columns[x] += magnitude;
        sum += magnitude;
    }
    *rowTotal += sum;
}

// The mean of the totals at each phase of period n: totals[i] holds `each` values.
std::vector<double> PhaseMeans(const std::vector<double>& totals, uint32_t n, double each) {
    // Phases may get different numbers of totals, so each is divided by its own count. Ten totals
    // folded at n = 4 give phases 0 and 1 three entries and phases 2 and 3 two; plain sums would
    // make the first two look like seams. n must not be 0.
    std::vector<double> sum(n, 0.0), count(n, 0.0);
    for (size_t i = 0; i < totals.size(); ++i) {
        sum[i % n] += totals[i];
        count[i % n] += each;
    }
    for (uint32_t p = 0; p < n; ++p)
        sum[p] = count[p] > 0 ? sum[p] / count[p] : 0;
    return sum;
}

// Takes its own copy to sort. The list must not be empty; an even count gives the mean of the two
// middle values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 == 1 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// Two periods off the tile grid: odd, so that tile edges (multiples of a power of two) fall on
// every phase in turn instead of on a few.
uint32_t OffGridPeriod(uint32_t n, bool longer) {
    // For a tile of 64 this gives 48 | 1 = 49 and 80 | 1 = 81.
    return (longer ? 5 * n / 4 : 3 * n / 4) | 1u;
}

// The format must take exactly one double. Text beyond 31 characters is cut off.
std::string Figure(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

double SeamRatioOfProfile(const std::vector<double>& phaseMeans) {
    const size_t n = phaseMeans.size();
    // Below three phases the cyclic neighbours coincide, and the smoothing would count one phase
    // twice.
    if (n < 3)
        return 0;
    double mean = 0, peak = 0;
    for (size_t p = 0; p < n; ++p) {
        mean += phaseMeans[p];
        // Adding n - 1 instead of subtracting 1 keeps the unsigned index from wrapping at phase 0.
        // For the profile 1, 1, 1, 5 the mean is 2 and the largest smoothed value (5 + 1 + 1) / 3
        // = 2.33, a ratio of 1.17. A single bright phase among zeros gives the highest possible
        // ratio, n / 3; at n = 3 the ratio is therefore 1 for every profile with a mean above the
        // threshold.
        peak = std::max(peak, (phaseMeans[(p + n - 1) % n] + phaseMeans[p] + phaseMeans[(p + 1) % n]) / 3);
    }
    mean /= double(n);
    // A flat picture has no gradients at all; it scores 0 instead of dividing by nothing.
    return mean > 1e-9 ? peak / mean : 0;
}

// Each row is read once and serves twice. Its sharp gradients are taken against the row before,
// and its x-blurred copy goes into the ring, from which blurDown finishes the row six lines
// higher. The blurred totals thus lag the sharp ones by kBlurRadius rows, and the last rows are
// finished after the loop. An empty picture returns zeros, with the vectors already sized.
GradientTotals MeasureGradients(const LuminanceRows& rows) {
    GradientTotals totals;
    const uint32_t w = rows.width, h = rows.height;
    totals.width = w;
    totals.height = h;
    totals.sharpColumns.assign(w, 0.0);
    totals.blurredColumns.assign(w, 0.0);
    totals.sharpRows.assign(h, 0.0);
    totals.blurredRows.assign(h, 0.0);
    if (w == 0 || h == 0)
        return totals;
    static const BlurKernel kernel;
    // The last kBlurTaps rows blurred along x, by row number modulo kBlurTaps; the vertical
    // blur of row y needs rows y - 6 .. y + 6 (clamped to the picture).
    std::vector<float> ring(size_t(kBlurTaps) * w), raw(w), previousRaw(w), blurred(w), previousBlurred(w);
    auto ringRow = [&](int64_t y) {
        // Clamping comes before the modulo, so that rows above the top read row 0 and rows below
        // the bottom read row h - 1, just as BlurRow treats the ends of a row.
        return ring.data() + size_t(std::clamp<int64_t>(y, 0, h - 1) % kBlurTaps) * w;
    };
    // Must be called once for each row in rising order: previousBlurred has to hold row y - 1 when
    // the gradients are added, and they are booked under that upper row.
    auto blurDown = [&](uint32_t y) {
        for (uint32_t x = 0; x < w; ++x)
            blurred[x] = 0;
        for (int k = 0; k < kBlurTaps; ++k) {
            const float* in = ringRow(int64_t(y) + k - kBlurRadius);
            const float weight = kernel.weight[k];
            for (uint32_t x = 0; x < w; ++x)
                blurred[x] += weight * in[x];
        }
        if (y > 0)
            AddGradients(previousBlurred.data(), blurred.data(), w, totals.blurredColumns.data(),
                         &totals.blurredRows[y - 1]);
        std::swap(blurred, previousBlurred);
    };
    double sum = 0, squares = 0;
    for (uint32_t y = 0; y < h; ++y) {
        // The flag is looked at once in 64 rows. A cancelled call returns partly filled totals
        // with mean and spread still 0, which the caller must drop.
        if (y % 64 == 0 && rows.cancelled())
            return totals;
        rows.fill(y, raw.data());
        double rowSum = 0, rowSquares = 0;
        for (uint32_t x = 0; x < w; ++x) {
            rowSum += raw[x];
            rowSquares += double(raw[x]) * raw[x];
        }
        sum += rowSum;
        squares += rowSquares;
        if (y > 0)
            AddGradients(previousRaw.data(), raw.data(), w, totals.sharpColumns.data(),
                         &totals.sharpRows[y - 1]);
        // The new row has to be in the ring before blurDown runs. Row 20 goes to slot 7 in place
        // of row 7, and blurDown(14) then needs rows 8 to 20, exactly those held.
        BlurRow(raw.data(), w, kernel, ring.data() + size_t(y % kBlurTaps) * w);
        if (y >= kBlurRadius)
            blurDown(y - kBlurRadius);
        std::swap(raw, previousRaw);
    }
    // The last six rows reach below the picture, so they wait until row h - 1 is in the ring. With
    // h = 100 the loop has finished rows 0 to 93 and this one does 94 to 99; with six rows or
    // fewer the loop finished none and this starts at 0.
    for (uint32_t y = h > kBlurRadius ? h - kBlurRadius : 0; y < h; ++y)
        blurDown(y);
    const double count = double(w) * h;
    totals.mean = sum / count;
    // Rounding can bring the variance of an almost flat picture slightly below 0, and the square
    // root would then be NaN.
    totals.spread = std::sqrt(std::max(0.0, squares / count - totals.mean * totals.mean));
    return totals;
}

// Folds the totals of MeasureGradients at one period. One pass over the picture therefore serves
// several periods, as MeasureMaps uses it for the tile size and the two periods off the grid.
double SeamRatio(const GradientTotals& totals, bool blurred, uint32_t n) {
    if (n < 3 || totals.width < 2 || totals.height < 2)
        return 0;
    double best = 0;
    // A column total holds height - 1 magnitudes, a row total width - 1; the last column and row
    // have none.
    const std::vector<double>& columns = blurred ? totals.blurredColumns : totals.sharpColumns;
    const std::vector<double>& rows = blurred ? totals.blurredRows : totals.sharpRows;
    // The axis must hold a whole period, so that every phase gets at least one total. Keeping the
    // last, always zero, entry would pull down the mean of its phase.
    if (totals.width - 1 >= n)
        best = std::max(best,
                        SeamRatioOfProfile(PhaseMeans(std::vector<double>(columns.begin(), columns.end() - 1),
                                                      n, double(totals.height - 1))));
    if (totals.height - 1 >= n)
        best = std::max(best, SeamRatioOfProfile(PhaseMeans(std::vector<double>(rows.begin(), rows.end() - 1),
                                                            n, double(totals.width - 1))));
    return best;
}

namespace {

// The block channels: luminance and its colour differences (blue and red less the luminance,
// scaled as in YCbCr), in 8-bit levels.
constexpr int kBlockChannels = 3;
using BlockPlanes = std::array<std::vector<float>, kBlockChannels>;

// Adds texel p's channels to plane position i.
void AddChannels(const uint8_t* p, BlockPlanes* planes, size_t i) {
    const float y = float(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    (*planes)[0][i] += y;
    (*planes)[1][i] += 0.564f * (float(p[2]) - y);
    (*planes)[2][i] += 0.713f * (float(p[0]) - y);
}

// Turns the sums gathered by AddChannels into averages; `by` is the number of texels in a square.
void DivideAll(BlockPlanes* planes, float by) {
    for (std::vector<float>& plane : *planes)
        for (float& v : plane)
            v /= by;
}

// The sample area-averaged over squares of f texels (its last texels that fill no square left
// out), each plane row-major, (width / f) x (height / f).
BlockPlanes SampleBlocks(const RgbPicture& picture, uint32_t f, uint32_t* width, uint32_t* height) {
    *width = picture.width / f;
    *height = picture.height / f;
    // The planes start at zero because AddChannels adds to them. With a width of 100 and f = 8
    // there are 12 squares a row, and the last 4 texels are left out.
    BlockPlanes planes;
    for (std::vector<float>& plane : planes)
        plane.assign(size_t(*width) * *height, 0.0f);
    for (uint32_t y = 0; y < *height * f; ++y)
        for (uint32_t x = 0; x < *width * f; ++x)
            AddChannels(picture.texel(x, y), &planes, size_t(y / f) * *width + x / f);
    DivideAll(&planes, float(f) * float(f));
    return planes;
}

// Each tile area-averaged over squares of f texels, tile by tile as TileLuminance lays them out.
BlockPlanes TileBlocks(const TileSetPicture& tiles, uint32_t f) {
    // f must divide the tile side, or the last texels would land in the next row or the next tile.
    // With a tile of 64 and f = 8, m is 8, and texel (10, 20) of tile 3 goes to (3 * 8 + 2) * 8 +
    // 1 = 209. No square spans two tiles, so MeasureMaps can put a map's blocks together from
    // these without painting the map.
    const uint32_t m = tiles.tile / f;
    BlockPlanes planes;
    for (std::vector<float>& plane : planes)
        plane.assign(size_t(16) * m * m, 0.0f);
    for (int t = 0; t < 16; ++t)
        for (uint32_t y = 0; y < tiles.tile; ++y)
            for (uint32_t x = 0; x < tiles.tile; ++x)
                AddChannels(tiles.texel(t, x, y), &planes, (size_t(t) * m + y / f) * m + x / f);
    DivideAll(&planes, float(f) * float(f));
    return planes;
}

// The seam ratio of one plane (width x height, row-major) blurred with the Gaussian of sigma 2
// of the seam scores, at period n: the mean gradient across each phase's line (along x for the
// columns, along y for the rows), a block's border being a step across it.
double CrossingRatio(const std::vector<float>& plane, uint32_t width, uint32_t height, uint32_t n) {
    // Also keeps width - 1 and height - 1 below from wrapping when a side is 0.
    if (width < 2 || height < 2 || n < 3)
        return 0;
    static const BlurKernel kernel;
    // The whole plane is blurred in memory, first along the rows and then along the columns. Each
    // column is copied out so that BlurRow can serve both directions.
    std::vector<float> across(plane.size()), blurred(plane.size()), column(height), columnOut(height);
    for (uint32_t y = 0; y < height; ++y)
        BlurRow(plane.data() + size_t(y) * width, width, kernel, across.data() + size_t(y) * width);
    for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t y = 0; y < height; ++y)
            column[y] = across[size_t(y) * width + x];
        BlurRow(column.data(), height, kernel, columnOut.data());
        for (uint32_t y = 0; y < height; ++y)
            blurred[size_t(y) * width + x] = columnOut[y];
    }
    // Unlike in MeasureGradients, each direction counts alone: a difference along x needs no lower
    // neighbour. A column total thus holds `height` values and a row total `width`, which is what
    // PhaseMeans is told below.
    std::vector<double> columns(width - 1, 0.0), rows(height - 1, 0.0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const float v = blurred[size_t(y) * width + x];
            if (x + 1 < width)
                columns[x] += std::abs(blurred[size_t(y) * width + x + 1] - v);
            if (y + 1 < height)
                rows[y] += std::abs(blurred[size_t(y + 1) * width + x] - v);
        }
    double best = 0;
    if (width - 1 >= n)
        best = std::max(best, SeamRatioOfProfile(PhaseMeans(columns, n, double(height))));
    if (height - 1 >= n)
        best = std::max(best, SeamRatioOfProfile(PhaseMeans(rows, n, double(width))));
    return best;
}

// The block ratios of the planes at a period: of the luminance, and the larger of the colour
// differences'.
struct BlockRatios {
    // Kept apart so that a step in colour is still found where the luminance is even, and a
    // message can name both.
    double tone = 0, hue = 0;
};
// The period is counted in blocks, not texels, since the planes hold one value per block.
BlockRatios BlockRatiosOf(const BlockPlanes& planes, uint32_t width, uint32_t height, uint32_t period) {
    double ratio[kBlockChannels];
    for (int c = 0; c < kBlockChannels; ++c)
        ratio[c] = CrossingRatio(planes[c], width, height, period);
    return {ratio[0], std::max(ratio[1], ratio[2])};
}

// Fills the figures that come from luminance rows. blockTone and blockHue are not set here; they
// need the colour planes, and the callers that have those add them.
PictureFigures FiguresOf(const LuminanceRows& rows, const GradientTotals& totals, uint32_t n) {
    PictureFigures figures;
    figures.grid = GridScoreOfRows(rows, n);
    figures.seamSharp = SeamRatio(totals, false, n);
    figures.seamBlurred = SeamRatio(totals, true, n);
    figures.mean = totals.mean;
    figures.spread = totals.spread;
    return figures;
}

} // namespace

// Gives no block ratios, as rows carry luminance only.
PictureFigures MeasurePicture(const LuminanceRows& rows, uint32_t n) {
    return FiguresOf(rows, MeasureGradients(rows), n);
}

PictureFigures MeasurePicture(const RgbPicture& picture, uint32_t n, const std::atomic<bool>* cancel) {
    // A buffer whose size does not match the sides would be read past its end, so such a picture
    // gets default figures.
    if (picture.rgb.size() != size_t(picture.width) * picture.height * 3 || picture.width == 0)
        return {};
    const std::vector<float> luminance = LuminanceOf(picture);
    LuminanceRows rows = RowsOf(luminance, picture.width, picture.height);
    rows.cancel = cancel;
    PictureFigures figures = MeasurePicture(rows, n);
    // The block planes are f times coarser, so the same period is n / f of their values.
    const uint32_t f = BlockSquare(n);
    uint32_t width = 0, height = 0;
    const BlockPlanes planes = SampleBlocks(picture, f, &width, &height);
    const BlockRatios blocks = BlockRatiosOf(planes, width, height, n / f);
    figures.blockTone = blocks.tone;
    figures.blockHue = blocks.hue;
    return figures;
}

double TileSetMeasures::contrast() const {
    // A flat reference has no spread to compare with and counts as contrast kept.
    // MeasureTileSetAlone copies the map's spread into the reference, which gives 1 as well.
    return reference.spread > 1e-9 ? map.spread / reference.spread : 1.0;
}

double TileSetMeasures::meanRatio() const {
    return reference.mean > 1e-9 ? map.mean / reference.mean : 1.0;
}

// Returns one message per missed target, empty when all are met. Each figure is tested on its own,
// so several messages may come together.
std::vector<std::string> TileSetMeasures::missedTargets() const {
    std::vector<std::string> missed;
    // The wording follows haveSample, because without a sample the reference holds the same maps'
    // ratios off the grid.
    const char* against = haveSample ? "the sample's" : "off the tile grid";
    if (grid() > kGridTarget)
        missed.push_back("the tile grid may show: grid score " + Figure("%+.3f", grid()) +
                         (haveSample ? " against the sample's" : "") + " (target at most " +
                         Figure("%+.2f", kGridTarget) + ")");
    if (seamSharp() > kSeamTarget || seamBlurred() > kSeamTarget)
        missed.push_back("seams may show along the tile edges: seam score " + Figure("%+.3f", seamSharp()) +
                         " sharp, " + Figure("%+.3f", seamBlurred()) + " blurred, against " + against +
                         " (target at most " + Figure("%+.2f", kSeamTarget) + ", both)");
    if (!blocksHidden())
        missed.push_back("tone or colour blocks may show on the tile grid: block score " +
                         Figure("%+.3f", blockTone()) + " tone, " + Figure("%+.3f", blockHue()) + " hue, against " +
                         against + " (target at most " + Figure("%+.2f", kBlockTarget) + ", both)");
    if (!structureKept())
        missed.push_back("the sample's structure on the tile's period breaks: seam score " +
                         Figure("%+.3f", seamSharp()) + " sharp, " + Figure("%+.3f", seamBlurred()) +
                         " blurred, against the sample's (kept, it would score about 0; target at least " +
                         Figure("%+.2f", -kSeamTarget) + ", both)");
    // Contrast and mean are judged only against a real sample; without one the reference merely
    // repeats the map's own values.
    if (haveSample && !contrastKept())
        missed.push_back(std::string(contrast() < kContrastTarget ? "the set loses contrast" : "the set gains contrast") +
                         ": its luminance spread is " + Figure("%.3f", contrast()) + " of the sample's (target " +
                         Figure("%.2f", kContrastTarget) + " to " + Figure("%.2f", kContrastCeiling) + ")");
    if (haveSample && std::abs(meanRatio() - 1) > kMeanTarget)
        missed.push_back(std::string("the set is ") + (meanRatio() < 1 ? "darker" : "lighter") +
                         " than the sample: its luminance mean is " + Figure("%.3f", meanRatio()) +
                         " of the sample's (target " + Figure("%.2f", 1 - kMeanTarget) + " to " +
                         Figure("%.2f", 1 + kMeanTarget) + ")");
    return missed;
}

namespace {

// Each map's figures at the tile size and, for a set without its sample, its seam ratios off
// the grid (longer and shorter period averaged).
struct MapFigures {
    // The off-grid values stay 0 unless MeasureMaps is asked for them.
    PictureFigures atTile;
    double offSharp = 0, offBlurred = 0;
    BlockRatios offBlocks;
};

// Luminance and block planes are worked out once per tile set and then only read. Each map writes
// its own entry of a vector sized beforehand, so the maps can be measured on several threads
// without a lock, and the result does not depend on which finishes first.
std::vector<MapFigures> MeasureMaps(const TileSetPicture& tiles, bool offGrid, WorkCrew* crew,
                                    const std::atomic<bool>* cancel) {
    const uint32_t n = tiles.tile;
    const std::vector<float> luminance = TileLuminance(tiles);
    const uint32_t f = BlockSquare(n), m = n / f;
    const BlockPlanes blockPlanes = TileBlocks(tiles, f);
    std::vector<MapFigures> maps(kMeasureMapCount);
    auto measure = [&](int i) {
        // The seeds are fixed, so the same tile set is always judged on the same maps.
        const std::vector<uint8_t> map = RandomTileMap(kMeasureCells, kMeasureMapSeeds[i]);
        LuminanceRows rows = TileMapRows(luminance, n, map, kMeasureCells);
        rows.cancel = cancel;
        const GradientTotals totals = MeasureGradients(rows);
        MapFigures& figures = maps[size_t(i)];
        figures.atTile = FiguresOf(rows, totals, n);
        const uint32_t side = kMeasureCells * m;
        BlockPlanes mapPlanes;
        for (int c = 0; c < kBlockChannels; ++c) {
            mapPlanes[c].resize(size_t(side) * side);
            // The same row reader lays out block values as if they were texels of tiles m wide,
            // which works because TileBlocks keeps the tile-by-tile order.
            const LuminanceRows planeRows = TileMapRows(blockPlanes[c], m, map, kMeasureCells);
            for (uint32_t y = 0; y < side; ++y)
                planeRows.fill(y, mapPlanes[c].data() + size_t(y) * side);
        }
        const BlockRatios blocks = BlockRatiosOf(mapPlanes, side, side, m);
        figures.atTile.blockTone = blocks.tone;
        figures.atTile.blockHue = blocks.hue;
        if (offGrid) {
            // Averaging a shorter and a longer period balances out the ratio's dependence on the
            // period's length. The blocks get their own pair, worked out from m: for m = 8 these
            // are 7 and 11.
            const uint32_t shorter = OffGridPeriod(n, false), longer = OffGridPeriod(n, true);
            figures.offSharp = (SeamRatio(totals, false, shorter) + SeamRatio(totals, false, longer)) / 2;
            figures.offBlurred = (SeamRatio(totals, true, shorter) + SeamRatio(totals, true, longer)) / 2;
            const BlockRatios offShorter = BlockRatiosOf(mapPlanes, side, side, OffGridPeriod(m, false)),
                              offLonger = BlockRatiosOf(mapPlanes, side, side, OffGridPeriod(m, true));
            figures.offBlocks = {(offShorter.tone + offLonger.tone) / 2, (offShorter.hue + offLonger.hue) / 2};
        }
    };
    if (crew != nullptr)
        crew->run(kMeasureMapCount, measure);
    else
        for (int i = 0; i < kMeasureMapCount; ++i)
            measure(i);
    return maps;
}

// Every figure gets its own median, so the result need not match any single map. One odd map
// cannot move it far.
PictureFigures Medians(const std::vector<MapFigures>& maps) {
    auto median = [&](double PictureFigures::*figure) {
        std::vector<double> values;
        for (const MapFigures& m : maps)
            values.push_back(m.atTile.*figure);
        return Median(values);
    };
    PictureFigures medians;
    medians.grid = median(&PictureFigures::grid);
    medians.seamSharp = median(&PictureFigures::seamSharp);
    medians.seamBlurred = median(&PictureFigures::seamBlurred);
    medians.mean = median(&PictureFigures::mean);
    medians.spread = median(&PictureFigures::spread);
    medians.blockTone = median(&PictureFigures::blockTone);
    medians.blockHue = median(&PictureFigures::blockHue);
    return medians;
}

} // namespace

// The sample's figures must have been measured at period tiles.tile; ratios taken at another
// period do not compare.
TileSetMeasures MeasureTileSet(const TileSetPicture& tiles, const PictureFigures& sample, WorkCrew* crew,
                               const std::atomic<bool>* cancel) {
    TileSetMeasures measures;
    measures.map = Medians(MeasureMaps(tiles, false, crew, cancel));
    measures.reference = sample;
    measures.haveSample = true;
    return measures;
}

TileSetMeasures MeasureTileSetAlone(const TileSetPicture& tiles, WorkCrew* crew) {
    const std::vector<MapFigures> maps = MeasureMaps(tiles, true, crew, nullptr);
    TileSetMeasures measures;
    measures.map = Medians(maps);
    std::vector<double> sharp, blurred, tone, hue;
    for (const MapFigures& m : maps) {
        sharp.push_back(m.offSharp);
        blurred.push_back(m.offBlurred);
        tone.push_back(m.offBlocks.tone);
        hue.push_back(m.offBlocks.hue);
    }
    measures.reference.seamSharp = Median(sharp);
    measures.reference.seamBlurred = Median(blurred);
    measures.reference.blockTone = Median(tone);
    measures.reference.blockHue = Median(hue);
    // Copying the map's own mean and spread makes contrast() and meanRatio() come out as 1, and
    // haveSample = false keeps missedTargets from judging them.
    measures.reference.mean = measures.map.mean;
    measures.reference.spread = measures.map.spread;
    measures.haveSample = false;
    return measures;
}
