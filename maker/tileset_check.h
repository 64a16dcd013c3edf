// Checking a tile-set picture: the file format rules and the edge-colour layout.
#pragma once

#include "png_input.h"
#include "tileset_layout.h"

#include <string>
#include <vector>

// The format rules: 8-bit RGB without alpha, square, a side of 4 x 2^k texels. One line per
// rule broken; empty for a file that keeps them all.
std::vector<std::string> TileSetFormatProblems(const PngHeader& header);
// The rules left once the picture is converted to 8-bit RGB as make converts its samples (grey,
// palette, 16-bit and alpha): the size, and no texel transparent, `opaque` as the read found.
std::vector<std::string> ConvertedTileSetProblems(const PngHeader& header, bool opaque);

// One edge of one tile, measured against every tile that the layout lets meet it there.
struct EdgeReport {
    int tile = 0;
    TileSide side = TileSide::Left;
    int colour = 0;
    double across = 0;      // mean over the partners of the RMS difference across the edge
    double worstAcross = 0; // the largest of them
    int worstPartner = 0;
    double inside = 0; // RMS difference between neighbouring rows (or columns) inside the two tiles
    double limit = 0;  // the largest difference across that still passes
    bool ok = true;
};

// Differences are RMS over the texels of the edge and the three channels, in 8-bit units.
// The texel at each end of an edge is left out: four tiles meet there and no edge colour
// decides it. The difference across an edge passes when it is at most kAcrossFactor x the 90th
// percentile of the neighbouring-row differences inside the two tiles, plus kAcrossSlack: a
// high percentile, so that a picture may draw something along its edges (a groove, a band)
// as long as it continues it across them.
constexpr double kAcrossFactor = 1.5;
constexpr double kAcrossSlack = 3.0;

std::vector<EdgeReport> CheckTileSetEdges(const TileSetPicture& picture);

