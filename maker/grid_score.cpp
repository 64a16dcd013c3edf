// The grid score.
#include "grid_score.h"

#include "tileset_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Scores how strongly a picture repeats at the tile size: its luminance is correlated with itself
// one tile away, less the correlation at shifts somewhat shorter and longer. Pictures reach the
// scoring as row sources that fill one row at a time, so a tile map is scored without being
// assembled whole. The sources built here only borrow their buffers, which have to outlive them.
std::vector<float> LuminanceOf(const RgbPicture& picture) {
    std::vector<float> lum(size_t(picture.width) * picture.height);
    for (size_t i = 0; i < lum.size(); ++i) {
        const uint8_t* p = picture.rgb.data() + 3 * i;
        lum[i] = float(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    }
    return lum;
}

LuminanceRows RowsOf(const std::vector<float>& luminance, uint32_t width, uint32_t height) {
    LuminanceRows rows;
    rows.width = width;
    rows.height = height;
    rows.fill = [&luminance, width](uint32_t y, float* row) {
        std::memcpy(row, luminance.data() + size_t(y) * width, sizeof(float) * width);
    };
    return rows;
}

// Pearson correlation of the picture with itself moved by d, over the overlap alone: 1 for an
// exact repeat, near 0 for unrelated texels. A shift that leaves no overlap gives 0.
double ShiftCorrelation(const LuminanceRows& rows, bool alongX, uint32_t d) {
    const uint32_t w = rows.width, h = rows.height;
    if (d >= (alongX ? w : h))
        return 0;
    const uint32_t lines = alongX ? h : h - d, length = alongX ? w - d : w;
    std::vector<float> a(w), b(w);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    // Cancelling is polled every 64 rows. The sums then stop short while count stays whole, so a
    // cancelled result must be discarded.
    for (uint32_t y = 0; y < lines && !(y % 64 == 0 && rows.cancelled()); ++y) {
        rows.fill(y, a.data());
        // Along x the partner texel is in the same row, so one fill serves both.
        const float* other = a.data() + d;
        if (!alongX) {
            rows.fill(y + d, b.data());
            other = b.data();
        }
        // Per row in single precision (at most a few thousand terms), summed in double.
        float ra = 0, rb = 0, raa = 0, rbb = 0, rab = 0;
        for (uint32_t x = 0; x < length; ++x) {
            const float p = a[x], q = other[x];
            ra += p;
            rb += q;
            raa += p * p;
            rbb += q * q;
            rab += p * q;
        }
        sa += ra;
        sb += rb;
        saa += raa;
        sbb += rbb;
        sab += rab;
    }
    const double count = double(lines) * length;
    const double ma = sa / count, mb = sb / count;
    const double cov = sab / count - ma * mb, va = saa / count - ma * ma, vb = sbb / count - mb * mb;
    // Flat areas leave no variance to divide by and count as uncorrelated.
    if (va <= 1e-6 || vb <= 1e-6)
        return 0;
    return cov / std::sqrt(va * vb);
}

double GridScoreOfRows(const LuminanceRows& rows, uint32_t n) {
    if (n < 4)
        return 0;
    // Rounded down and up so that both lie equally far from n: 7 and 13 for n = 10.
    const uint32_t early = 3 * n / 4, late = (5 * n + 3) / 4;
    double best = 0;
    bool any = false;
    for (int axis = 0; axis < 2; ++axis) {
        const bool alongX = axis == 0;
        // Without overlap at the longest shift, its 0 would pass for a measured correlation.
        if ((alongX ? rows.width : rows.height) <= late)
            continue;
        const double score =
            ShiftCorrelation(rows, alongX, n) -
            (ShiftCorrelation(rows, alongX, early) + ShiftCorrelation(rows, alongX, late)) / 2;
        // The first axis measured replaces the initial 0 even when its score is negative.
        best = any ? std::max(best, score) : score;
        any = true;
    }
    return best;
}

std::vector<float> TileLuminance(const TileSetPicture& tiles) {
    const uint32_t n = tiles.tile;
    std::vector<float> luminance(size_t(16) * n * n);
    for (int t = 0; t < 16; ++t)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                const uint8_t* p = tiles.texel(t, x, y);
                // Tiles are stacked in one column n wide, the layout TileMapRows indexes.
                luminance[(size_t(t) * n + y) * n + x] = float(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
            }
    return luminance;
}

LuminanceRows TileMapRows(const std::vector<float>& luminance, uint32_t tile, const std::vector<uint8_t>& map,
                          uint32_t cells) {
    LuminanceRows rows;
    rows.width = rows.height = cells * tile;
    rows.fill = [&luminance, &map, tile, cells](uint32_t y, float* row) {
        // With 4-texel tiles, row 9 is row 1 of map row 2; a cell holding tile 2 copies from
        // offset (2 * 4 + 1) * 4 = 36.
        const uint32_t cy = y / tile, ty = y % tile;
        for (uint32_t cx = 0; cx < cells; ++cx)
            std::memcpy(row + size_t(cx) * tile,
                        luminance.data() + (size_t(map[size_t(cy) * cells + cx]) * tile + ty) * tile,
                        sizeof(float) * tile);
    };
    return rows;
}

double TileMapGridScore(const TileSetPicture& tiles, uint32_t cells, uint64_t mapSeed) {
    const std::vector<uint8_t> map = RandomTileMap(cells, mapSeed);
    const std::vector<float> luminance = TileLuminance(tiles);
    return GridScoreOfRows(TileMapRows(luminance, tiles.tile, map, cells), tiles.tile);
}
