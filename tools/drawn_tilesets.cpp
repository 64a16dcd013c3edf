// The drawn tile sets. Everything that reaches an edge depends only on that edge's colour, and
// the background repeats with the tile's period, so tiles meet seamlessly along equal edges.
#include "drawn_tilesets.h"

#include "periodic_noise.h"
#include "shading.h"

#include <cmath>

namespace {

// One colour per edge colour and direction, shared by "flat" and "borders".
Colour EdgeHue(TileSide side, int colour) {
    const bool vertical = side == TileSide::Left || side == TileSide::Right;
    if (vertical)
        return colour == 0 ? Colour{206, 64, 52} : Colour{64, 164, 76};
    return colour == 0 ? Colour{52, 94, 196} : Colour{234, 194, 52};
}

void DrawFlat(TileSetPicture* out) {
    const uint32_t n = out->tile;
    for (int t = 0; t < 16; ++t)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                const TileSide side = NearestTileSide(n, x, y);
                StoreColour(EdgeHue(side, TileSideColour(t, side)), out->texel(t, x, y));
            }
}

void DrawBorders(TileSetPicture* out) {
    const uint32_t n = out->tile, band = n / 8;
    const PeriodicNoise noise(5);
    for (int t = 0; t < 16; ++t) {
        for (uint32_t y = 0; y < n; ++y) {
            for (uint32_t x = 0; x < n; ++x) {
                const double grain = noise.fbm(x * 8.0 / n, y * 8.0 / n, 8, 3);
                Colour c = Colour{204, 200, 190} * (0.92 + 0.12 * grain);
                const TileSide side = NearestTileSide(n, x, y);
                const uint32_t depth = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
                if (depth < band) {
                    // A bevelled band: lighter towards the edge, with a dark line on its inner side.
                    const Colour hue = EdgeHue(side, TileSideColour(t, side));
                    c = hue * (1.05 - 0.25 * double(depth) / band) * (0.95 + 0.08 * grain);
                } else if (depth == band) {
                    c = c * 0.55;
                } else if (depth == band + 1) {
                    c = c * 0.85;
                }
                StoreColour(c, out->texel(t, x, y));
            }
        }
    }
}

// Pipes: a pipe runs from the middle of each edge whose colour is 1 to the tile's middle, where
// a round hub joins them; flanges sit on the edges. The geometry is evaluated beyond the tile
// too, so that shading and shadows near an edge see the neighbour's half of a crossing pipe.
struct PipeTile {
    double n = 0, c = 0; // tile size and its middle
    bool pipe[4] = {};   // left, right, upper, lower
    double radius = 0, flangeRadius = 0, flangeHalf = 0, hubRadius = 0;

    bool any() const { return pipe[0] || pipe[1] || pipe[2] || pipe[3]; }

    enum Part { None, Tube, Flange, Hub };

    // Height above the plate at (x, y), and which part is there.
    double height(double x, double y, Part* part) const {
        double best = 0;
        *part = None;
        auto take = [&](double h, Part p) {
            if (h > best) {
                best = h;
                *part = p;
            }
        };
        for (int k = 0; k < 4; ++k) {
            if (!pipe[k])
                continue;
            const bool horizontal = k < 2;
            // Distance from the pipe's axis, and position along it measured from the edge.
            const double across = horizontal ? y - c : x - c;
            const double along = horizontal ? (k == 0 ? x : n - x) : (k == 2 ? y : n - y);
            if (along > c)
                continue;
            if (std::fabs(across) < radius)
                take(std::sqrt(radius * radius - across * across), Tube);
            if (std::fabs(along) < flangeHalf && std::fabs(across) < flangeRadius)
                take(std::sqrt(flangeRadius * flangeRadius - across * across) - 0.5, Flange);
        }
        if (any()) {
            const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 < hubRadius * hubRadius)
                take(std::sqrt(hubRadius * hubRadius - d2), Hub);
        }
        return best;
    }

    // Distance from (x, y) to the nearest part's outline on the plate (0 inside).
    double distance(double x, double y) const {
        double best = 1e9;
        for (int k = 0; k < 4; ++k) {
            if (!pipe[k])
                continue;
            const bool horizontal = k < 2;
            const double across = std::fabs(horizontal ? y - c : x - c);
            const double along = horizontal ? (k == 0 ? x : n - x) : (k == 2 ? y : n - y);
            const double beyond = std::max(0.0, along - c);
            const double r = std::fabs(along) < flangeHalf ? flangeRadius : radius;
            best = std::min(
                best, std::sqrt(beyond * beyond + std::max(0.0, across - r) * std::max(0.0, across - r)));
        }
        if (any())
            best =
                std::min(best, std::max(0.0, std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) - hubRadius));
        return best;
    }
};

