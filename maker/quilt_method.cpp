// Tile sets quilted from a sample: shared edge bands, an interior piece of its own per tile,
// minimum-error cuts and a gradient-domain blend.
#include "quilt_method.h"

#include "texel_difference.h"

#include "grid_score.h"
#include "poisson_blend.h"
#include "tileset_figures.h"
#include "tool_random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <cstddef>

namespace {

// How much a busy place (its squared gradient over the sample's median) lowers the price of a
// cut through it.
constexpr double kBusyWeight = 0.1;

struct Place {
    uint32_t x = 0, y = 0;
};

// The pieces of the sample chosen for the edges: per colour and direction, an edge piece
// centred on the edge (for a vertical edge 2 * half texels wide and tile texels high; for a
// horizontal one the same turned by a quarter), and one corner piece, 2 * half square, centred
// on the point where four tiles meet.
struct EdgeChoice {
    Place vertical[2];
    Place horizontal[2];
    Place corner;
    // Whether the two colours of both directions differ, once the corner piece is worked into
    // their strips, by more than the check allows across an edge (Quilt::edgeMargin), so that a
    // tile put in the wrong place shows.
    bool toldApart = true;
};

// Where a tile's pieces lie in the quilt's canvas: the edge strips (the edge pieces with the
// corner piece worked into both ends) and the interior pieces (tile x tile, in the sample).
struct Layout {
    Place vertical[2];
    Place horizontal[2];
    std::array<Place, 16> interior{};
};

// The cheapest path through `lines` lines: one depth p on each line, lo(i) <= p <= hi(i),
// moving at most `step` from one line to the next, where cost(i, p) prices the crossing of
// line i at p and move(i, q, p) the move from depth q on line i - 1 to depth p on line i.
template <typename Lo, typename Hi, typename Cost, typename Move>
std::vector<uint32_t> CheapestPath(uint32_t lines, uint32_t width, uint32_t step, Lo lo, Hi hi, Cost cost, Move move) {
    constexpr double kUnreachable = std::numeric_limits<double>::infinity();
    std::vector<double> best(size_t(lines) * width, kUnreachable);
    std::vector<uint32_t> from(size_t(lines) * width, 0);
    for (uint32_t p = lo(0); p <= hi(0); ++p)
        best[p] = cost(0, p);
    for (uint32_t i = 1; i < lines; ++i)
        for (uint32_t p = lo(i); p <= hi(i); ++p) {
            double cheapest = kUnreachable;
            uint32_t via = 0;
            const uint32_t first = p >= step ? p - step : 0, last = std::min(width - 1, p + step);
            for (uint32_t q = first; q <= last; ++q) {
                const double b = best[size_t(i - 1) * width + q] + move(i, q, p);
                if (b < cheapest) {
                    cheapest = b;
                    via = q;
                }
            }
            if (cheapest == kUnreachable)
                continue;
            best[size_t(i) * width + p] = cheapest + cost(i, p);
            from[size_t(i) * width + p] = via;
        }
    uint32_t end = lo(lines - 1);
    for (uint32_t p = lo(lines - 1); p <= hi(lines - 1); ++p)
        if (best[size_t(lines - 1) * width + p] < best[size_t(lines - 1) * width + end])
            end = p;
    std::vector<uint32_t> path(lines);
    for (uint32_t i = lines; i-- > 0;) {
        path[i] = end;
        end = from[size_t(i) * width + end];
    }
    return path;
}

template <typename Lo, typename Hi, typename Cost>
std::vector<uint32_t> CheapestPath(uint32_t lines, uint32_t width, uint32_t step, Lo lo, Hi hi, Cost cost) {
    return CheapestPath(lines, width, step, lo, hi, cost, [](uint32_t, uint32_t, uint32_t) { return 0.0; });
}

class Quilt {
  public:
    Quilt(const RgbPicture& sample, uint32_t n)
        : m_n(n), m_band(std::max(2u, n / 4)), m_half(m_band + 2),
          m_width(sample.width), m_height(sample.height) {
        // The canvas is the sample with room below it for the four edge strips: the vertical
        // ones side by side (n high), then the horizontal ones (2 * half high).
        m_canvas.width = std::max({m_width, 4 * m_half, 2 * m_n});
        m_canvas.height = m_height + m_n + 2 * m_half;
        m_canvas.rgb.assign(size_t(m_canvas.width) * m_canvas.height * 3, 0);
        for (uint32_t y = 0; y < m_height; ++y)
            std::copy_n(sample.texel(0, y), size_t(m_width) * 3, m_canvas.texel(0, y));
        m_gradient.assign(size_t(m_canvas.width) * m_canvas.height, 0.0f);
        updateGradient(0, 0, m_width, m_height);
        {
            // The sample's typical detail: what a cut's cost is weighed against.
            std::vector<float> some;
            for (uint32_t y = 0; y < m_height; y += 3)
                for (uint32_t x = 0; x < m_width; x += 3)
                    some.push_back(m_gradient[size_t(y) * m_canvas.width + x]);
            double mean = 0;
            for (float g : some)
                mean += double(g) / double(some.size());
            m_meanGradient = std::max(1e-3, mean);
            std::nth_element(some.begin(), some.begin() + some.size() / 2, some.end());
            m_gradientScale = std::max(1.0f, some[some.size() / 2]);
        }
        {
            // The sample's usual colour, spread and detail are those of its part in focus: in a
            // photograph a blurred background or a sky may be most of the picture, and the
            // pieces are never taken from it (see InFocus).
            ToolRandom places(0xf0c5);
            std::vector<Look> pieces;
            for (int k = 0; k < 63; ++k)
                pieces.push_back(interiorLook(randomInterior(places)));
            const std::vector<Look> focused = InFocus(pieces);
            // Medians, not means: a piece that holds the rim of a sharp object before a blurred
            // background is in focus, but its colour and detail are not the sample's usual ones.
            auto median = [&](auto of) {
                std::vector<double> values;
                for (const Look& l : focused)
                    values.push_back(of(l));
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                return values[values.size() / 2];
            };
            for (int c = 0; c < 3; ++c)
                m_focus.mean[c] = median([c](const Look& l) { return l.mean[c]; });
            m_meanLuminance = median([](const Look& l) { return Luminance(l.mean); });
            m_luminanceVariance = std::max(1.0, median([&](const Look& l) {
                const double d = Luminance(l.mean) - m_meanLuminance;
                return l.luminanceVariance + d * d;
            }));
            m_focus.luminanceVariance = m_luminanceVariance;
            m_focus.detail = median([](const Look& l) { return l.detail; });
            m_focusShare = double(focused.size()) / double(pieces.size());
            if (partlyInFocus()) {
                m_meanGradient = std::max(1e-3, m_focus.detail);
            } else {
                // A sample in focus all over: its own figures, every texel counted.
                m_focus = look(0, 0, m_width, m_height, std::max(1u, std::min(m_width, m_height) / 256));
                m_meanLuminance = Luminance(m_focus.mean);
                m_luminanceVariance = std::max(1.0, m_focus.luminanceVariance);
            }
        }
        // Over how many texels the sample changes by its own spread: short for sharp features
        // (stones, blades), long for soft ones (clouds, smooth noise).
        m_softness = std::sqrt(m_luminanceVariance / m_meanGradient);
        ToolRandom random(0x51ed);
        // What a cut between unrelated texels costs, on average.
        double unrelated = 0;
        constexpr int kPairs = 4096;
        for (int k = 0; k < kPairs; ++k)
            unrelated += cutError(at(random.below(m_width), random.below(m_height)),
                                  at(random.below(m_width), random.below(m_height)));
        m_unrelated = std::max(1e-3, unrelated / kPairs);
        // A cut may go deep to pass round a feature that crosses the edge, but each texel of
        // depth is shared with the tiles of that edge colour, so it has a small price.
        m_depthPrice = 0.05 * m_unrelated;
        m_typicalLine = typicalLine(random);
        computeSalience();
    }

    // The price of cutting between two pieces at one texel: their squared colour difference
    // there, weighed down where either piece is busy (a large luminance gradient). A seam is
    // least seen where the picture changes anyway: along mortar, the rims of stones, the
    // spaces between blades; in a calm area the same mismatch shows plainly.
    double cutError(const uint8_t* a, const uint8_t* b) const {
        const float ga = m_gradient[size_t(a - m_canvas.rgb.data()) / 3];
        const float gb = m_gradient[size_t(b - m_canvas.rgb.data()) / 3];
        return double(SquaredDifference(a, b)) / (1.0 + kBusyWeight * double(ga + gb) / m_gradientScale);
    }
    // The squared luminance gradient at a canvas texel (central differences).
    float gradientAt(uint32_t x, uint32_t y) const { return m_gradient[size_t(y) * m_canvas.width + x]; }

