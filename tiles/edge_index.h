// Edge-colour tile indexing: an ordered pair of edge colours to a position along one axis.
#pragma once

#include <cstdint>

// Maps the n x n ordered pairs of colours 0..n-1 one-to-one onto 0..n^2-1, so that adding a
// colour appends indices; -1 for a negative colour. (left, right) gives the tile-set column,
// (upper, lower) the row.
int32_t EdgePairIndex(int32_t a, int32_t b);

// Tile index t = column + 4 * row of the tile's cell in the 4 x 4 tile-set picture.
struct TileEdges {
    int left, right, upper, lower;
};
// The edge colours of tile t (0..15) in the two-colour layout.
TileEdges EdgesOfTile(int t);
