// The five procedural sample textures: pebbles, leopard fur, candies, peppers and towel cloth.
#include "sample_textures.h"

#include "periodic_noise.h"
#include "shading.h"
#include "tool_random.h"

#include <cmath>
#include <functional>

namespace {

// Draws seamless sample pictures, chosen by name. Pebbles, leopard and towel compute each texel
// directly from periodic noise, with a whole number of cells or threads across the picture so that
// opposite borders meet. Candies and peppers first fill a wrapping canvas with a noise background,
// then scatter discs over it and paint a shadow and a shaded object for each, later ones covering
// earlier ones.
constexpr double kPi = 3.14159265358979323846;

// A periodic canvas of colours with painter's-order drawing of round objects.
class Canvas {
  public:
    explicit Canvas(uint32_t side) : m_side(side), m_pixels(size_t(side) * side) {}
    uint32_t side() const { return m_side; }
    Colour& at(int64_t x, int64_t y) {
        // The second remainder handles negative coordinates: with a side of 512, x = -1 becomes
        // 511.
        const int64_t s = m_side;
        return m_pixels[size_t(((y % s) + s) % s) * m_side + size_t(((x % s) + s) % s)];
    }
    // Calls paint(dx, dy, pixel) for every pixel within `reach` of (cx, cy), wrapping around;
    // dx and dy run from the centre to the pixel's centre.
    void around(double cx, double cy, double reach,
                const std::function<void(double, double, Colour&)>& paint) {
        // The box is square, so paint also runs for corners beyond reach and must leave those
        // pixels alone itself. If the box is wider than the canvas, a pixel is visited more than
        // once with different offsets.
        const int64_t x0 = int64_t(std::floor(cx - reach)), x1 = int64_t(std::ceil(cx + reach));
        const int64_t y0 = int64_t(std::floor(cy - reach)), y1 = int64_t(std::ceil(cy + reach));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                paint(double(x) + 0.5 - cx, double(y) + 0.5 - cy, at(x, y));
    }
    void store(SamplePicture* out) const {
        out->side = m_side;
        out->rgb.assign(m_pixels.size() * 3, 0);
        for (size_t i = 0; i < m_pixels.size(); ++i)
            StoreColour(m_pixels[i], &out->rgb[3 * i]);
    }