    static double Luminance(const double* rgb) { return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]; }
    static double Luminance(const uint8_t* rgb) { return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]; }
    double depthPrice() const { return m_depthPrice; }
    double softness() const { return m_softness; }

    uint32_t n() const { return m_n; }
    uint32_t band() const { return m_band; }

    const uint8_t* at(uint32_t x, uint32_t y) const { return m_canvas.texel(x, y); }

    // Where the five pieces of one tile lie: pieceOrigin() of each.
    struct TilePieces {
        std::ptrdiff_t origin[5];
    };
    TilePieces pieces(const Layout& layout, int t) const {
        TilePieces p{};
        for (int k = 0; k < 5; ++k)
            p.origin[k] = pieceOrigin(layout, t, QuiltPiece(k));
        return p;
    }
    // The texel of piece `piece` at tile texel (x, y); edge pieces are defined within m_half
    // texels of their edge only.
    const uint8_t* value(const TilePieces& p, QuiltPiece piece, uint32_t x, uint32_t y) const {
        return m_canvas.rgb.data() + p.origin[piece] + (std::ptrdiff_t(y) * std::ptrdiff_t(m_canvas.width) + x) * 3;
    }

    // Where tile texel (0, 0) of a piece would lie in the sample, as a byte offset from its first
    // texel; for edge pieces it may lie outside, since they are defined near their edge only.
    std::ptrdiff_t pieceOrigin(const Layout& layout, int t, QuiltPiece piece) const {
        int64_t x = 0, y = 0;
        const int64_t half = m_half, n = m_n;
        switch (piece) {
        case kPieceLeft:
            x = layout.vertical[TileSideColour(t, TileSide::Left)].x + half;
            y = layout.vertical[TileSideColour(t, TileSide::Left)].y;
            break;
        case kPieceRight:
            x = layout.vertical[TileSideColour(t, TileSide::Right)].x + half - n;
            y = layout.vertical[TileSideColour(t, TileSide::Right)].y;
            break;
        case kPieceUpper:
            x = layout.horizontal[TileSideColour(t, TileSide::Upper)].x;
            y = layout.horizontal[TileSideColour(t, TileSide::Upper)].y + half;
            break;
        case kPieceLower:
            x = layout.horizontal[TileSideColour(t, TileSide::Lower)].x;
            y = layout.horizontal[TileSideColour(t, TileSide::Lower)].y + half - n;
            break;
        case kPieceInterior:
            x = layout.interior[size_t(t)].x;
            y = layout.interior[size_t(t)].y;
            break;
        }
        return std::ptrdiff_t((y * int64_t(m_canvas.width) + x) * 3);
    }

    bool defined(QuiltPiece piece, uint32_t x, uint32_t y) const {
        switch (piece) {
        case kPieceLeft:
            return x < m_half;
        case kPieceRight:
            return x + m_half >= m_n;
        case kPieceUpper:
            return y < m_half;
        case kPieceLower:
            return y + m_half >= m_n;
        case kPieceInterior:
            break;
        }
        return true;
    }

    Place randomEdgePiece(bool vertical, ToolRandom& random) const {
        return vertical ? inPhase({random.below(m_width - 2 * m_half + 1), random.below(m_height - m_n + 1)}, m_half,
                                  0, 2 * m_half, m_n)
                        : inPhase({random.below(m_width - m_n + 1), random.below(m_height - 2 * m_half + 1)}, 0,
                                  m_half, m_n, 2 * m_half);
    }
    Place randomInterior(ToolRandom& random) const {
        return interiorInPhase({random.below(m_width - m_n + 1), random.below(m_height - m_n + 1)});
    }
    Place randomCorner(ToolRandom& random) const {
        return inPhase({random.below(m_width - 2 * m_half + 1), random.below(m_height - 2 * m_half + 1)}, m_half,
                       m_half, 2 * m_half, 2 * m_half);
    }
    Place interiorInPhase(Place p) const { return inPhase(p, 0, 0, m_n, m_n); }

    // A periodic sample whose period the tile holds a whole number of times: every piece is
    // taken in the same phase of the period, so that the tiles continue its structure across
    // every cut and edge, and the edges lie on the structure's calmest line.
    void setPeriods(uint32_t wholeAcross, uint32_t wholeDown) {
        m_period[0] = wholeAcross > 0 ? double(m_n) / wholeAcross : 0;
        m_period[1] = wholeDown > 0 ? double(m_n) / wholeDown : 0;
        for (int axis = 0; axis < 2; ++axis) {
            const double p = m_period[axis];
            if (p < 2)
                continue;
            // The phase whose line has the least change across it, over the whole sample.
            std::vector<double> change(size_t(std::ceil(p)), 0.0);
            const uint32_t along = axis == 0 ? m_width : m_height, other = axis == 0 ? m_height : m_width;
            for (uint32_t i = 1; i < along; ++i)
                for (uint32_t j = 0; j < other; j += 2) {
                    const uint8_t* a = axis == 0 ? at(i - 1, j) : at(j, i - 1);
                    const uint8_t* b = axis == 0 ? at(i, j) : at(j, i);
                    const double d = Luminance(a) - Luminance(b);
                    change[size_t(std::fmod(double(i), p)) % change.size()] += d * d;
                }
            m_phase[axis] = double(std::min_element(change.begin(), change.end()) - change.begin());
        }
    }

  private:
    // `p` moved to the nearest place whose tile origin (p + offset) lies in the chosen phase of
    // each periodic axis, kept inside the sample for a piece of w x h texels.
    Place inPhase(Place p, uint32_t offsetX, uint32_t offsetY, uint32_t w, uint32_t h) const {
        int64_t xy[2] = {int64_t(p.x), int64_t(p.y)};
        const uint32_t offsets[2] = {offsetX, offsetY}, room[2] = {m_width - w, m_height - h};
        for (int axis = 0; axis < 2; ++axis) {
            const double period = m_period[axis];
            if (period < 2)
                continue;
            const double origin = double(xy[axis] + offsets[axis]);
            double snapped = m_phase[axis] + std::round((origin - m_phase[axis]) / period) * period;
            while (snapped - offsets[axis] < 0)
                snapped += period;
            while (snapped - offsets[axis] > room[axis])
                snapped -= period;
            xy[axis] = std::clamp<int64_t>(std::llround(snapped) - offsets[axis], 0, room[axis]);
        }
        return {uint32_t(xy[0]), uint32_t(xy[1])};
    }

  public:
    bool interiorFits(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x + m_n <= m_width && y + m_n <= m_height;
    }

    struct Look {
        double mean[3];
        double variance;          // sum over the three channels
        double luminanceVariance; // of 0.299 R + 0.587 G + 0.114 B
        double detail;            // the mean squared luminance gradient: low where blurred or flat
        // The least, over the region's four quarters, of their detail over their luminance
        // variance: how sharp the region's changes are for their size, low where any quarter is
        // out of focus (a blur lowers the gradient far more than the spread), whatever the
        // amount of features there.
        double sharpness;
        double focus; // the least, over the four quarters, of their detail
    };
    // Mean colour and variance of a w x h region, from every `step`-th texel each way.
    Look look(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t step) const {
        double sum[3] = {}, squares[3] = {}, lum = 0, lumSquares = 0, detail = 0;
        double count = 0;
        double quarterLum[4] = {}, quarterSquares[4] = {}, quarterDetail[4] = {}, quarterCount[4] = {};
        for (uint32_t y = 0; y < h; y += step)
            for (uint32_t x = 0; x < w; x += step) {
                const uint8_t* p = at(x0 + x, y0 + y);
                const double g = gradientAt(x0 + x, y0 + y);
                detail += g;
                const int q = (2 * x >= w ? 1 : 0) + (2 * y >= h ? 2 : 0);
                const double lq = Luminance(p);
                quarterLum[q] += lq;
                quarterSquares[q] += lq * lq;
                quarterDetail[q] += g;
                quarterCount[q] += 1;
                for (int c = 0; c < 3; ++c) {
                    sum[c] += p[c];
                    squares[c] += double(p[c]) * p[c];
                }
                const double l = Luminance(p);
                lum += l;
                lumSquares += l * l;
                ++count;
            }
        Look result{};
        for (int c = 0; c < 3; ++c) {
            result.mean[c] = sum[c] / count;
            result.variance += squares[c] / count - result.mean[c] * result.mean[c];
        }
        result.luminanceVariance = lumSquares / count - (lum / count) * (lum / count);
        result.detail = detail / count;
        result.sharpness = std::numeric_limits<double>::infinity();
        result.focus = std::numeric_limits<double>::infinity();
        for (int q = 0; q < 4; ++q) {
            if (quarterCount[q] == 0)
                continue;
            result.focus = std::min(result.focus, quarterDetail[q] / quarterCount[q]);
            const double mean = quarterLum[q] / quarterCount[q];
            const double variance = std::max(1.0, quarterSquares[q] / quarterCount[q] - mean * mean);
            result.sharpness = std::min(result.sharpness, quarterDetail[q] / quarterCount[q] / variance);
        }
        return result;
    }
    Look edgeLook(bool vertical, Place p) const {
        return vertical ? look(p.x, p.y, 2 * m_half, m_n, 1) : look(p.x, p.y, m_n, 2 * m_half, 1);
    }
    Look interiorLook(Place p) const { return look(p.x, p.y, m_n, m_n, std::max(1u, m_n / 32)); }
    Look cornerLook(Place p) const { return look(p.x, p.y, 2 * m_half, 2 * m_half, 1); }
    // The mean colour, luminance variance and detail of the sample's part in focus.
    const Look& focusLook() const { return m_focus; }
    // The median luminance of the sample's part in focus.
    double usualLuminance() const { return m_meanLuminance; }
    // The share of the sample's places that are in focus (see InFocus).
    double focusShare() const { return m_focusShare; }
    // Whether pieces are compared with the sample's part in focus only: where more than a
    // quarter of it is out of focus or flat (kWhollyInFocus).
    bool partlyInFocus() const { return m_focusShare < kWhollyInFocus; }

    // The least detail of a piece in focus among `looks`: a quarter of the least quarter's detail
    // (the focus, see Look) of the sharpest tenth of them, pieces sharp all over. (Against the
    // detail of whole pieces, pieces that hold the rim of a sharp object before a blurred
    // background would set the floor; against the focus, the pieces between the sparse features
    // of a texture would fall below it.)
    static double FocusFloor(const std::vector<Look>& looks) {
        std::vector<double> focus;
        for (const Look& l : looks)
            focus.push_back(l.focus);
        std::sort(focus.begin(), focus.end());
        return 0.25 * focus[size_t(0.9 * double(focus.size() - 1))];
    }
    // Whether a piece is in focus: at least `floor` of detail over all of it, and no quarter
    // with less than a tenth of that, flat or blurred (the pieces between the sparse features of
    // a texture keep more; the pieces that hold the rim of a sharp object before a blurred
    // background do not, and would lean the sample's usual colour towards the background's).
    static bool InFocus(const Look& look, double floor) { return look.detail >= floor && look.focus >= 0.1 * floor; }
    // Of some pieces of a sample, those in focus: with at least the FocusFloor of detail (mean
    // squared gradient). A blurred or flat part (an out-of-focus background, a sky) has far
    // less; one that is most of a photograph would otherwise be the median piece, and a rule
    // that compares pieces with the median would take it for typical.
    static std::vector<Look> InFocus(const std::vector<Look>& looks) {
        const double least = FocusFloor(looks);
        std::vector<Look> focused;
        for (const Look& l : looks)
            if (InFocus(l, least))
                focused.push_back(l);
        return focused;
    }

    // How much the texels along the edge of an edge piece stand out from the sample's mean
    // brightness, relative to its variance: those texels recur in every tile of that edge colour,
    // and the less they stand out, the less of the tile grid they show. The two lines either side
    // of the edge count fully, the next two by half.
    double edgeProminence(bool vertical, Place p) const {
        double sum = 0, weights = 0;
        for (uint32_t l = m_half - 2; l < m_half + 2; ++l) {
            const double weight = l == m_half - 1 || l == m_half ? 1.0 : 0.5;
            for (uint32_t i = 0; i < m_n; ++i) {
                const double d = Luminance(vertical ? at(p.x + l, p.y + i) : at(p.x + i, p.y + l)) - m_meanLuminance;
                sum += weight * d * d;
                weights += weight;
            }
        }
        return sum / (weights * m_luminanceVariance);
    }

    // How much the lines either side of an edge run along it: the variance of their mean
    // luminances (a blade, a strand or a crack lying along the edge makes one line stand out)
    // over the sample's variance, plus how little of their gradient points along the edge
    // (lines lying along the edge change across it, not along it). Whatever lies along an edge
    // recurs in every tile of that colour and draws the grid as a trellis.
    double edgeStreak(bool vertical, Place p) const {
        const uint32_t first = m_half >= 4 ? m_half - 4 : 0, last = std::min(2 * m_half, m_half + 4);
        std::vector<double> means;
        double along = 0, across = 0;
        for (uint32_t l = first; l < last; ++l) {
            double sum = 0;
            for (uint32_t i = 0; i < m_n; ++i) {
                const uint32_t x = vertical ? p.x + l : p.x + i, y = vertical ? p.y + i : p.y + l;
                sum += Luminance(at(x, y));
                if (i + 1 < m_n && l + 1 < last) {
                    const double here = Luminance(at(x, y));
                    const double a = Luminance(vertical ? at(x, y + 1) : at(x + 1, y)) - here;
                    const double c = Luminance(vertical ? at(x + 1, y) : at(x, y + 1)) - here;
                    along += a * a;
                    across += c * c;
                }
            }
            means.push_back(sum / m_n);
        }
        double mean = 0, variance = 0;
        for (double m : means)
            mean += m / double(means.size());
        for (double m : means)
            variance += (m - mean) * (m - mean) / double(means.size());
        return variance / m_luminanceVariance + across / std::max(1.0, along + across);
    }

    // How far the light or shade along an edge strays from the sample's mean: the luminance
    // mean of the lines as deep as a band may reach, on each side of the edge and over each half
    // of its length, the largest difference from the sample's mean over its spread.
    // Whatever an edge piece holds there recurs in every tile of that colour, and the blend
    // evens out a difference to the interior only near the cut: a shaded or lit patch of the
    // sample there, or light on one side and shade on the other, draws bands along the edges.
    double edgeShade(bool vertical, Place p) const {
        const uint32_t reach = std::min(m_half, m_band);
        const uint32_t segments = 2;
        double worst = 0;
        for (uint32_t segment = 0; segment < segments; ++segment)
            for (int side = 0; side < 2; ++side) {
                double sum = 0;
                uint32_t count = 0;
                const uint32_t first = side == 0 ? m_half - reach : m_half, last = first + reach;
                for (uint32_t i = segment * m_n / segments; i < (segment + 1) * m_n / segments; ++i)
                    for (uint32_t l = first; l < last; ++l) {
                        sum += Luminance(vertical ? at(p.x + l, p.y + i) : at(p.x + i, p.y + l));
                        ++count;
                    }
                worst = std::max(worst, std::abs(sum / std::max(1u, count) - m_meanLuminance));
            }
        return worst / std::sqrt(m_luminanceVariance);
    }

    // The most salient texel group near the edge line of an edge piece: a small group of
    // texels far from its neighbourhood (a pale stone, a bright speck), which would recur in
    // every tile of that colour. See computeSalience.
    double edgeSalience(bool vertical, Place p) const {
        const uint32_t reach = std::min(m_half, 4u);
        float most = 0;
        for (uint32_t i = 0; i < m_n; ++i)
            for (uint32_t l = m_half - reach; l < m_half + reach; ++l)
                most = std::max(most, vertical ? salienceAt(p.x + l, p.y + i) : salienceAt(p.x + i, p.y + l));
        return most;
    }
    // The same over all of a corner piece.
    double cornerSalience(Place p) const {
        float most = 0;
        for (uint32_t y = 0; y < 2 * m_half; ++y)
            for (uint32_t x = 0; x < 2 * m_half; ++x)
                most = std::max(most, salienceAt(p.x + x, p.y + y));
        return most;
    }

    // The same for a corner piece, over all of it: it recurs at every corner of every tile.
    double cornerProminence(Place p) const {
        double sum = 0;
        for (uint32_t y = 0; y < 2 * m_half; ++y)
            for (uint32_t x = 0; x < 2 * m_half; ++x) {
                const double d = Luminance(at(p.x + x, p.y + y)) - m_meanLuminance;
                sum += d * d;
            }
        return sum / (4.0 * m_half * m_half * m_luminanceVariance);
    }

    // Writes the four edge strips into the canvas and returns where they lie. A strip is its
    // edge piece with the corner piece worked into both ends, so that at every corner the four
    // tiles that meet there continue one piece of the sample: the part of a strip nearest its
    // end is the half of the corner piece on its side, joined to the edge piece along a
    // minimum-error cut, one texel either side of it blended.
    Layout writeStrips(const EdgeChoice& choice) {
        Layout layout;
        for (int c = 0; c < 2; ++c) {
            layout.vertical[c] = {uint32_t(c) * 2 * m_half, m_height};
            layout.horizontal[c] = {uint32_t(c) * m_n, m_height + m_n};
            writeStrip(true, choice.vertical[c], choice.corner, layout.vertical[c]);
            writeStrip(false, choice.horizontal[c], choice.corner, layout.horizontal[c]);
            updateGradient(layout.vertical[c].x, layout.vertical[c].y, 2 * m_half, m_n);
            updateGradient(layout.horizontal[c].x, layout.horizontal[c].y, m_n, 2 * m_half);
        }
        return layout;
    }

    // Whether a tile of one edge colour put where the other belongs shows as a wrong edge: the
    // RMS difference between the two pieces' edge lines (facing each other either way) at least
    // `margin` times the limit the tile-set check would allow there, 1.5 x the 90th percentile
    // of the pieces' neighbouring-line differences plus 3.
    bool edgesDiffer(bool vertical, Place a, Place b, double margin) const {
        return edgeMargin(vertical, a, b, false) >= margin;
    }
    // The RMS difference between the two pieces' edge lines (facing each other, the nearer way)
    // over the limit the check would allow there (see edgesDiffer).
    double edgeMargin(bool vertical, Place a, Place b, bool inStrips) const {
        std::vector<double> lines;
        // The RMS difference of two lines over the texels [from, to) of their length, against
        // the whole length (the check's measure), the texel at either end left out as it does.
        auto lineDifference = [&](Place p, uint32_t lp, Place q, uint32_t lq, uint32_t from, uint32_t to) {
            double sum = 0;
            for (uint32_t i = std::max(1u, from); i < std::min(m_n - 1, to); ++i) {
                const uint8_t* s = vertical ? at(p.x + lp, p.y + i) : at(p.x + i, p.y + lp);
                const uint8_t* t = vertical ? at(q.x + lq, q.y + i) : at(q.x + i, q.y + lq);
                sum += SquaredDifference(s, t);
            }
            return std::sqrt(sum / (3.0 * (m_n - 2)));
        };
        for (const Place& p : {a, b})
            for (uint32_t l = 0; l + 1 < 2 * m_half; ++l)
                lines.push_back(lineDifference(p, l, p, l + 1, 0, m_n));
        std::sort(lines.begin(), lines.end());
        const double limit = 1.5 * lines[size_t(0.9 * double(lines.size()))] + 3.0;
        // Near both ends the strips of both colours take the same corner piece: only what lies
        // between tells the two colours apart once the strips are written (a weave's pieces,
        // taken in one phase, often differ in a single dyed thread, which the corner hid).
        const uint32_t reach = inStrips ? cornerReach() : 0;
        return std::min(lineDifference(a, m_half - 1, b, m_half, reach, m_n - reach),
                        lineDifference(b, m_half - 1, a, m_half, reach, m_n - reach)) /
               limit;
    }

    // Whether the line that becomes the edge is an ordinary line of the edge piece: its RMS
    // difference to the next line no larger than the 90th percentile of the piece's, plus a
    // little. A strong feature lying exactly along an edge would be hard to tell from a wrong
    // edge.
    bool ordinaryMiddle(bool vertical, Place p) const {
        std::vector<double> lines;
        for (uint32_t l = 0; l + 1 < 2 * m_half; ++l) {
            double sum = 0;
            for (uint32_t i = 1; i + 1 < m_n; ++i) {
                const uint8_t* a = vertical ? at(p.x + l, p.y + i) : at(p.x + i, p.y + l);
                const uint8_t* b = vertical ? at(p.x + l + 1, p.y + i) : at(p.x + i, p.y + l + 1);
                sum += SquaredDifference(a, b);
            }
            lines.push_back(std::sqrt(sum / (3.0 * (m_n - 2))));
        }
        const double middle = lines[m_half - 1];
        std::sort(lines.begin(), lines.end());
        // Also no steeper than a typical line of the whole sample: the tiles either side of the
        // edge may be plainer than the piece, and the check holds the edge to their lines.
        return middle <= lines[size_t(0.9 * double(lines.size()))] + 2.0 && middle <= 1.2 * m_typicalLine + 1.0;
    }

    // The median RMS difference between neighbouring lines of the sample's part in focus, tile
    // texels long (a blurred or flat part has plainer lines, and no piece is taken from it).
    double typicalLine(ToolRandom& random) const {
        std::vector<double> all;
        std::vector<Look> looks;
        for (int k = 0; k < 64; ++k) {
            const bool vertical = k % 2 == 0;
            const Place p = randomEdgePiece(vertical, random);
            looks.push_back(edgeLook(vertical, p));
            double sum = 0;
            for (uint32_t i = 1; i + 1 < m_n; ++i) {
                const uint8_t* a = vertical ? at(p.x + m_half - 1, p.y + i) : at(p.x + i, p.y + m_half - 1);
                const uint8_t* b = vertical ? at(p.x + m_half, p.y + i) : at(p.x + i, p.y + m_half);
                sum += SquaredDifference(a, b);
            }
            all.push_back(std::sqrt(sum / (3.0 * std::max(1u, m_n - 2))));
        }
        const double floor = FocusFloor(looks);
        std::vector<double> lines;
        for (size_t k = 0; k < all.size(); ++k)
            if (!partlyInFocus() || InFocus(looks[k], floor))
                lines.push_back(all[k]);
        std::sort(lines.begin(), lines.end());
        return lines[lines.size() / 2];
    }

    // How well an interior piece at `p` fits the four bands of tile t: for every `step`-th line
    // across each band, the cheapest place to cut it (the squared differences of the two texels
    // either side of the cut), summed over the lines and divided by their count.
    double fit(const Layout& layout, int t, Place p, uint32_t step) const {
        const size_t w = m_canvas.width;
        const uint8_t* interior = at(p.x, p.y);
        double total = 0;
        int lines = 0;
        for (int side = 0; side < 4; ++side) {
            const QuiltPiece piece = QuiltPiece(side);
            // The piece's texel for tile texel (0, 0), as an offset from the sample's start (it
            // may lie outside the sample: only texels of the band are read).
            const std::ptrdiff_t origin = pieceOrigin(layout, t, piece);
            const std::ptrdiff_t own = interior - m_canvas.rgb.data();
            for (uint32_t i = 1 + (step > 1 ? step / 2 : 0); i + 1 < m_n; i += step) {
                uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                bandTexel(piece, i, 0, &x0, &y0);
                bandTexel(piece, i, 1, &x1, &y1);
                // From depth d to d + 1 the tile texel moves by `stride` bytes in both pieces.
                const std::ptrdiff_t first = (std::ptrdiff_t(y0) * std::ptrdiff_t(w) + x0) * 3;
                const std::ptrdiff_t stride =
                    ((std::ptrdiff_t(y1) - std::ptrdiff_t(y0)) * std::ptrdiff_t(w) + (std::ptrdiff_t(x1) - std::ptrdiff_t(x0))) * 3;
                const uint8_t* a = m_canvas.rgb.data() + origin + first;
                const uint8_t* b = m_canvas.rgb.data() + own + first;
                double cheapest = std::numeric_limits<double>::infinity();
                double previous = cutError(a, b);
                for (uint32_t d = 1; d <= m_band; ++d) {
                    a += stride;
                    b += stride;
                    const double e = cutError(a, b);
                    cheapest = std::min(cheapest, previous + e + m_depthPrice * d);
                    previous = e;
                }
                total += cheapest;
                ++lines;
            }
        }
        return total / lines;
    }

    void writeStrip(bool vertical, Place piece, Place corner, Place destination) {
        const uint32_t width = 2 * m_half;
        // In strip coordinates j runs across the strip (0 .. width-1) and i along it (0 .. n-1).
        auto canvasTexel = [&](Place origin, uint32_t j, uint32_t i) {
            return vertical ? m_canvas.texel(origin.x + j, origin.y + i) : m_canvas.texel(origin.x + i, origin.y + j);
        };
        for (uint32_t i = 0; i < m_n; ++i)
            for (uint32_t j = 0; j < width; ++j)
                std::copy_n(canvasTexel(piece, j, i), 3, canvasTexel(destination, j, i));
        // The corner piece's texel for strip texel (j, e) at distance e from the end `end`: the
        // corner point lies between its texels half - 1 and half both ways.
        auto cornerTexel = [&](int end, uint32_t j, uint32_t e) {
            const uint32_t along = end == 0 ? m_half + e : m_half - 1 - e;
            return vertical ? at(corner.x + j, corner.y + along) : at(corner.x + along, corner.y + j);
        };
        auto cornerGradient = [&](int end, uint32_t j, uint32_t e) {
            const uint32_t along = end == 0 ? m_half + e : m_half - 1 - e;
            return vertical ? gradientAt(corner.x + j, corner.y + along) : gradientAt(corner.x + along, corner.y + j);
        };
        // A strip of fewer than 16 texels has no room for the corner piece at both ends: it
        // would reach into, and be blended with, nearly every texel of the strip, halving the
        // contrast of the edge bands and flattening the lines inside the tiles below what the
        // edge check holds their edges to. Its texels at each end, which four tiles share
        // whatever their colours, are then the edge piece's own.
        if (m_n < 16)
            return;
        const uint32_t reach = cornerReach();
        for (int end = 0; end < 2; ++end) {
            auto stripTexel = [&](uint32_t j, uint32_t e) {
                return canvasTexel(destination, j, end == 0 ? e : m_n - 1 - e);
            };
            // Texels e < cut[j] come from the corner piece; the cut stays off the end line.
            const uint32_t lo = std::min(reach, 2u), hi = std::max(lo, reach > 0 ? reach - 1 : 0);
            const std::vector<uint32_t> path = CheapestPath(
                width, hi + 1, 1, [&](uint32_t) { return lo; }, [&](uint32_t) { return hi; },
                [&](uint32_t j, uint32_t p) {
                    double e = SquaredDifference(cornerTexel(end, j, p), stripTexel(j, p));
                    if (p > 0)
                        e += SquaredDifference(cornerTexel(end, j, p - 1), stripTexel(j, p - 1));
                    return e / (1.0 + kBusyWeight * double(cornerGradient(end, j, p)) / m_gradientScale);
                });
            // The two texels either side of the edge line are blended alike, so that across
            // the edge the strip still continues one place of the sample.
            std::vector<uint32_t> cut = path;
            cut[m_half] = cut[m_half - 1];
            for (uint32_t j = 0; j < width; ++j) {
                for (uint32_t e = 0; e <= cut[j] && e < m_half; ++e) {
                    // The last texel before the cut and the first after it are blended.
                    const int weight = e + 1 < cut[j] ? 3 : e + 1 == cut[j] ? 2 : 1;
                    uint8_t* out = stripTexel(j, e);
                    const uint8_t* from = cornerTexel(end, j, e);
                    for (int ch = 0; ch < 3; ++ch)
                        out[ch] = uint8_t((weight * from[ch] + (3 - weight) * out[ch] + 1) / 3);
                }
            }
        }
    }

    // How far the corner piece may reach into either end of an edge strip: none in strips of
    // fewer than 16 texels (see writeStrip).
    uint32_t cornerReach() const { return m_n < 16 ? 0 : std::min(m_half, m_n / 4); }

    // Tile texel at depth d (0 on the edge) of line i of a band.
    void bandTexel(QuiltPiece piece, uint32_t i, uint32_t d, uint32_t* x, uint32_t* y) const {
        switch (piece) {
        case kPieceLeft:
            *x = d, *y = i;
            return;
        case kPieceRight:
            *x = m_n - 1 - d, *y = i;
            return;
        case kPieceUpper:
            *x = i, *y = d;
            return;
        case kPieceLower:
        case kPieceInterior:
            *x = i, *y = m_n - 1 - d;
            return;
        }
    }

  private:
    float salienceAt(uint32_t x, uint32_t y) const { return m_salience[size_t(y) * m_width + x]; }

    // Per sample texel, how much the luminance mean of its 3 x 3 neighbourhood differs from that
    // of its 15 x 15 one (clamped at the sample's borders), over the sample's luminance spread:
    // high on an isolated feature, low on texture like its surroundings.
    void computeSalience() {
        const size_t w = m_width, h = m_height;
        std::vector<double> sums((w + 1) * (h + 1), 0.0); // summed-area table
        for (size_t y = 0; y < h; ++y) {
            double row = 0;
            for (size_t x = 0; x < w; ++x) {
                row += Luminance(at(uint32_t(x), uint32_t(y)));
                sums[(y + 1) * (w + 1) + x + 1] = sums[y * (w + 1) + x + 1] + row;
            }
        }
        auto boxMean = [&](int64_t x, int64_t y, int64_t r) {
            const size_t x0 = size_t(std::max<int64_t>(0, x - r)), x1 = size_t(std::min<int64_t>(int64_t(w), x + r + 1));
            const size_t y0 = size_t(std::max<int64_t>(0, y - r)), y1 = size_t(std::min<int64_t>(int64_t(h), y + r + 1));
            const double total = sums[y1 * (w + 1) + x1] - sums[y0 * (w + 1) + x1] - sums[y1 * (w + 1) + x0] +
                                 sums[y0 * (w + 1) + x0];
            return total / double((x1 - x0) * (y1 - y0));
        };
        const double spread = std::sqrt(m_luminanceVariance);
        m_salience.assign(w * h, 0.0f);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                m_salience[y * w + x] =
                    float(std::abs(boxMean(int64_t(x), int64_t(y), 1) - boxMean(int64_t(x), int64_t(y), 7)) / spread);
    }

    // Recomputes the gradient of the canvas texels in [x0, x0 + w) x [y0, y0 + h); neighbours
    // are taken within the same rectangle (clamped at its border), so that a strip's gradient
    // never mixes in the texels of the strip beside it.
    void updateGradient(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
        auto lum = [&](uint32_t x, uint32_t y) { return float(Luminance(at(x, y))); };
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) {
                const uint32_t l = x > x0 ? x - 1 : x, r = x + 1 < x0 + w ? x + 1 : x;
                const uint32_t u = y > y0 ? y - 1 : y, d = y + 1 < y0 + h ? y + 1 : y;
                const float gx = (lum(r, y) - lum(l, y)) / float(std::max(1u, r - l));
                const float gy = (lum(x, d) - lum(x, u)) / float(std::max(1u, d - u));
                m_gradient[size_t(y) * m_canvas.width + x] = gx * gx + gy * gy;
            }
    }

    uint32_t m_n;
    uint32_t m_band; // the deepest a cut may lie from its edge
    uint32_t m_half; // half the width of an edge piece: the band and room for the cut's texels
    double m_meanLuminance = 0, m_luminanceVariance = 1; // of the sample's part in focus
    double m_unrelated = 1;  // the mean squared difference of two unrelated texels
    double m_depthPrice = 0; // what a cut pays per texel of depth
    double m_typicalLine = 0;
    double m_softness = 1;     // texels over which the sample changes by its spread
    double m_meanGradient = 1; // the mean squared luminance gradient (of the part in focus: its median)
    Look m_focus{};            // see focusLook
    double m_focusShare = 1;
    uint32_t m_width, m_height; // of the sample
    RgbPicture m_canvas;
    double m_period[2] = {0, 0}; // across and down: what every piece keeps in phase with, or 0
    double m_phase[2] = {0, 0};
    std::vector<float> m_gradient; // per canvas texel, see gradientAt
    std::vector<float> m_salience; // per sample texel, see computeSalience
    float m_gradientScale = 1;     // the sample's median squared gradient
};

