// Small colour and lighting helpers shared by the procedural pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

struct Colour {
    double r = 0, g = 0, b = 0;
};

inline Colour operator*(Colour c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}
inline Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Colour Mix(Colour a, Colour b, double t) {
    return a * (1 - t) + b * t;
}
inline Colour Grey(double v) {
    return {v, v, v};
}

inline double Clamp01(double t) {
    return std::min(1.0, std::max(0.0, t));
}
inline double SmoothStep(double a, double b, double x) {
    const double t = Clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

inline void StoreColour(Colour c, uint8_t* rgb) {
    rgb[0] = uint8_t(std::lround(std::min(255.0, std::max(0.0, c.r))));
    rgb[1] = uint8_t(std::lround(std::min(255.0, std::max(0.0, c.g))));
    rgb[2] = uint8_t(std::lround(std::min(255.0, std::max(0.0, c.b))));
}

// Diffuse and glossy light on a surface with slopes (sx, sy) = (dh/dx, dh/dy), lit from the
// upper left and seen from straight above.
struct Lighting {
    double diffuse;
    double specular;
};
inline Lighting LightSlope(double sx, double sy, double shininess) {
    double nx = -sx, ny = -sy, nz = 1;
    const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= nl, ny /= nl, nz /= nl;
    const double lx = -0.45, ly = -0.6, lz = 0.66; // unit length
    const double hx = lx, hy = ly, hz = lz + 1;    // half vector towards the viewer, unnormalised
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double specular = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), shininess);
    return {diffuse, specular};
}
