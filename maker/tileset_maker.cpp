// The maker's entry points: making, measuring, format rules and writing.
#include "tileset_maker.h"

#include "cut_measure.h"
#include "edge_patch_method.h"
#include "make_progress.h"
#include "png_input.h"
#include "png_output.h"
#include "tileset_check.h"
#include "tileset_preview.h"
#include "work_crew.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

std::vector<double> Luminance(const RgbPicture& picture) {
    std::vector<double> lum(size_t(picture.width) * picture.height);
    for (size_t i = 0; i < lum.size(); ++i) {
        const uint8_t* p = picture.rgb.data() + 3 * i;
        lum[i] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
    return lum;
}

// Pearson correlation of the w x h luminance with itself shifted by d along x (or y), over the
// overlap; 0 where it is undefined (no overlap, or one side flat).
double ShiftCorrelation(const std::vector<double>& lum, uint32_t w, uint32_t h, bool alongX, uint32_t d) {
    const uint32_t extent = alongX ? w : h;
    if (d >= extent)
        return 0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const uint32_t rows = alongX ? h : h - d, cols = alongX ? w - d : w;
    const size_t offset = alongX ? d : size_t(d) * w;
    for (uint32_t y = 0; y < rows; ++y) {
        const double* a = lum.data() + size_t(y) * w;
        const double* b = a + offset;
        double ra = 0, rb = 0, raa = 0, rbb = 0, rab = 0;
        for (uint32_t x = 0; x < cols; ++x) {
            ra += a[x];
            rb += b[x];
            raa += a[x] * a[x];
            rbb += b[x] * b[x];
            rab += a[x] * b[x];
        }
        sa += ra;
        sb += rb;
        saa += raa;
        sbb += rbb;
        sab += rab;
    }
    const double count = double(rows) * cols;
    const double cov = sab / count - (sa / count) * (sb / count);
    const double va = saa / count - (sa / count) * (sa / count);
    const double vb = sbb / count - (sb / count) * (sb / count);
    if (va <= 1e-9 || vb <= 1e-9)
        return 0;
    return cov / std::sqrt(va * vb);
}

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

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

double GridScore(const RgbPicture& picture, uint32_t n) {
    if (n < 4 || picture.rgb.size() != size_t(picture.width) * picture.height * 3)
        return 0;
    const std::vector<double> lum = Luminance(picture);
    const uint32_t early = 3 * n / 4, late = (5 * n + 3) / 4;
    double best = 0;
    bool any = false;
    for (int axis = 0; axis < 2; ++axis) {
        const bool alongX = axis == 0;
        if ((alongX ? picture.width : picture.height) <= late)
            continue;
        const double score =
            ShiftCorrelation(lum, picture.width, picture.height, alongX, n) -
            (ShiftCorrelation(lum, picture.width, picture.height, alongX, early) +
             ShiftCorrelation(lum, picture.width, picture.height, alongX, late)) /
                2;
        best = any ? std::max(best, score) : score;
        any = true;
    }
    return best;
}

double FeatureScale(const RgbPicture& sample) {
    // Large samples are measured halved (and the scale doubled back): the scale is a coarse
    // figure, and the full-size search would cost seconds.
    if (sample.width > 512 && sample.height > 512 && sample.width >= 16 && sample.height >= 16)
        return 2 * FeatureScale(Halved(sample));
    const std::vector<double> lum = Luminance(sample);
    const double threshold = std::exp(-1.0);
    double scale = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const bool alongX = axis == 0;
        const uint32_t limit = (alongX ? sample.width : sample.height) / 2;
        double previous = 1.0;
        uint32_t previousD = 0;
        double found = double(limit);
        for (uint32_t d = 1; d <= limit; d += std::max(1u, d / 8)) {
            const double rho = ShiftCorrelation(lum, sample.width, sample.height, alongX, d);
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

uint32_t SuggestTileSize(const RgbPicture& sample) {
    const uint32_t shorter = std::min(sample.width, sample.height);
    if (shorter < 8)
        return 0;
    const double wanted = 4.0 * FeatureScale(sample);
    uint32_t tile = 4;
    while (tile < 512 && double(tile) < wanted && 2 * (2 * tile) <= shorter)
        tile *= 2;
    return tile;
}

double TileSetGridScore(const RgbPicture& tileset) {
    if (!TileSetFormatError(tileset).empty())
        return 0;
    constexpr uint32_t kCells = 16;
    const TileSetPicture tiles = AsTileSet(tileset);
    RgbPicture preview;
    preview.width = preview.height = kCells * tiles.tile;
    preview.rgb = PaintTileMap(tiles, RandomTileMap(kCells, 1), kCells);
    return GridScore(preview, tiles.tile);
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
    tracker.step("analysing the sample", 0.05);
    result.suggested_tile = SuggestTileSize(sample);
    result.sample_grid_score = GridScore(sample, n);
    result.cut_limit = CutLimitOfSample(sample);
    if (tracker.cancelled())
        return cancelled();

    WorkCrew crew(options.threads);
    tracker.step("choosing pieces", 0.9);
    TileSetPicture made;
    std::vector<std::vector<uint8_t>> labels;
    if (!MakeEdgePatchTileSet(sample, n, options.seed, EdgePatchSettings{}, crew, tracker, &made, &labels))
        return cancelled();

    tracker.step("measuring", 1.0);
    const CutFigures cuts = MeasureCuts(made, labels);
    result.worst_cut = cuts.worst;
    RgbPicture picture;
    picture.width = picture.height = made.side();
    picture.rgb = std::move(made.rgb);
    result.grid_score = TileSetGridScore(picture);
    if (tracker.cancelled())
        return cancelled();
    *tileset = std::move(picture);
    result.status = MakeStatus::Made;
    tracker.finish();
    return result;
}