double ColourDistance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// What "looks like the sample as a whole" means for pieces of one kind: not much plainer than a
// typical piece of that kind, and not far from the sample's mean colour. Cuts are cheapest where
// pieces are plain or alike; without this a set of patterned cloth would come out plain, and
// one of sweets in many colours all of one colour.
class Typical {
  public:
    // `usual` is the look of the sample's part in focus: its mean colour is what the pieces keep
    // near. The pieces compared with are random ones, only those in focus where `partly` (a
    // photograph with a large blurred background or sky, Quilt::partlyInFocus).
    template <typename LookOf>
    Typical(const Quilt::Look& usual, bool partly, ToolRandom& random, LookOf lookOf) : m_usual(usual) {
        std::vector<Quilt::Look> looks;
        for (int k = 0; k < 31; ++k)
            looks.push_back(lookOf(random));
        std::vector<double> variances, distances, details, sharpnesses;
        for (const Quilt::Look& look : partly ? Quilt::InFocus(looks) : looks) {
            variances.push_back(look.variance);
            distances.push_back(ColourDistance(look.mean, usual.mean));
            details.push_back(look.detail);
            sharpnesses.push_back(look.sharpness);
        }
        std::sort(variances.begin(), variances.end());
        std::sort(distances.begin(), distances.end());
        std::sort(details.begin(), details.end());
        std::sort(sharpnesses.begin(), sharpnesses.end());
        m_variance = variances[variances.size() / 2];
        m_distance = distances[distances.size() / 2];
        m_detail = details[details.size() / 2];
        m_sharpness = sharpnesses[sharpnesses.size() / 2];
    }
    // A blurred part of a photograph (out of focus, in motion) keeps its colours but loses its
    // fine detail; cuts are cheap there, so without the detail rule the interiors would all be
    // taken from it and the surface would show as blurred blocks.
    bool accepts(const Quilt::Look& look) const {
        return look.variance >= 0.7 * m_variance && look.detail >= 0.5 * m_detail &&
               look.sharpness >= 0.5 * m_sharpness &&
               ColourDistance(look.mean, m_usual.mean) <= 1.2 * m_distance + 2.0;
    }

