// Tile-set checks.
#include "tileset_check.h"

#include "texel_difference.h"

#include "tile_set.h"

#include <algorithm>
#include <cmath>

namespace {

// Checks a tile set in two independent ways. The format checks read a PNG header and return
// sentence fragments, one per problem, so an empty list means none was found. CheckTileSetEdges
// works on the texels: it compares each tile's border lines with those of the tiles that can lie
// next to it, and judges the step across the edge by the steps between neighbouring lines inside
// the two tiles.
void AddSizeProblems(const PngHeader& header, std::vector<std::string>* problems) {
    // The side length is tested only for a square picture, so 8 x 16 gets one message, not two.
    if (header.width != header.height)
        problems->push_back("is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                            " texels; a tile set is square");
    else if (!IsSupportedTileSetSize(header.width, header.height))
        problems->push_back("has a side of " + std::to_string(header.width) +
                            " texels; a tile set's side is 4 x 2^k (4, 8, 16, ... 256, 512, ...)");
}

} // namespace

std::vector<std::string> TileSetFormatProblems(const PngHeader& header) {
    std::vector<std::string> problems;
    if (header.bitDepth != 8)
        problems.push_back("has " + std::to_string(header.bitDepth) +
                           "-bit samples; a tile set has 8-bit samples");
    // Colour type 2 is plain RGB in PNG; for other types the layout message stands alone and the
    // transparency chunk is not reported as well.
    if (header.colorType != 2)
        problems.push_back("is " + DescribePngLayout(header) + "; a tile set is RGB without alpha");
    else if (header.hasTransparency)
        problems.push_back("has a transparency chunk; a tile set has no alpha");
    AddSizeProblems(header, &problems);
    return problems;
}

std::vector<std::string> ConvertedTileSetProblems(const PngHeader& header, bool opaque) {
    std::vector<std::string> problems;
    if (!opaque)
        problems.push_back("has transparent texels; a tile set has no alpha");
    // Bit depth and colour type are not tested here; only the size is taken from the header.
    AddSizeProblems(header, &problems);
    return problems;
}

namespace {

// Texels of an edge that are compared: all but the one at each end, where four tiles meet.
struct EdgeSpan {
    uint32_t first, last; // inclusive
};
// For n = 64 the span is 1 to 62. With two texels or fewer nothing would remain between the ends,
// so they are kept.
EdgeSpan SpanOf(uint32_t n) {
    return n > 2 ? EdgeSpan{1, n - 2} : EdgeSpan{0, n - 1};
}

// RMS difference between column xa of tile a and column xb of tile b (horizontal = false), or
// between row ya of a and row yb of b (horizontal = true).
double LineDifference(const TileSetPicture& p, bool rows, int a, uint32_t la, int b, uint32_t lb) {
    const EdgeSpan span = SpanOf(p.tile);
    double sum = 0;
    for (uint32_t i = span.first; i <= span.last; ++i) {
        // `la` and `lb` pick the line and `i` runs along it: as y for rows, as x for columns.
        const uint8_t* ta = rows ? p.texel(a, i, la) : p.texel(a, la, i);
        const uint8_t* tb = rows ? p.texel(b, i, lb) : p.texel(b, lb, i);
        sum += SquaredDifference(ta, tb);
    }
    // Divided by channels as well as texels, so the result is in 8-bit levels: a difference of 4
    // in every channel gives 48 / 3 = 16, whose root is 4.
    return std::sqrt(sum / (3.0 * (span.last - span.first + 1)));
}

double Percentile90(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With tile 64 two tiles give 126 values, and 0.9 x 126 picks index 113. The values are a
    // copy, so sorting leaves the caller's order alone.
    return values[std::min(values.size() - 1, size_t(0.9 * double(values.size())))];
}

} // namespace

std::vector<EdgeReport> CheckTileSetEdges(const TileSetPicture& picture) {
    const uint32_t n = picture.tile;
    // Neighbouring-column (index 0) and neighbouring-row (index 1) differences inside each tile.
    std::vector<double> inside[16][2];
    for (int t = 0; t < 16; ++t)
        for (int rows = 0; rows < 2; ++rows)
            for (uint32_t l = 0; l + 1 < n; ++l)
                inside[t][rows].push_back(LineDifference(picture, rows != 0, t, l, t, l + 1));

    std::vector<EdgeReport> reports;
    const TileSide sides[4] = {TileSide::Left, TileSide::Right, TileSide::Upper, TileSide::Lower};
    // The reports come out by tile, and within a tile in the order of `sides`.
    for (int t = 0; t < 16; ++t) {
        for (TileSide side : sides) {
            const bool rows = side == TileSide::Upper || side == TileSide::Lower;
            // Partners lie on the other side of this edge and carry the same colour on their
            // facing side.
            TileSide facing = TileSide::Right;
            switch (side) {
            case TileSide::Left:
                facing = TileSide::Right;
                break;
            case TileSide::Right:
                facing = TileSide::Left;
                break;
            case TileSide::Upper:
                facing = TileSide::Lower;
                break;
            case TileSide::Lower:
                facing = TileSide::Upper;
                break;
            }
            const bool first = side == TileSide::Left || side == TileSide::Upper;
            EdgeReport report;
            report.tile = t;
            report.side = side;
            report.colour = TileSideColour(t, side);
            double sum = 0;
            int partners = 0;
            // The tile itself is not skipped: where its facing side has the same colour, it is its
            // own partner.
            for (int other = 0; other < 16; ++other) {
                if (TileSideColour(other, facing) != report.colour)
                    continue;
                const double across = first ? LineDifference(picture, rows, other, n - 1, t, 0)
                                            : LineDifference(picture, rows, t, n - 1, other, 0);
                // Steps of both tiles are pooled, taken in the direction that crosses this edge,
                // so the limit differs from partner to partner.
                std::vector<double> both = inside[t][rows];
                both.insert(both.end(), inside[other][rows].begin(), inside[other][rows].end());
                const double reference = n > 1 ? Percentile90(both) : 0.0;
                const double limit = kAcrossFactor * reference + kAcrossSlack;
                // The worst partner is the one furthest over its own limit, not the one with the
                // largest difference: 7 against a limit of 5 outranks 9 against 10. The first
                // partner is taken whatever its margin, so the fields hold measured values.
                if (partners == 0 || across - limit > report.worstAcross - report.limit) {
                    report.worstAcross = across;
                    report.worstPartner = other;
                    report.limit = limit;
                    report.inside = reference;
                }
                // One partner over its limit fails the whole edge, even if the mean in `across` is
                // low.
                if (across > limit)
                    report.ok = false;
                sum += across;
                ++partners;
            }
            report.across = partners > 0 ? sum / partners : 0;
            reports.push_back(report);
        }
    }
    return reports;
}
