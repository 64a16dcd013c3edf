// Gradient-domain blending of a tile cut together from several pieces.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Solves the m x m Poisson problem 4 u(p) - sum of u over p's neighbours = rhs(p), u = 0 outside,
// exactly (a discrete sine transform each way). rhs and out are row-major m x m.
// With screen > 0 it solves (4 + screen) u(p) - ... instead: a correction then fades over about
// 1 / sqrt(screen) texels instead of spreading over the whole domain.
void SolveDirichletPoisson(uint32_t m, float screen, const std::vector<float>& rhs, std::vector<float>* out);

// Writes the n x n tile whose texel differences follow its pieces' own: between two texels of
// one piece, that piece's difference; across a cut, the mean of both pieces' differences where
// both are defined. The edge lines (first and last row and column) keep their owners' values
// exactly, and the rest is the least-squares fit of those differences, so a mismatch at a cut
// is spread smoothly over the tile instead of showing as a line.
//   owner:   the piece of each texel, row-major
//   value:   (piece, x, y) -> const uint8_t* RGB of that piece at that texel
//   defined: (piece, x, y) -> whether the piece has a texel there
//   out:     (x, y) -> uint8_t* where the result goes
template <typename Value, typename Defined, typename Out>
void BlendTile(uint32_t n, float screen, const std::vector<uint8_t>& owner, Value value, Defined defined, Out out) {
    auto own = [&](uint32_t x, uint32_t y) { return owner[size_t(y) * n + x]; };
    if (n < 3) {
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
                for (int c = 0; c < 3; ++c)
                    out(x, y)[c] = value(own(x, y), x, y)[c];
        return;
    }
    const uint32_t m = n - 2;
    // The wanted difference f(p) - f(q) for neighbours p and q, channel c.
    auto wanted = [&](uint32_t px, uint32_t py, uint32_t qx, uint32_t qy, int c) {
        const uint8_t a = own(px, py), b = own(qx, qy);
        if (a == b)
            return float(value(a, px, py)[c]) - float(value(a, qx, qy)[c]);
        float sum = 0;
        int count = 0;
        for (uint8_t piece : {a, b})
            if (defined(piece, px, py) && defined(piece, qx, qy)) {
                sum += float(value(piece, px, py)[c]) - float(value(piece, qx, qy)[c]);
                ++count;
            }
        return count > 0 ? sum / float(count) : 0.0f;
    };
    std::vector<float> start(size_t(n) * n), rhs(size_t(m) * m), correction;
    for (int c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
                start[size_t(y) * n + x] = float(value(own(x, y), x, y)[c]);
        // The residual of the cut-together start, whose correction is solved for.
        for (uint32_t y = 1; y + 1 < n; ++y)
            for (uint32_t x = 1; x + 1 < n; ++x) {
                const float f = start[size_t(y) * n + x];
                float r = 0;
                const uint32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k)
                    r += wanted(x, y, nx[k], ny[k], c) - (f - start[size_t(ny[k]) * n + nx[k]]);
                rhs[size_t(y - 1) * m + (x - 1)] = r;
            }
        SolveDirichletPoisson(m, screen, rhs, &correction);
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                float f = start[size_t(y) * n + x];
                if (x > 0 && y > 0 && x + 1 < n && y + 1 < n)
                    f += correction[size_t(y - 1) * m + (x - 1)];
                const float clamped = f < 0.0f ? 0.0f : f > 255.0f ? 255.0f : f;
                out(x, y)[c] = uint8_t(std::lround(clamped));
            }
    }
}