    // At least as sharp and detailed as the median piece of its kind: where part of a
    // photograph is out of focus, the pieces that recur (edges, corners) come from the sharp
    // part, as the interiors do, so that no tile shows sharp in the middle and soft at its rim.
    bool sharp(const Quilt::Look& look) const { return look.sharpness >= m_sharpness && look.detail >= m_detail; }

  private:
    Quilt::Look m_usual;
    double m_variance = 0, m_distance = 0, m_detail = 0, m_sharpness = 0;
};

int64_t Apart(Place a, Place b) {
    return std::max(std::abs(int64_t(a.x) - b.x), std::abs(int64_t(a.y) - b.y));
}

// The median of a measure over 31 random places.
template <typename Measure>
double Usual(ToolRandom& random, Measure measure) {
    std::vector<double> values;
    for (int k = 0; k < 31; ++k)
        values.push_back(measure(random));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What a typical piece of each kind looks like.
struct Typicals {
    const Typical& vertical;
    const Typical& horizontal;
    const Typical& corner;
};

// Draws the four edge pieces and the corner piece: typical ones, the two colours of a direction
// at least half a tile apart, no strong feature along the edge line.
constexpr int kEdgeDraws = 30;
// How much an edge piece's shade (edgeShade, over the usual) counts against the nearness of its
// prominence to the one wanted (a factor of e there counts 1).
constexpr double kShadeWeight = 2.0;
// At least this many edge pieces that pass the rules are compared (while the draws last).
constexpr int kEdgeChoices = 4;
// An edge piece whose most salient texel group near the edge line (edgeSalience) stands out
// more than this many times the usual is refused while the rules hold: a pale stone or a
// bright speck there recurs along every edge of that colour. (Refusing all above the usual
// cost contrast and a little of the grid on the panel of photographs; only the outliers go.)
constexpr double kSalientOver = 1.2;

EdgeChoice DrawEdgePieces(const Quilt& quilt, const Typicals& typicals, ToolRandom& random) {
    EdgeChoice layout;
    for (int direction = 0; direction < 2; ++direction) {
        const bool vertical = direction == 0;
        Place* pieces = vertical ? layout.vertical : layout.horizontal;
        const Typical& typical = vertical ? typicals.vertical : typicals.horizontal;
        auto randomPiece = [&](ToolRandom& r) { return quilt.randomEdgePiece(vertical, r); };
        // The texels along the edges recur in every tile of that colour: the plainer they are,
        // the less of the grid they show, but quite plain ones show as lanes between the
        // features. The edge piece whose prominence is nearest half the median is taken.
        const double wanted =
            std::max(1e-6, 0.5 * Usual(random, [&](ToolRandom& r) { return quilt.edgeProminence(vertical, randomPiece(r)); }));
        const double usualStreak = Usual(random, [&](ToolRandom& r) { return quilt.edgeStreak(vertical, randomPiece(r)); });
        const double usualShade = Usual(random, [&](ToolRandom& r) { return quilt.edgeShade(vertical, randomPiece(r)); });
        const double usualSalience =
            Usual(random, [&](ToolRandom& r) { return quilt.edgeSalience(vertical, randomPiece(r)); });
        for (int c = 0; c < 2; ++c) {
            Place chosen = quilt.randomEdgePiece(vertical, random);
            double least = std::numeric_limits<double>::infinity();
            // Until one piece passes, more are drawn; the rules give way one after the other: the
            // streak first; then the light or shade along the edge, salient features near it and
            // the sharpness of the sample's sharp half; then the margin between the two colours,
            // then their difference (a sample of plain noise has no two edges that `check` could
            // tell apart); but never the rule that the piece is typical: a blurred or plain piece
            // shows in every tile.
            int passed = 0;
            for (int k = 0; k < 20 * kEdgeDraws && (k < kEdgeDraws || passed < kEdgeChoices); ++k) {
                const Place place = quilt.randomEdgePiece(vertical, random);
                const int stage = k / (5 * kEdgeDraws);
                const bool apart = c == 0 || Apart(place, pieces[0]) >= int64_t(quilt.n() / 2);
                if (!apart || !quilt.ordinaryMiddle(vertical, place) ||
                    (stage == 0 && quilt.edgeStreak(vertical, place) > usualStreak))
                    continue;
                const Quilt::Look look = quilt.edgeLook(vertical, place);
                if (!typical.accepts(look) ||
                    (stage < 2 && (quilt.edgeShade(vertical, place) > usualShade ||
                                   quilt.edgeSalience(vertical, place) > kSalientOver * usualSalience ||
                                   !typical.sharp(look))) ||
                    (c == 1 && stage < 3 && !quilt.edgesDiffer(vertical, pieces[0], place, stage < 2 ? 1.3 : 1.05)))
                    continue;
                // Plain edge lines, but not lighter or darker than the sample's usual: a plain
                // piece is often one without the sample's dark or light features, and its
                // shade then marks every edge.
                const double score =
                    std::abs(std::log(std::max(1e-6, quilt.edgeProminence(vertical, place)) / wanted)) +
                    kShadeWeight * quilt.edgeShade(vertical, place) / std::max(1e-6, usualShade);
                ++passed;
                if (score < least) {
                    least = score;
                    chosen = place;
                }
            }
            pieces[c] = chosen;
            if (c == 1)
                layout.toldApart = layout.toldApart && quilt.edgeMargin(vertical, pieces[0], pieces[1], true) >= 1.05;
        }
    }
    // The corner piece recurs at every corner of every tile: the plainest of a few that are
    // typical and sharp and hold no salient feature (where none is, the plainest typical one,
    // else the plainest).
    const double usualSalience = Usual(random, [&](ToolRandom& r) { return quilt.cornerSalience(quilt.randomCorner(r)); });
    double least[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
    Place best[3];
    for (int k = 0; k < kEdgeDraws; ++k) {
        const Place place = quilt.randomCorner(random);
        const Quilt::Look look = quilt.cornerLook(place);
        const int rank = !typicals.corner.accepts(look) ? 2
                         : typicals.corner.sharp(look) && quilt.cornerSalience(place) <= usualSalience ? 0
                                                                                                          : 1;
        const double prominence = quilt.cornerProminence(place);
        if (prominence < least[rank]) {
            least[rank] = prominence;
            best[rank] = place;
        }
    }
    layout.corner = least[0] < std::numeric_limits<double>::infinity()   ? best[0]
                    : least[1] < std::numeric_limits<double>::infinity() ? best[1]
                                                                         : best[2];
    return layout;
}


struct Candidate {
    Place place;
    double fit = 0;
};

// The best interior places for tile t, best first, each at least a quarter tile from the
// others: random typical places, the best of them then moved downhill to the best place nearby.
std::vector<Candidate> InteriorCandidates(const Quilt& quilt, const Layout& layout, int t, const Typical& typical,
                                          uint64_t seed, int draws, size_t keep, bool refine) {
    ToolRandom random(seed);
    const uint32_t n = quilt.n();
    const uint32_t coarse = std::max(2u, n / 16);
    std::vector<Candidate> drawn;
    for (int k = 0; k < draws; ++k) {
        const Place p = quilt.randomInterior(random);
        if (!typical.accepts(quilt.interiorLook(p)))
            continue;
        drawn.push_back({p, quilt.fit(layout, t, p, coarse)});
    }
    std::sort(drawn.begin(), drawn.end(), [](const Candidate& a, const Candidate& b) {
        return a.fit < b.fit || (a.fit == b.fit && (a.place.y < b.place.y || (a.place.y == b.place.y && a.place.x < b.place.x)));
    });
    std::vector<Candidate> kept;
    for (const Candidate& c : drawn) {
        if (kept.size() >= keep)
            break;
        bool apart = true;
        for (const Candidate& k : kept)
            apart = apart && Apart(c.place, k.place) >= int64_t(n / 2);
        if (apart)
            kept.push_back(c);
    }
    if (!refine)
        return kept;
    const uint32_t fine = std::max(1u, n / 32);
    for (Candidate& c : kept) {
        c.fit = quilt.fit(layout, t, c.place, fine);
        for (int reach = int(std::max(2u, n / 16)); reach >= 1; reach /= 2) {
            bool moved = true;
            for (int round = 0; moved && round < 4; ++round) {
                moved = false;
                const Place centre = c.place;
                for (int dy = -reach; dy <= reach; dy += reach)
                    for (int dx = -reach; dx <= reach; dx += reach) {
                        const int64_t x = int64_t(centre.x) + dx, y = int64_t(centre.y) + dy;
                        if ((dx == 0 && dy == 0) || !quilt.interiorFits(x, y))
                            continue;
                        const Place p = quilt.interiorInPhase({uint32_t(x), uint32_t(y)});
                        // Downhill leads to the cheap places; it may not leave the typical ones.
                        if ((p.x == centre.x && p.y == centre.y) || !typical.accepts(quilt.interiorLook(p)))
                            continue;
                        const double f = quilt.fit(layout, t, p, fine);
                        if (f < c.fit) {
                            c = {p, f};
                            moved = true;
                        }
                    }
            }
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.fit < b.fit; });
    return kept;
}

// Gives each tile one of its candidates, the tiles with the best fits first, each place at
// least half a tile from those already given (or, where none is, as far as can be).
void AssignInteriors(const std::vector<std::vector<Candidate>>& candidates, uint32_t n, Layout* layout) {
    std::array<int, 16> order{};
    for (int t = 0; t < 16; ++t)
        order[size_t(t)] = t;
    auto best = [&](int t) { return candidates[size_t(t)].empty() ? 0.0 : candidates[size_t(t)][0].fit; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return best(a) < best(b); });
    std::vector<Place> given;
    for (int t : order) {
        const std::vector<Candidate>& list = candidates[size_t(t)];
        if (list.empty())
            continue;
        size_t choice = 0;
        int64_t farthest = -1;
        for (size_t k = 0; k < list.size(); ++k) {
            int64_t nearest = std::numeric_limits<int64_t>::max();
            for (const Place& g : given)
                nearest = std::min(nearest, Apart(list[k].place, g));
            if (nearest >= int64_t(n)) {
                choice = k;
                break;
            }
            if (nearest > farthest) {
                farthest = nearest;
                choice = k;
            }
        }
        layout->interior[size_t(t)] = list[choice].place;
        given.push_back(list[choice].place);
    }
}

// Lays the four bands over the interior of tile t: first the upper and lower ones, then the
// left and right ones over those, each along a minimum-error cut between depth 1 and the band's
// depth. The vertical bands own their whole edge column, corner texels included, and reach
// only that column in the first and last row, so the horizontal bands own the rest of their
// edge rows: every edge texel comes from the edge piece of its edge. Returns the owner map.
std::vector<uint8_t> CutTile(const Quilt& quilt, const Layout& layout, int t, double* depthSum) {
    const double depthPrice = quilt.depthPrice();
    const Quilt::TilePieces pieces = quilt.pieces(layout, t);
    const uint32_t n = quilt.n(), band = quilt.band();
    std::vector<uint8_t> owner(size_t(n) * n, kPieceInterior);
    for (int side : {int(kPieceUpper), int(kPieceLower), int(kPieceLeft), int(kPieceRight)}) {
        const QuiltPiece piece = QuiltPiece(side);
        const bool vertical = piece == kPieceLeft || piece == kPieceRight;
        auto texel = [&](uint32_t i, uint32_t d) {
            uint32_t x = 0, y = 0;
            quilt.bandTexel(piece, i, d, &x, &y);
            return std::pair<uint32_t, uint32_t>(x, y);
        };
        // The error of each texel of the band (depths 0 .. band), and its sums along each line
        // from the edge: sums[i][d] for the texels 0 .. d - 1.
        const uint32_t deep = band + 1;
        std::vector<double> error(size_t(n) * deep), sums(size_t(n) * (deep + 1), 0.0);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t d = 0; d < deep; ++d) {
                const auto [x, y] = texel(i, d);
                const QuiltPiece under = QuiltPiece(owner[size_t(y) * n + x]);
                const double e = quilt.cutError(quilt.value(pieces, piece, x, y), quilt.value(pieces, under, x, y));
                error[size_t(i) * deep + d] = e;
                sums[size_t(i) * (deep + 1) + d + 1] = sums[size_t(i) * (deep + 1) + d] + e;
            }
        auto passed = [&](uint32_t i, uint32_t from, uint32_t to) {
            return std::abs(sums[size_t(i) * (deep + 1) + to] - sums[size_t(i) * (deep + 1) + from]);
        };
        // Depth p: texels 0..p-1 of the line belong to the band. Where the cut moves in depth
        // from one line to the next it runs along them between its two depths, one piece on
        // either side: each pair of texels it passes there is priced at the mean of the two
        // lines' errors, so that a cut stepping round a stone pays for the rim it runs along
        // instead of stepping through it for nothing.
        const std::vector<uint32_t> depth = CheapestPath(
            n, band + 1, 2, [&](uint32_t) { return 1u; },
            [&](uint32_t i) { return vertical && (i == 0 || i == n - 1) ? 1u : band; },
            [&](uint32_t i, uint32_t p) {
                return error[size_t(i) * deep + p - 1] + error[size_t(i) * deep + p] + depthPrice * p;
            },
            [&](uint32_t i, uint32_t q, uint32_t p) { return 0.5 * (passed(i - 1, q, p) + passed(i, q, p)); });
        for (uint32_t i = 0; i < n; ++i) {
            *depthSum += depth[i];
            for (uint32_t d = 0; d < depth[i]; ++d) {
                const auto [x, y] = texel(i, d);
                owner[size_t(y) * n + x] = uint8_t(piece);
            }
        }
    }
    return owner;
}