  private:
    uint32_t m_side;
    std::vector<Colour> m_pixels;
};

// Soft shadow under a round object of radius r, offset down and to the right.
void DropShadow(Canvas& canvas, double cx, double cy, double r, double strength) {
    // The reach of 1.4 r takes in the whole fade, which ends at 1.35 r. The shadow darkens
    // whatever is already on the canvas, earlier objects included, so it has to be drawn before
    // its own object.
    canvas.around(cx + 0.16 * r, cy + 0.22 * r, 1.4 * r, [&](double dx, double dy, Colour& c) {
        const double d = std::sqrt(dx * dx + dy * dy);
        c = c * (1 - strength * (1 - SmoothStep(0.85 * r, 1.35 * r, d)));
    });
}

struct Disc {
    double x, y, r;
};

// Centres spread over the periodic canvas, kept `spacing` x (r1 + r2) apart so they overlap a
// little but never hide one another.
std::vector<Disc> ScatterDiscs(ToolRandom& random, uint32_t side, double rMin, double rMax, double spacing,
                               size_t wanted) {
    std::vector<Disc> discs;
    const double s = side;
    // Tries random discs and keeps those that fit among the ones already kept. The attempt limit
    // ends the search on a crowded canvas, so fewer than wanted may come back.
    for (int attempt = 0; attempt < 40000 && discs.size() < wanted; ++attempt) {
        // Braces evaluate from left to right, so x, y and r take their random numbers in that
        // order; swapping them would change the picture drawn for a seed.
        const Disc d{random.range(0, s), random.range(0, s), random.range(rMin, rMax)};
        bool free = true;
        for (const Disc& o : discs) {
            double dx = std::fabs(d.x - o.x), dy = std::fabs(d.y - o.y);
            // The shorter way round the canvas: with s = 512, centres at x = 5 and x = 507 are 502
            // apart directly but 10 apart across the border.
            dx = std::min(dx, s - dx);
            dy = std::min(dy, s - dy);
            // Compares squares to avoid a root. With spacing 0.78 and radii 11 and 17, the centres
            // must be at least 21.84 texels apart, so the two may overlap by about 6.
            if (dx * dx + dy * dy < spacing * spacing * (d.r + o.r) * (d.r + o.r)) {
                free = false;
                break;
            }
        }
        if (free)
            discs.push_back(d);
    }
    return discs;
}

// Works in two passes: the first fills height, inside and stone for the whole picture, because the
// second takes slopes from neighbouring texels that must already be there.
void DrawPebbles(uint32_t side, uint64_t seed, SamplePicture* out) {
    const PeriodicNoise noise(seed);
    // A side of 512 gives 17 cells of about 30.1 texels, since toLattice stretches them to fit
    // exactly. A side below 30 would give 0 cells, which is no valid period.
    const uint32_t cells = side / 30;
    const double toLattice = double(cells) / side;
    std::vector<double> height(size_t(side) * side), inside(size_t(side) * side);
    std::vector<int> stone(size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const double u = (x + 0.5) * toLattice, v = (y + 0.5) * toLattice;
            const CellSample cs = NearestCellPoints(noise, u, v, cells, 0.85);
            // Between 0.46 and 0.6 of a cell. The hash depends on the stone's cell alone, so all
            // texels of one stone agree on its size.
            const double radius = 0.46 + 0.14 * noise.cellRandom(cs.cellI, cs.cellJ, cells, 3);
            // A smooth minimum of the two limits rounds the corners where neighbours press.
            const double toEdge = (cs.f2 - cs.f1) * 0.5 - 0.05, toRim = radius - cs.f1, k = 0.08;
            // At 1 the result is toEdge, at 0 it is toRim, in each case the smaller limit. Where
            // both are equal, blend is 0.5 and m ends 0.02 below them.
            const double blend = Clamp01(0.5 + 0.5 * (toRim - toEdge) / k);
            double m = toRim + (toEdge - toRim) * blend - k * blend * (1 - blend);
            // Roughens the outline by at most 0.025 of a cell either way.
            m += 0.05 * (noise.fbm(u * 3, v * 3, cells * 3, 3) - 0.5);
            const size_t i = size_t(y) * side + x;
            // Positive on a stone and zero or negative in the sand, in cells; the second pass
            // chooses its material by this sign.
            inside[i] = m;
            // Packs the wrapped cell into one number; the second pass gets it back with % cells
            // and / cells.
            stone[i] = int(cs.cellJ * cells + cs.cellI);
            const double t = Clamp01(m / 0.2);
            // The profile is a quarter circle over the outer 0.2 of a cell, then flat at 11. At m
            // = 0.1, t is 0.5 and the height is about 9.5.
            height[i] = m > 0 ? 11 * std::sqrt(1 - (1 - t) * (1 - t))
                              : -1.5 + 1.5 * noise.value(u * 40, v * 40, cells * 40);
        }
    }
    const Colour palette[] = {{150, 146, 140}, {172, 152, 124}, {122, 108, 98},  {168, 124, 98},
                              {106, 112, 120}, {192, 183, 168}, {138, 128, 104}, {96, 92, 88}};
    // Wraps like the canvas, so slopes on the border texels use heights from the opposite side.
    auto h = [&](int64_t x, int64_t y) {
        const int64_t s = side;
        return height[size_t(((y % s) + s) % s) * side + size_t(((x % s) + s) % s)];
    };
    out->side = side;
    out->rgb.assign(size_t(side) * side * 3, 0);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const size_t i = size_t(y) * side + x;
            const double u = (x + 0.5) * toLattice, v = (y + 0.5) * toLattice;
            const Lighting light =
                LightSlope(0.5 * (h(x + 1, y) - h(x - 1, y)), 0.5 * (h(x, y + 1) - h(x, y - 1)), 24);
            Colour c;
            if (inside[i] > 0) {
                const int s = stone[i];
                // Hashing the stone's cell, not the texel, gives the whole stone one colour.
                // Different salts keep the choices of colour, brightness and radius independent.
                const double pick = noise.cellRandom(s % cells, s / cells, cells, 4);
                Colour albedo = palette[int(pick * 8) % 8];
                albedo = albedo * (0.9 + 0.2 * noise.cellRandom(s % cells, s / cells, cells, 5));
                const double speckle = noise.fbm(u * 12, v * 12, cells * 12, 3);
                const double grain = noise.cellRandom(x, y, side, 6);
                albedo = albedo * (0.8 + 0.32 * speckle + 0.08 * grain);
                c = albedo * (0.28 + 0.85 * light.diffuse) + Grey(70 * light.specular);
            } else {
                const double sand = noise.fbm(u * 30, v * 30, cells * 30, 2);
                // Sand is darkest where it touches a stone, at 0.45, and reaches full brightness
                // 0.08 of a cell away.
                const double occlusion = 0.45 + 0.55 * SmoothStep(0, 0.08, -inside[i]);
                c = Colour{96, 82, 64} * ((0.75 + 0.5 * sand) * occlusion * (0.6 + 0.5 * light.diffuse));
            }
            StoreColour(c, &out->rgb[3 * i]);
        }
    }
}

