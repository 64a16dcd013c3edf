// Making a tile set by quilting: every tile has its own interior piece of the sample, and only a
// narrow band along each edge is shared with the tiles of the same edge colour.
#pragma once

#include "make_progress.h"
#include "tileset_layout.h"
#include "tileset_maker.h"
#include "work_crew.h"

#include <cstdint>
#include <functional>
#include <vector>

// The pieces a tile is made of; the labels of MakeQuiltTileSet's owner maps.
enum QuiltPiece : uint8_t { kPieceLeft, kPieceRight, kPieceUpper, kPieceLower, kPieceInterior };

// The share of a sample's pieces in focus (QuiltFigures::focusShare) from which the sample
// counts as in focus all over: its usual colour, spread and detail are then its own whole
// figures; below it, those of its part in focus (a photograph's blurred background or sky is
// more than a quarter of it).
constexpr double kWhollyInFocus = 0.75;

struct QuiltFigures {
    double meanBandDepth = 0; // texels, over the four bands of all tiles
    // The luminance mean of the sample's part in focus, which the pieces are taken from, and the
    // share of the sample that part is (a blurred background or a sky is not). Both are known
    // before `finish` is first called.
    double usualLuminance = 0;
    double focusShare = 1;
};

// For each edge colour and direction one edge piece of the sample is chosen, centred on the
// edge, and one corner piece for the point where four tiles meet, worked into both ends of
// every edge piece: a tile takes the half of an edge piece on its side, so tiles that share an
// edge colour continue one piece of the sample across that edge, texel for texel, and the four
// tiles at a corner continue the corner piece. Each tile then gets its own interior piece,
// chosen among many places of the sample for how well it fits the four bands, the sixteen
// places kept apart. The bands are laid over the interior along minimum-error cuts at most a
// quarter of the tile deep, which pay a little for each texel of depth (what a band holds
// recurs in every tile of its colour), and the pieces are blended across the cuts in the
// gradient domain (their own texel differences kept, a mismatch at a cut spread smoothly over
// a few texels); the edge lines themselves stay exact. Several sets of edge pieces are tried,
// the best few built whole, and the one whose tile maps show the least of the grid is kept.
//
// The built sets are offered to `finish` best first, blended: it may change their texels (the
// caller's last touches) and says whether the set may be returned; the first it takes is. An
// empty `finish` takes the best. Where `finish` takes none, the first that `fallback` takes
// (offered after `finish` refused it, with finish's touches) is returned, with
// *tookFallback set.
//
// The sample must be at least 2 x tile texels in each direction. Deterministic for a seed and
// independent of the crew's size. *owners gets, per tile, the QuiltPiece of each texel
// (row-major). For a periodic sample whose period a tile holds periodsAcross (periodsDown)
// times, every piece is taken in one phase of that period, the tile edges on its calmest line;
// 0 for an axis without one. On anything but Made, *out and *owners are left as they were.
enum class QuiltOutcome { Made, Cancelled, NoneTaken };
using QuiltFinish = std::function<bool(TileSetPicture* set)>;
QuiltOutcome MakeQuiltTileSet(const RgbPicture& sample, uint32_t tile, uint64_t seed, WorkCrew& crew,
                              ProgressTracker& progress, TileSetPicture* out,
                              std::vector<std::vector<uint8_t>>* owners, QuiltFigures* figures,
                              uint32_t periodsAcross = 0, uint32_t periodsDown = 0, const QuiltFinish& finish = {},
                              const QuiltFinish& fallback = {}, bool* tookFallback = nullptr);