// The whole fit of a layout: the sum of its tiles' fits.
double LayoutFit(const Quilt& quilt, const Layout& layout) {
    double total = 0;
    for (int t = 0; t < 16; ++t)
        total += quilt.fit(layout, t, layout.interior[size_t(t)], std::max(1u, quilt.n() / 64));
    return total;
}

// One whole tile set on given edge pieces: the interiors searched, assigned, cut and blended.
struct Built {
    Layout layout;
    TileSetPicture picture;
    std::vector<std::vector<uint8_t>> owners;
    double meanBandDepth = 0;
};

// Cuts the tiles of built->layout together, not yet blended: they judge a finalist as well as
// the blended ones would, at a fraction of the cost. The quilt's canvas must hold the strips
// of the layout's edge pieces.
bool CutTileSet(const Quilt& quilt, WorkCrew& crew, ProgressTracker& progress, Built* built) {
    const uint32_t n = quilt.n();
    built->picture = TileSetPicture(n);
    built->owners.assign(16, {});
    std::array<double, 16> depthSums{};
    crew.run(16, [&](int t) {
        if (progress.cancelled())
            return;
        std::vector<uint8_t>& owner = built->owners[size_t(t)];
        owner = CutTile(quilt, built->layout, t, &depthSums[size_t(t)]);
        const Quilt::TilePieces pieces = quilt.pieces(built->layout, t);
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
                std::copy_n(quilt.value(pieces, QuiltPiece(owner[size_t(y) * n + x]), x, y), 3,
                            built->picture.texel(t, x, y));
    });
    if (progress.cancelled())
        return false;
    double depthSum = 0;
    for (double d : depthSums)
        depthSum += d;
    built->meanBandDepth = depthSum / (16.0 * 4.0 * n);
    return true;
}