// Builds each texel in layers, from the fur tone through rosette centre, ring and small spots to
// the hair grain. The order matters, since each layer is mixed over the result so far.
void DrawLeopard(uint32_t side, uint64_t seed, SamplePicture* out) {
    const PeriodicNoise noise(seed);
    // A side of 512 gives 11 rosette cells and 23 spot cells. The side must be at least 46, or the
    // rosette period would be 0.
    const uint32_t rosetteCells = side / 46, spotCells = side / 22;
    out->side = side;
    out->rgb.assign(size_t(side) * side * 3, 0);
    const Colour dark{44, 30, 20}, centre{178, 106, 42};
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double tone = noise.fbm(px / side * 4, py / side * 4, 4, 3);
            Colour c = Mix(Colour{200, 142, 64}, Colour{236, 200, 134}, SmoothStep(0.3, 0.75, tone));

            // Rosettes: a broken ring of dark spots around a darker centre.
            const double ru = px / side * rosetteCells, rv = py / side * rosetteCells;
            const CellSample cs = NearestCellPoints(noise, ru, rv, rosetteCells, 0.8);
            const double cellA = noise.cellRandom(cs.cellI, cs.cellJ, rosetteCells, 11);
            const double cellB = noise.cellRandom(cs.cellI, cs.cellJ, rosetteCells, 12);
            const double scale = 0.8 + 0.4 * cellA;
            const double theta = std::atan2(cs.dy, cs.dx);
            // Noise is read along a circle, so the wobble has the same value at both ends of the
            // angle range and the outline closes. The cell's hashes shift the circle, giving each
            // rosette its own shape.
            const double wobble =
                noise.value(std::cos(theta) * 1.6 + 20 * cellB, std::sin(theta) * 1.6 + 20 * cellA, 64);
            // Converts the distance from cells to texels, then bends it by up to 17.5 percent
            // either way.
            const double r = cs.f1 * side / rosetteCells * (1 + 0.35 * (wobble - 0.5));
            const double r1 = 7 * scale, r2 = 13.5 * scale, ringMiddle = 0.5 * (r1 + r2);
            // Four to six blobs around the ring, each stretched along it and sized on its own.
            const int blobs = 4 + int(3 * cellB);
            const double slot = 2 * kPi / blobs, turn = 2 * kPi * cellA;
            const double rel = theta - turn;
            const double index = std::round(rel / slot);
            // Runs from -1 to 1 across a blob's slot, with 0 at its middle; ringMiddle cancels
            // out. With 4 blobs, slot is about 1.571, so rel = 2 gives index 1 and along of about
            // 0.55.
            const double along = (rel - index * slot) * ringMiddle / (0.5 * slot * ringMiddle);
            const double blobSize = 0.75 + 0.4 * noise.cellRandom(cs.cellI * 8 + int64_t(index) + 8, cs.cellJ,
                                                                  rosetteCells * 16, 16);
            // This is -1 at r1, 0 in the middle of the ring and 1 at r2.
            const double acrossRing = (r - ringMiddle) / (0.5 * (r2 - r1));
            // Decides whether blobs join. Midway between two of them, along is 1 and the root at
            // least 1.118: a blob of size 1.15 gives 0.97, still partly dark, while one of size
            // 0.75 gives 1.49, a clear gap.
            const double blob = std::sqrt(along * along / 0.8 + acrossRing * acrossRing) / blobSize;
            const double ring = 1 - SmoothStep(0.85, 1.05, blob);
            const double middle = 1 - SmoothStep(r1 - 2, r1 + 1, r);
            c = Mix(c, centre, 0.75 * middle);
            c = Mix(c, dark, ring);

            // Small solid spots between the rosettes.
            const double su = px / side * spotCells, sv = py / side * spotCells;
            const CellSample ss = NearestCellPoints(noise, su, sv, spotCells, 0.9);
            // About half of the spot cells carry a spot. The test on r clips spots to beyond 3
            // texels outside the ring, so they do not fill the rosette.
            if (noise.cellRandom(ss.cellI, ss.cellJ, spotCells, 13) < 0.5 && r > r2 + 3) {
                const double radius = 1.8 + 2.6 * noise.cellRandom(ss.cellI, ss.cellJ, spotCells, 14);
                const double d = ss.f1 * side / spotCells;
                c = Mix(c, dark, 1 - SmoothStep(radius - 1.2, radius + 1.2, d));
            }

            // Fur: fine grain stretched along the hair.
            const double fur = noise.value(px / side * 256, py / side * 48, 256, 48);
            const double hair = noise.cellRandom(x, y, side, 15);
            c = c * (0.9 + 0.13 * fur + 0.05 * hair);
            StoreColour(c, &out->rgb[3 * (size_t(y) * side + x)]);
        }
    }
}