void DrawPipes(TileSetPicture* out) {
    const uint32_t n = out->tile;
    const double scale = n / 64.0;
    const PeriodicNoise noise(11);
    const int samples = 3;
    for (int t = 0; t < 16; ++t) {
        PipeTile tile;
        tile.n = n;
        tile.c = n / 2.0;
        tile.pipe[0] = TileSideColour(t, TileSide::Left) == 1;
        tile.pipe[1] = TileSideColour(t, TileSide::Right) == 1;
        tile.pipe[2] = TileSideColour(t, TileSide::Upper) == 1;
        tile.pipe[3] = TileSideColour(t, TileSide::Lower) == 1;
        tile.radius = 8.5 * scale;
        tile.flangeRadius = 11 * scale;
        tile.flangeHalf = 2.5 * scale;
        tile.hubRadius = 13 * scale;

        for (uint32_t y = 0; y < n; ++y) {
            for (uint32_t x = 0; x < n; ++x) {
                Colour sum;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        const double px = x + (sx + 0.5) / samples, py = y + (sy + 0.5) / samples;
                        PipeTile::Part part = PipeTile::None;
                        const double h = tile.height(px, py, &part);
                        Colour c;
                        if (part == PipeTile::None) {
                            // The plate: brushed metal that repeats every tile, a groove along the
                            // tile's outline and a rivet in each corner.
                            const double brushed = noise.value(px * 32 / n, py * 2 / n, 32, 2);
                            const double grain = noise.fbm(px * 8 / n, py * 8 / n, 8, 3);
                            c = Colour{70, 80, 92} * (0.85 + 0.15 * brushed + 0.12 * grain);
                            const double edge = std::min(std::min(px, n - px), std::min(py, n - py));
                            if (edge < 1.2 * scale)
                                c = c * (0.55 + 0.25 * edge / (1.2 * scale));
                            const double cx = std::min(px, n - px), cy = std::min(py, n - py);
                            const double corner = std::sqrt(cx * cx + cy * cy);
                            const double rivet = 4.5 * scale;
                            if (corner < rivet) {
                                const double z = std::sqrt(1 - (corner / rivet) * (corner / rivet));
                                const double gx = px < n / 2.0 ? cx : -cx, gy = py < n / 2.0 ? cy : -cy;
                                // A low dome with a soft sheen: its highlight falls on the edge.
                                const double flat = 0.6 / (rivet * z + 0.3);
                                const Lighting l = LightSlope(-gx * flat, -gy * flat, 8);
                                c = Colour{120, 126, 134} * (0.35 + 0.75 * l.diffuse) + Grey(40 * l.specular);
                            }
                            // Contact shadow around the pipes and a soft cast shadow down-right.
                            const double near = tile.distance(px, py);
                            const double cast = tile.distance(px - 3 * scale, py - 4 * scale);
                            double shade = 1 - 0.45 * std::pow(std::max(0.0, 1 - near / (7 * scale)), 2);
                            shade *= 1 - 0.45 * (1 - SmoothStep(0, 5 * scale, cast));
                            c = c * shade;
                        } else {
                            const double e = 0.2;
                            PipeTile::Part ignored;
                            const double gx =
                                (tile.height(px + e, py, &ignored) - tile.height(px - e, py, &ignored)) /
                                (2 * e);
                            const double gy =
                                (tile.height(px, py + e, &ignored) - tile.height(px, py - e, &ignored)) /
                                (2 * e);
                            const double limit = 5;
                            const Lighting l = LightSlope(std::max(-limit, std::min(limit, gx)),
                                                          std::max(-limit, std::min(limit, gy)), 36);
                            Colour albedo = part == PipeTile::Tube     ? Colour{196, 112, 58}
                                            : part == PipeTile::Flange ? Colour{150, 154, 160}
                                                                       : Colour{206, 168, 72};
                            const double depth = Clamp01(h / (tile.radius * 0.6));
                            c = albedo * (0.18 + 0.9 * l.diffuse) * (0.75 + 0.25 * depth) +
                                Grey(200 * l.specular);
                        }
                        sum = sum + c;
                    }
                }
                StoreColour(sum * (1.0 / (samples * samples)), out->texel(t, x, y));
            }
        }
    }
}

} // namespace

const std::vector<std::string>& DrawnTileSetNames() {
    static const std::vector<std::string> names = {"flat", "borders", "pipes"};
    return names;
}

bool DrawTileSet(const std::string& name, uint32_t tile, TileSetPicture* out) {
    *out = TileSetPicture(tile);
    if (name == "flat")
        DrawFlat(out);
    else if (name == "borders")
        DrawBorders(out);
    else if (name == "pipes")
        DrawPipes(out);
    else
        return false;
    return true;
}