// Searches and assigns the interiors on the edge pieces `edges`, then cuts the tiles.
bool BuildTileSet(const Quilt& quilt, const Layout& edges, const Typical& typicalInterior, uint64_t seed, int draws,
                  WorkCrew& crew, ProgressTracker& progress, double from, double to, Built* built) {
    const uint32_t n = quilt.n();
    constexpr size_t kKeep = 16;
    built->layout = edges;
    std::vector<std::vector<Candidate>> candidates(16);
    // Four tiles at a time, so that a cancel is seen between them.
    for (int part = 0; part < 4; ++part) {
        crew.run(4, [&](int k) {
            const int t = part * 4 + k;
            if (!progress.cancelled())
                candidates[size_t(t)] =
                    InteriorCandidates(quilt, edges, t, typicalInterior, seed + uint64_t(t), draws, kKeep, true);
        });
        if (progress.cancelled())
            return false;
        progress.advance(from + (to - from) * 0.8 * (part + 1) / 4.0);
    }
    AssignInteriors(candidates, n, &built->layout);
    if (!CutTileSet(quilt, crew, progress, built))
        return false;
    progress.advance(to);
    return true;
}

// Blends the tiles of a built set across their cuts, a tile per item. The quilt's canvas must
// hold the strips the set was built on.
bool BlendTileSet(const Quilt& quilt, WorkCrew& crew, ProgressTracker& progress, Built* built) {
    const uint32_t n = quilt.n();
    // A mismatch at a cut is corrected over a few texels either side of it, as far as the
    // sample's own changes reach (its softness; at least 1.5, at most an eighth of a tile):
    // across sharp features a wider blend would mix the two pieces into ghosts and smear them,
    // while a soft sample would keep a step at the cut with a narrower one.
    const double reach = std::clamp(quilt.softness(), 1.5, std::max(1.5, double(n) / 8));
    const float screen = float(1.0 / (reach * reach));
    crew.run(16, [&](int t) {
        if (progress.cancelled())
            return;
        const std::vector<uint8_t>& owner = built->owners[size_t(t)];
        const Quilt::TilePieces pieces = quilt.pieces(built->layout, t);
        BlendTile(
            n, screen, owner,
            [&](uint8_t piece, uint32_t x, uint32_t y) { return quilt.value(pieces, QuiltPiece(piece), x, y); },
            [&](uint8_t piece, uint32_t x, uint32_t y) { return quilt.defined(QuiltPiece(piece), x, y); },
            [&](uint32_t x, uint32_t y) { return built->picture.texel(t, x, y); });
    });
    return !progress.cancelled();
}

} // namespace