void DrawCandies(uint32_t side, uint64_t seed, SamplePicture* out) {
    const PeriodicNoise noise(seed);
    ToolRandom random(seed * 7 + 1);
    Canvas canvas(side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            canvas.at(x, y) =
                Colour{58, 40, 34} * (0.8 + 0.4 * noise.fbm(x * 16.0 / side, y * 16.0 / side, 16, 3));
    const Colour palette[] = {{222, 30, 42},  {246, 132, 22}, {250, 212, 36},  {62, 182, 62},
                              {40, 102, 222}, {142, 62, 192}, {250, 122, 172}, {242, 236, 226},
                              {30, 182, 172}, {160, 220, 40}};
    // The list is complete before the loop body runs, so all centres take their random numbers
    // before any sweet's colour or stripes do.
    for (const Disc& d : ScatterDiscs(random, side, 11, 17, 0.78, 1200)) {
        const Colour albedo = palette[random.below(10)];
        const bool striped = random.unit() < 0.3;
        const double twist = random.range(0, 2 * kPi);
        DropShadow(canvas, d.x, d.y, d.r, 0.5);
        canvas.around(d.x, d.y, d.r + 1, [&](double dx, double dy, Colour& c) {
            const double dist = std::sqrt(dx * dx + dy * dy);
            // Coverage falls from 1 to 0 over one texel, centred on the rim, where it is 0.5. This
            // smooths the outline and drops the corners of the box.
            const double cover = Clamp01(d.r - dist + 0.5);
            if (cover <= 0)
                return;
            // The cap keeps z at 0.17 or more, so the division by z below stays finite at the rim.
            const double q = std::min(dist / d.r, 0.985);
            const double z = std::sqrt(1 - q * q);
            // A sweet is a flattened sphere: its slopes are those of a sphere, scaled down.
            const double sx = 0.75 * dx / (d.r * z), sy = 0.75 * dy / (d.r * z);
            const Lighting light = LightSlope(sx, sy, 70);
            Colour a = albedo;
            // Five stripes around the centre, bent into a spiral by the term in dist. The factor
            // of the angle must be a whole number, or the stripes would break where atan2 jumps
            // from pi to -pi.
            if (striped && std::sin(5 * std::atan2(dy, dx) + twist + 0.12 * dist) > 0.35)
                a = Mix(a, Colour{250, 248, 240}, 0.85);
            const Colour shaded = a * (0.22 + 0.85 * light.diffuse) * (0.8 + 0.2 * z) +
                                  Grey(240 * light.specular) +
                                  Grey(30 * std::pow(LightSlope(sx, sy, 6).specular, 2));
            c = Mix(c, shaded, cover);
        });
    }
    canvas.store(out);
}

void DrawPeppers(uint32_t side, uint64_t seed, SamplePicture* out) {
    const PeriodicNoise noise(seed);
    ToolRandom random(seed * 13 + 5);
    Canvas canvas(side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            // The grain has 64 cells across and 8 down, so the board's streaks run along y.
            const double grain = noise.value(x * 64.0 / side, y * 8.0 / side, 64, 8);
            canvas.at(x, y) = Colour{92, 64, 40} * (0.7 + 0.45 * grain);
        }
    const Colour palette[] = {{206, 26, 20}, {48, 138, 32},  {246, 196, 24},
                              {196, 20, 16}, {236, 176, 18}, {60, 150, 36}};
    for (const Disc& d : ScatterDiscs(random, side, 11, 17, 0.8, 1500)) {
        const Colour albedo = palette[random.below(6)];
        const double turn = random.range(0, 2 * kPi), stretch = random.range(0.8, 1.0);
        const double lobe = random.range(0, 2 * kPi);
        const double ct = std::cos(turn), st = std::sin(turn);
        // Height of the pepper's surface above the table at (dx, dy) from its centre; the
        // outline is round with three or four lobes.
        const int lobes = random.unit() < 0.5 ? 3 : 4;
        // Turns the offset into the pepper's own axes and undoes its stretch. q is 0 at the centre
        // and 1 on the outline, so height, colour and coverage can all be expressed in q.
        auto shape = [&](double dx, double dy, double* q, double* theta) {
            const double a = ct * dx + st * dy, b = (-st * dx + ct * dy) / stretch;
            *theta = std::atan2(b, a);
            // The outline swings between 0.92 and 1.08 of d.r, which is why the painting below
            // reaches 1.1 d.r plus a texel.
            const double outline = d.r * (1 + 0.08 * std::cos(lobes * (*theta - lobe)));
            *q = std::sqrt(a * a + b * b) / outline;
        };
        auto heightAt = [&](double dx, double dy) {
            double q = 0, theta = 0;
            shape(dx, dy, &q, &theta);
            // Beyond the outline q passes 1; the limit avoids the root of a negative number and
            // gives height 0 there.
            const double qq = std::min(q, 1.0);
            double h = 0.75 * d.r * std::sqrt(1 - qq * qq);
            // Lies between 0.168 and 0.312, so it always surrounds the stem at 0.08. The painting
            // code repeats this formula for the green colour, and both must change together.
            const double calyx = 0.24 * (1 + 0.3 * std::cos(5 * theta + lobe));
            if (q < calyx)
                h -= 2 * (1 - q / calyx); // the dimple where the stem sits
            // The stem stands 4 above the dimple; at the very centre, where the dimple is 2 deep,
            // that leaves 2 above the body.
            if (q < 0.08)
                h += 4;
            return h;
        };
        DropShadow(canvas, d.x, d.y, d.r, 0.55);
        canvas.around(d.x, d.y, d.r * 1.1 + 1, [&](double dx, double dy, Colour& c) {
            double q = 0, theta = 0;
            shape(dx, dy, &q, &theta);
            const double cover = Clamp01((1 - q) * d.r + 0.5);
            if (cover <= 0)
                return;
            const double e = 0.5;
            // Slopes come from height differences one texel apart, because the lobes, dimple and
            // stem have no simple slope formula.
            const double sx = (heightAt(dx + e, dy) - heightAt(dx - e, dy)) / (2 * e);
            const double sy = (heightAt(dx, dy + e) - heightAt(dx, dy - e)) / (2 * e);
            // The surface drops almost vertically at the outline, so slopes are held to 6 either
            // way before lighting.
            const Lighting light =
                LightSlope(std::max(-6.0, std::min(6.0, sx)), std::max(-6.0, std::min(6.0, sy)), 55);
            // Brightest along the middle of each lobe and 0.78 in the furrows between, in step
            // with the outline.
            Colour a = albedo * (0.78 + 0.22 * (0.5 + 0.5 * std::cos(lobes * (theta - lobe))));
            const double calyx = 0.24 * (1 + 0.3 * std::cos(5 * theta + lobe));
            if (q < 0.08)
                a = Colour{128, 140, 62};
            else if (q < calyx)
                a = Colour{44, 86, 26};
            const Colour shaded = a * (0.2 + 0.85 * light.diffuse) + Grey(230 * light.specular) +
                                  Grey(25 * LightSlope(sx, sy, 8).specular);
            c = Mix(c, shaded, cover);
        });
    }
    canvas.store(out);
}

void DrawTowel(uint32_t side, uint64_t seed, SamplePicture* out) {
    const PeriodicNoise noise(seed);
    // Plain weave, threads eight texels apart: the weave repeats every sixteen texels, within
    // reach of the patch nudging that lines it up. Each thread is dyed at random from a few
    // colours, mostly blue, so the cloth looks the same everywhere without repeating.
    const uint32_t pitch = 8, threads = side / pitch;
    // The first dye is listed twice, so a thread gets it twice as often as any other.
    const Colour dyes[] = {{64, 104, 168}, {64, 104, 168},  {82, 128, 186},
                           {44, 74, 132},  {232, 224, 204}, {200, 96, 92}};
    auto dyeOf = [&](double r) { return dyes[std::min(5, int(r * 6))]; };
    out->side = side;
    out->rgb.assign(size_t(side) * side * 3, 0);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t i = x / pitch, j = y / pitch;
            const double fx = (x % pitch + 0.5) / pitch, fy = (y % pitch + 0.5) / pitch;
            // A checkerboard: the vertical thread is on top in even cells and the horizontal one
            // in odd cells.
            const bool warpOver = (i + j) % 2 == 0;
            // The thread on top is round across its width and dips at both ends, where it
            // passes under the crossing threads.
            const double across = warpOver ? fx : fy, along = warpOver ? fy : fx;
            // Is 1 along the thread's middle and falls to about 0.08 at its edges; the factor 0.95
            // keeps it above 0.
            const double round = std::cos((across - 0.5) * kPi * 0.95);
            const double dip = 0.92 + 0.08 * std::sin(along * kPi);
            // Hashes the column alone for a vertical thread and the row alone for a horizontal
            // one, so a thread keeps its dye wherever it surfaces again.
            Colour c = warpOver ? dyeOf(noise.cellRandom(i, 0, threads, 21))
                                : dyeOf(noise.cellRandom(0, j, threads, 22));
            const double fuzz = noise.cellRandom(x, y, side, 23);
            const double fade = noise.fbm(x * 8.0 / side, y * 8.0 / side, 8, 2);
            c = c * ((0.84 + 0.16 * round) * dip * (0.94 + 0.07 * fuzz) * (0.92 + 0.14 * fade));
            StoreColour(c, &out->rgb[3 * (size_t(y) * side + x)]);
        }
    }
}

} // namespace

// Built once, on the first call. Each name here needs its branch in DrawSampleTexture.
const std::vector<std::string>& SampleTextureNames() {
    static const std::vector<std::string> names = {"pebbles", "leopard", "candies", "peppers", "towel"};
    return names;
}

// An unknown name returns false and leaves out untouched.
bool DrawSampleTexture(const std::string& name, uint32_t side, uint64_t seed, SamplePicture* out) {
    if (name == "pebbles")
        DrawPebbles(side, seed, out);
    else if (name == "leopard")
        DrawLeopard(side, seed, out);
    else if (name == "candies")
        DrawCandies(side, seed, out);
    else if (name == "peppers")
        DrawPeppers(side, seed, out);
    else if (name == "towel")
        DrawTowel(side, seed, out);
    else
        return false;
    return true;
}
