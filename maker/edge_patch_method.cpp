// Tile sets from sample textures by cutting edge-centred sample patches together.
#include "edge_patch_method.h"

#include "tool_random.h"
#include "work_crew.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A vertical-edge patch is 2n wide and n high, centred on the edge: a tile whose left edge
// has this colour takes its right half, a tile whose right edge has it takes its left half, so
// the two sides of the edge are neighbouring columns of one piece of the sample. A
// horizontal-edge patch is the same turned by a quarter.
struct PatchPlace {
    uint32_t x = 0, y = 0;
};

struct Patches {
    PatchPlace vertical[2];
    PatchPlace horizontal[2];
};

class Sampler {
  public:
    Sampler(const RgbPicture& sample, uint32_t n) : m_sample(sample), m_n(n) {}

    uint32_t n() const { return m_n; }

    // The value that the part of a tile owned by `side` (colour c) gives to texel (x, y).
    const uint8_t* source(const Patches& p, TileSide side, int c, uint32_t x, uint32_t y) const {
        switch (side) {
        case TileSide::Left:
            return at(p.vertical[c].x + m_n + x, p.vertical[c].y + y);
        case TileSide::Right:
            return at(p.vertical[c].x + x, p.vertical[c].y + y);
        case TileSide::Upper:
            return at(p.horizontal[c].x + x, p.horizontal[c].y + m_n + y);
        case TileSide::Lower:
            return at(p.horizontal[c].x + x, p.horizontal[c].y + y);
        }
        return nullptr;
    }

    PatchPlace randomVertical(ToolRandom& random) const {
        return {random.below(m_sample.width - 2 * m_n + 1), random.below(m_sample.height - m_n + 1)};
    }
    bool fits(bool vertical, uint32_t x, uint32_t y) const {
        return vertical ? x + 2 * m_n <= m_sample.width && y + m_n <= m_sample.height
                        : x + m_n <= m_sample.width && y + 2 * m_n <= m_sample.height;
    }
    PatchPlace randomHorizontal(ToolRandom& random) const {
        return {random.below(m_sample.width - m_n + 1), random.below(m_sample.height - 2 * m_n + 1)};
    }

    struct Look {
        double mean[3];
        double variance; // sum over the three channels
    };
    // The mean colour and the variance of a patch, or of the whole sample.
    Look look(bool vertical, PatchPlace place) const {
        return lookOf(place.x, place.y, vertical ? 2 * m_n : m_n, vertical ? m_n : 2 * m_n);
    }
    Look wholeLook() const { return lookOf(0, 0, m_sample.width, m_sample.height); }

    // Whether the patch's middle line, which becomes the edge between two tiles, is an
    // ordinary line of the patch: its RMS difference to the next line no larger than the 90th
    // percentile of all neighbouring lines' in the patch, plus a little. A strong feature lying
    // exactly along the edge would continue correctly but be hard to tell from a wrong edge.
    bool ordinaryMiddle(bool vertical, PatchPlace place) const {
        std::vector<double> lines;
        for (uint32_t l = 0; l + 1 < 2 * m_n; ++l) {
            double sum = 0;
            for (uint32_t i = 1; i + 1 < m_n; ++i) {
                const uint8_t* a = vertical ? at(place.x + l, place.y + i) : at(place.x + i, place.y + l);
                const uint8_t* b =
                    vertical ? at(place.x + l + 1, place.y + i) : at(place.x + i, place.y + l + 1);
                for (int c = 0; c < 3; ++c)
                    sum += (double(a[c]) - b[c]) * (double(a[c]) - b[c]);
            }
            lines.push_back(std::sqrt(sum / (3.0 * (m_n - 2))));
        }
        const double middle = lines[m_n - 1];
        std::sort(lines.begin(), lines.end());
        return middle <= lines[size_t(0.9 * double(lines.size()))] + 2.0;
    }