QuiltOutcome MakeQuiltTileSet(const RgbPicture& sample, uint32_t tile, uint64_t seed, WorkCrew& crew,
                              ProgressTracker& progress, TileSetPicture* out,
                              std::vector<std::vector<uint8_t>>* owners, QuiltFigures* figures,
                              uint32_t periodsAcross, uint32_t periodsDown, const QuiltFinish& finish,
                              const QuiltFinish& fallback, bool* tookFallback) {
    Quilt quilt(sample, tile);
    quilt.setPeriods(periodsAcross, periodsDown);
    const uint32_t n = tile;
    ToolRandom random(seed);
    const Quilt::Look& usual = quilt.focusLook();
    const bool partly = quilt.partlyInFocus();
    figures->usualLuminance = quilt.usualLuminance();
    figures->focusShare = quilt.focusShare();
    const Typical typicalVertical(usual, partly, random,
                                  [&](ToolRandom& r) { return quilt.edgeLook(true, quilt.randomEdgePiece(true, r)); });
    const Typical typicalHorizontal(
        usual, partly, random, [&](ToolRandom& r) { return quilt.edgeLook(false, quilt.randomEdgePiece(false, r)); });
    const Typical typicalInterior(usual, partly, random,
                                  [&](ToolRandom& r) { return quilt.interiorLook(quilt.randomInterior(r)); });
    const Typical typicalCorner(usual, partly, random,
                                [&](ToolRandom& r) { return quilt.cornerLook(quilt.randomCorner(r)); });
    const Typicals typicals{typicalVertical, typicalHorizontal, typicalCorner};

    // Several sets of edge pieces, each judged by how well quickly found interiors fit it.
    constexpr int kEdgeSets = 16, kQuickDraws = 120, kDraws = 1500;
    constexpr size_t kFinalists = 8;
    std::vector<std::pair<double, EdgeChoice>> sets;
    for (int set = 0; set < kEdgeSets; ++set) {
        if (progress.cancelled())
            return QuiltOutcome::Cancelled;
        progress.advance(0.2 * set / kEdgeSets);
        const EdgeChoice choice = DrawEdgePieces(quilt, typicals, random);
        Layout layout = quilt.writeStrips(choice);
        const uint64_t setSeed = random.next();
        std::vector<std::vector<Candidate>> candidates(16);
        crew.run(16, [&](int t) {
            candidates[size_t(t)] =
                InteriorCandidates(quilt, layout, t, typicalInterior, setSeed + uint64_t(t), kQuickDraws, 4, false);
        });
        AssignInteriors(candidates, n, &layout);
        sets.emplace_back(LayoutFit(quilt, layout), choice);
    }
    // Sets whose colours the check can tell apart come first: one with alike colours often fits
    // best (alike pieces are easy to fit), and a tile put in its place would pass the check.
    std::stable_sort(sets.begin(), sets.end(),
                     [](const std::pair<double, EdgeChoice>& a, const std::pair<double, EdgeChoice>& b) {
                         return a.second.toldApart != b.second.toldApart ? a.second.toldApart : a.first < b.first;
                     });
    sets.resize(std::min(sets.size(), kFinalists));

    // The finalists are built whole, and the one whose tile maps show the least of the grid is
    // kept. It is judged on maps of its own, never the ones that report the figures: a choice
    // judged on the maps it is reported on would look better than it is.
    const uint64_t searchSeed = random.next();
    struct Finalist {
        size_t set = 0;
        double score = 0;
        Layout layout;
    };
    std::vector<Finalist> finalists;
    Built best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < sets.size(); ++k) {
        Built built;
        const double from = 0.2 + 0.75 * double(k) / double(sets.size()), to = 0.2 + 0.75 * double(k + 1) / double(sets.size());
        const Layout edges = quilt.writeStrips(sets[k].second);
        if (!BuildTileSet(quilt, edges, typicalInterior, searchSeed, kDraws, crew, progress, from, to, &built))
            return QuiltOutcome::Cancelled;
        constexpr int kChoiceMaps = 4;
        double score = 0;
        for (int map = 0; map < kChoiceMaps; ++map)
            score += TileMapGridScore(built.picture, 16, ChoiceMapSeed(uint64_t(map))) / kChoiceMaps;
        finalists.push_back({k, score, built.layout});
        if (score < bestScore) {
            bestScore = score;
            best = std::move(built);
        }
    }
    std::stable_sort(finalists.begin(), finalists.end(),
                     [](const Finalist& a, const Finalist& b) { return a.score < b.score; });
    // Blended and finished, best first, until `finish` takes one: the others are cut again from
    // their layouts, which costs little beside their search.
    std::unique_ptr<Built> second; // the first that `fallback` took
    for (size_t k = 0; k < finalists.size(); ++k) {
        quilt.writeStrips(sets[finalists[k].set].second);
        Built built;
        if (k == 0) {
            built = std::move(best);
        } else {
            built.layout = finalists[k].layout;
            if (!CutTileSet(quilt, crew, progress, &built))
                return QuiltOutcome::Cancelled;
        }
        if (!BlendTileSet(quilt, crew, progress, &built))
            return QuiltOutcome::Cancelled;
        if (finish && !finish(&built.picture)) {
            if (fallback && !second && fallback(&built.picture))
                second = std::make_unique<Built>(std::move(built));
            continue;
        }
        *out = std::move(built.picture);
        *owners = std::move(built.owners);
        figures->meanBandDepth = built.meanBandDepth;
        progress.advance(1.0);
        return QuiltOutcome::Made;
    }
    if (!second)
        return QuiltOutcome::NoneTaken;
    *out = std::move(second->picture);
    *owners = std::move(second->owners);
    figures->meanBandDepth = second->meanBandDepth;
    if (tookFallback)
        *tookFallback = true;
    progress.advance(1.0);
    return QuiltOutcome::Made;
}
