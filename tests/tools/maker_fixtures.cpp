// Pictures for the maker's tests.
#include "maker_fixtures.h"

#include "make_progress.h"
#include "tool_random.h"
#include "work_crew.h"

#include <cmath>

// Blends the four lattice nodes around each texel, each colour channel on its own; `scale` is the
// node spacing in texels and must not be zero, since it divides.
RgbPicture SmoothNoise(uint32_t side, uint32_t scale, uint64_t seed) {
    ToolRandom random(seed);
    // The blend also reads the node past a texel's cell: with side 256 and scale 24, texel 255
    // lies in cell 10 and reads node 11, the last of 12.
    const uint32_t cells = side / scale + 2;
    std::vector<double> lattice(size_t(cells) * cells * 3);
    for (double& v : lattice)
        v = random.range(40, 210);
    RgbPicture p{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double u = double(x) / scale, v = double(y) / scale;
            const uint32_t i = uint32_t(u), j = uint32_t(v);
            const double fu = u - i, fv = v - j;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](uint32_t a, uint32_t b) { return lattice[(size_t(b) * cells + a) * 3 + size_t(c)]; };
                const double value = (1 - fv) * ((1 - fu) * at(i, j) + fu * at(i + 1, j)) +
                                     fv * ((1 - fu) * at(i, j + 1) + fu * at(i + 1, j + 1));
                // The weights sum to 1, so the value stays within the lattice's range and needs no
                // clamp.
                p.texel(x, y)[c] = uint8_t(std::lround(value));
            }
        }
    return p;
}

TileSetPicture AsTiles(const RgbPicture& set) {
    // Four tiles span the width, so a set 128 texels wide gives tiles of 32.
    TileSetPicture tiles(set.width / 4);
    tiles.rgb = set.rgb;
    return tiles;
}

QuiltOutcome QuiltSet(const RgbPicture& sample, uint32_t tile, uint64_t seed, TileSetPicture* tiles,
                   std::vector<std::vector<uint8_t>>* owners, const QuiltFinish& finish,
                   const QuiltFinish& fallback, bool* tookFallback) {
    WorkCrew crew(2);
    const MakeProgress quiet;
    ProgressTracker progress(quiet);
    // Filled for the call's sake and dropped; callers get only the outcome, the tiles, the owners
    // and the fallback flag.
    QuiltFigures figures;
    return MakeQuiltTileSet(sample, tile, seed, crew, progress, tiles, owners, &figures, 0, 0, finish, fallback,
                            tookFallback);
}