  private:
    Look lookOf(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const {
        double sum[3] = {}, squares[3] = {};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = at(x0 + x, y0 + y);
                for (int c = 0; c < 3; ++c) {
                    sum[c] += p[c];
                    squares[c] += double(p[c]) * p[c];
                }
            }
        const double count = double(w) * h;
        Look look{};
        for (int c = 0; c < 3; ++c) {
            look.mean[c] = sum[c] / count;
            look.variance += squares[c] / count - look.mean[c] * look.mean[c];
        }
        return look;
    }
    const uint8_t* at(uint32_t x, uint32_t y) const {
        return m_sample.rgb.data() + (size_t(y) * m_sample.width + x) * 3;
    }
    const RgbPicture& m_sample;
    uint32_t m_n;
};

int SquaredDifference(const uint8_t* a, const uint8_t* b) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = int(a[c]) - int(b[c]);
        sum += d * d;
    }
    return sum;
}

// The cheapest path through `lines` lines: one position p on each line, lo(i) <= p <= hi(i),
// moving at most `step` from one line to the next, where cost(i, p) is the price of the
// path's crossing of line i at p. Returns the positions and sets *total.
template <typename Lo, typename Hi, typename Cost>
std::vector<uint32_t> CheapestPath(uint32_t lines, uint32_t width, uint32_t step, Lo lo, Hi hi, Cost cost,
                                   double* total) {
    constexpr double kUnreachable = std::numeric_limits<double>::infinity();
    std::vector<double> best(size_t(lines) * width, kUnreachable);
    std::vector<uint32_t> from(size_t(lines) * width, 0);
    for (uint32_t p = lo(0); p <= hi(0); ++p)
        best[p] = cost(0, p);
    for (uint32_t i = 1; i < lines; ++i) {
        for (uint32_t p = lo(i); p <= hi(i); ++p) {
            double cheapest = kUnreachable;
            uint32_t via = 0;
            const uint32_t first = p >= step ? p - step : 0, last = std::min(width - 1, p + step);
            for (uint32_t q = first; q <= last; ++q) {
                const double b = best[size_t(i - 1) * width + q];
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
    }
    uint32_t end = lo(lines - 1);
    for (uint32_t p = lo(lines - 1); p <= hi(lines - 1); ++p)
        if (best[size_t(lines - 1) * width + p] < best[size_t(lines - 1) * width + end])
            end = p;
    *total = best[size_t(lines - 1) * width + end];
    std::vector<uint32_t> path(lines);
    for (uint32_t i = lines; i-- > 0;) {
        path[i] = end;
        end = from[size_t(i) * width + end];
    }
    return path;
}

// How one tile is cut together from the four parts its edges name, and what the cuts cost.
struct TileCut {
    std::vector<TileSide> owner; // per texel, row-major
    double score = 0;            // cut error relative to the mean error between the parts
};

// Two layouts are tried and the cheaper kept. In the first, the left and right parts meet
// along a seam down the middle band, and the upper and lower parts lie over them, each bounded
// by a path from corner to corner that dips at most to the middle row. The second is the same
// turned by a quarter. Either way every seam is a minimum-error path through the overlap, the
// edge columns stay wholly left or right, and the edge rows wholly upper or lower but for the
// corner texels, which belong to the vertical edges.
TileCut CutTile(const Sampler& sampler, const Patches& patches, int t) {
    const uint32_t n = sampler.n(), m = n / 2;
    const int colours[4] = {TileSideColour(t, TileSide::Left), TileSideColour(t, TileSide::Right),
                            TileSideColour(t, TileSide::Upper), TileSideColour(t, TileSide::Lower)};
    auto value = [&](TileSide side, uint32_t x, uint32_t y) {
        return sampler.source(patches, side, colours[int(side)], x, y);
    };
    const TileSide kLeft = TileSide::Left, kRight = TileSide::Right, kUpper = TileSide::Upper,
                   kLower = TileSide::Lower;

    TileCut best;
    best.score = std::numeric_limits<double>::infinity();
    for (int layout = 0; layout < 2; ++layout) {
        const bool acrossFirst = layout == 0;
        // The pair joined by the middle seam, and the pair laid over it.
        const TileSide joinA = acrossFirst ? kLeft : kUpper, joinB = acrossFirst ? kRight : kLower;
        const TileSide overA = acrossFirst ? kUpper : kLeft, overB = acrossFirst ? kLower : kRight;
        // Local coordinates: (i, j) with i along the middle seam's lines, j across them.
        auto tx = [&](uint32_t i, uint32_t j) { return acrossFirst ? j : i; };
        auto ty = [&](uint32_t i, uint32_t j) { return acrossFirst ? i : j; };

        std::vector<TileSide> owner(size_t(n) * n);
        double cost = 0, errorSum = 0;
        size_t errorCount = 0;

        // The middle seam: on line i, texels j < seam[i] take joinA, the rest joinB.
        double seamCost = 0;
        const std::vector<uint32_t> seam = CheapestPath(
            n, n, 1, [&](uint32_t) { return m / 2; }, [&](uint32_t) { return n - m / 2; },
            [&](uint32_t i, uint32_t p) {
                double e = 0;
                for (uint32_t j = p - 1; j <= p; ++j) {
                    const double d =
                        SquaredDifference(value(joinA, tx(i, j), ty(i, j)), value(joinB, tx(i, j), ty(i, j)));
                    e += d;
                    errorSum += d;
                    ++errorCount;
                }
                return e;
            },
            &seamCost);
        cost += seamCost;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j)
                owner[size_t(ty(i, j)) * n + tx(i, j)] = j < seam[i] ? joinA : joinB;

        // The two parts laid over: overA from the j = 0 side, overB from the j = n - 1 side.
        // On line j (across the seam's lines), depth[j] texels from the side belong to the part.
        for (int k = 0; k < 2; ++k) {
            const TileSide over = k == 0 ? overA : overB;
            auto at = [&](uint32_t line, uint32_t depth) {
                // line runs along the tile's edge on that side; depth goes inwards.
                const uint32_t i = k == 0 ? depth : n - 1 - depth;
                return std::pair<uint32_t, uint32_t>(tx(i, line), ty(i, line));
            };
            auto under = [&](uint32_t x, uint32_t y) { return value(owner[size_t(y) * n + x], x, y); };
            // Layout 0 gives the corner texels to the vertical parts (depth 0 at both ends);
            // in layout 1 the laid-over parts are the vertical ones (depth 1 at both ends).
            const uint32_t endDepth = acrossFirst ? 0 : 1;
            double pathCost = 0;
            const std::vector<uint32_t> depth = CheapestPath(
                n, m + 1, 2, [&](uint32_t line) { return line == 0 || line == n - 1 ? endDepth : 1; },
                [&](uint32_t line) { return line == 0 || line == n - 1 ? endDepth : m; },
                [&](uint32_t line, uint32_t d) {
                    double e = 0;
                    for (uint32_t dd = d > 0 ? d - 1 : 0; dd <= d && dd < m; ++dd) {
                        const auto [x, y] = at(line, dd);
                        const double diff = SquaredDifference(value(over, x, y), under(x, y));
                        e += diff;
                        errorSum += diff;
                        ++errorCount;
                    }
                    return e;
                },
                &pathCost);
            cost += pathCost;
            for (uint32_t line = 0; line < n; ++line)
                for (uint32_t d = 0; d < depth[line]; ++d) {
                    const auto [x, y] = at(line, d);
                    owner[size_t(y) * n + x] = over;
                }
        }
        const double mean = errorCount > 0 ? errorSum / double(errorCount) : 0.0;
        const double score = cost / ((mean + 1.0) * 6.0 * n);
        if (score < best.score) {
            best.score = score;
            best.owner = std::move(owner);
        }
    }
    return best;
}

// The sixteen tiles are cut on the crew's threads; each tile's score lands in its own slot and
// the slots are summed in order, so the result does not depend on the threads.
double Score(const Sampler& sampler, const Patches& patches, WorkCrew& crew) {
    double scores[16] = {};
    crew.run(16, [&](int t) { scores[t] = CutTile(sampler, patches, t).score; });
    double score = 0;
    for (double s : scores)
        score += s;
    return score;
}

double ColourDistance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Each patch in turn is moved to the best of a number of random places while the others stay,
// and then nudged to the best place nearby, which lines up periodic samples such as cloth.
// Cuts are cheapest where the patches are plain or alike, so only places that look like the
// sample as a whole are taken: not much plainer than a typical patch, and not far from the
// sample's mean colour. Otherwise a set of a patterned cloth would come out plain, and one of
// sweets in many colours all of one colour.
bool ChoosePatches(const Sampler& sampler, uint64_t seed, const EdgePatchSettings& options, WorkCrew& crew,
                   ProgressTracker& progress, Patches* chosen) {
    ToolRandom random(seed);
    const Sampler::Look whole = sampler.wholeLook();
    double typicalVariance[2], typicalDistance[2];
    for (int vertical = 0; vertical < 2; ++vertical) {
        std::vector<double> variances, distances;
        for (int k = 0; k < 31; ++k) {
            const Sampler::Look look =
                sampler.look(vertical != 0, vertical != 0 ? sampler.randomVertical(random)
                                                          : sampler.randomHorizontal(random));
            variances.push_back(look.variance);
            distances.push_back(ColourDistance(look.mean, whole.mean));
        }
        std::sort(variances.begin(), variances.end());
        std::sort(distances.begin(), distances.end());
        typicalVariance[vertical] = variances[variances.size() / 2];
        typicalDistance[vertical] = distances[distances.size() / 2];
    }
    auto varied = [&](bool vertical, PatchPlace place) {
        const Sampler::Look look = sampler.look(vertical, place);
        const int v = vertical ? 1 : 0;
        return look.variance >= 0.7 * typicalVariance[v] &&
               ColourDistance(look.mean, whole.mean) <= 1.2 * typicalDistance[v] + 2.0 &&
               sampler.ordinaryMiddle(vertical, place);
    };
    // The two colours of a direction take different pieces of the sample, or the two would
    // look alike: their places lie at least half a tile apart.
    Patches patches;
    auto apart = [&](bool vertical, int colour, PatchPlace place) {
        const PatchPlace other = vertical ? patches.vertical[1 - colour] : patches.horizontal[1 - colour];
        const int64_t dx = int64_t(place.x) - other.x, dy = int64_t(place.y) - other.y;
        return std::abs(dx) + std::abs(dy) >= int64_t(sampler.n() / 2);
    };
    auto acceptable = [&](bool vertical, int colour, PatchPlace place) {
        return apart(vertical, colour, place) && varied(vertical, place);
    };
    auto draw = [&](bool vertical, int colour) {
        PatchPlace place{};
        for (int k = 0; k < 100; ++k) {
            place = vertical ? sampler.randomVertical(random) : sampler.randomHorizontal(random);
            if (colour == 0 ? varied(vertical, place) : acceptable(vertical, colour, place))
                break;
        }
        return place;
    };
    for (int c = 0; c < 2; ++c) {
        patches.vertical[c] = draw(true, c);
        patches.horizontal[c] = draw(false, c);
    }
    double best = Score(sampler, patches, crew);
    const double searchSteps = double(options.rounds) * 4 + 4;
    int stepsDone = 0;
    for (int round = 0; round < options.rounds; ++round) {
        for (int slot = 0; slot < 4; ++slot) {
            progress.advance(stepsDone++ / searchSteps);
            const bool vertical = slot < 2;
            PatchPlace& place = vertical ? patches.vertical[slot] : patches.horizontal[slot - 2];
            for (int k = 0; k < options.candidates; ++k) {
                const PatchPlace kept = place;
                if (progress.cancelled())
                    return false;
                place = vertical ? sampler.randomVertical(random) : sampler.randomHorizontal(random);
                if (!acceptable(vertical, slot % 2, place)) {
                    place = kept;
                    continue;
                }
                const double score = Score(sampler, patches, crew);
                if (score < best)
                    best = score;
                else
                    place = kept;
            }
        }
    }
    // Nudging goes coarse to fine: every second place within reach, then the places next to
    // the best one.
    const int reach = int(options.nudge);
    for (int slot = 0; slot < 4; ++slot) {
        const bool vertical = slot < 2;
        PatchPlace& place = vertical ? patches.vertical[slot] : patches.horizontal[slot - 2];
        progress.advance(stepsDone++ / searchSteps);
        for (int pass = 0; pass < 2; ++pass) {
            const PatchPlace centre = place;
            const int r = pass == 0 ? reach : 1, step = pass == 0 ? 2 : 1;
            for (int dy = -r; dy <= r; dy += step) {
                for (int dx = -r; dx <= r; dx += step) {
                    const int64_t x = int64_t(centre.x) + dx, y = int64_t(centre.y) + dy;
                    if ((dx == 0 && dy == 0) || x < 0 || y < 0 ||
                        !sampler.fits(vertical, uint32_t(x), uint32_t(y)))
                        continue;
                    if (progress.cancelled())
                        return false;
                    const PatchPlace kept = place;
                    place = {uint32_t(x), uint32_t(y)};
                    if (!acceptable(vertical, slot % 2, place)) {
                        place = kept;
                        continue;
                    }
                    const double score = Score(sampler, patches, crew);
                    if (score < best)
                        best = score;
                    else
                        place = kept;
                }
            }
        }
    }
    *chosen = patches;
    return true;
}

void AssembleTile(const Sampler& sampler, const Patches& patches, int t, TileSetPicture* out,
                  std::vector<uint8_t>* owners) {
    const uint32_t n = sampler.n();
    const std::vector<TileSide> owner = CutTile(sampler, patches, t).owner;
    owners->resize(owner.size());
    for (size_t i = 0; i < owner.size(); ++i)
        (*owners)[i] = uint8_t(owner[i]);
    const int colours[4] = {TileSideColour(t, TileSide::Left), TileSideColour(t, TileSide::Right),
                            TileSideColour(t, TileSide::Upper), TileSideColour(t, TileSide::Lower)};
    auto value = [&](TileSide side, uint32_t x, uint32_t y) {
        return sampler.source(patches, side, colours[int(side)], x, y);
    };
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            const TileSide own = owner[size_t(y) * n + x];
            const uint8_t* base = value(own, x, y);
            uint8_t* dst = out->texel(t, x, y);
            // Texels on a cut are softened with the other side's values. Edge texels are kept
            // as they are, since the neighbouring tile continues them exactly.
            int sum[3] = {2 * base[0], 2 * base[1], 2 * base[2]};
            int weight = 2;
            if (x > 0 && y > 0 && x + 1 < n && y + 1 < n) {
                bool seen[4] = {};
                seen[int(own)] = true;
                const uint32_t nx[4] = {x - 1, x + 1, x, x};
                const uint32_t ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k) {
                    const TileSide other = owner[size_t(ny[k]) * n + nx[k]];
                    if (seen[int(other)])
                        continue;
                    seen[int(other)] = true;
                    const uint8_t* o = value(other, x, y);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += o[c];
                    ++weight;
                }
            }
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((sum[c] + weight / 2) / weight);
        }
    }
}

} // namespace

bool MakeEdgePatchTileSet(const RgbPicture& sample, uint32_t tile, uint64_t seed, const EdgePatchSettings& settings,
                          WorkCrew& crew, ProgressTracker& progress, TileSetPicture* out,
                          std::vector<std::vector<uint8_t>>* owners) {
    const Sampler sampler(sample, tile);
    Patches patches;
    if (!ChoosePatches(sampler, seed, settings, crew, progress, &patches))
        return false;
    *out = TileSetPicture(tile);
    owners->assign(16, {});
    crew.run(16, [&](int t) { AssembleTile(sampler, patches, t, out, &(*owners)[size_t(t)]); });
    return true;
}
