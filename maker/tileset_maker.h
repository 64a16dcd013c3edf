// The tile-set maker as a library: makes a 4 x 4 tile-set picture from a sample texture,
// measures how much of the tile grid a picture shows, and knows the tile-set format rules.
//
// Both tessarine-tileset and the demo link it. It has no graphics, prints nothing and never
// ends the process: every failure comes back as a status and a message. Every function may
// be called from any thread, and several makes may run at once (each has its own threads).
#pragma once

#include "tileset_figures.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An 8-bit RGB picture: width x height texels, three bytes each, rows top-down without gaps.
struct RgbPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* texel(uint32_t x, uint32_t y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
    uint8_t* texel(uint32_t x, uint32_t y) { return rgb.data() + (size_t(y) * width + x) * 3; }
};

struct MakeOptions {
    uint32_t tile = 64;         // texels per tile side: a power of two from 4 to 512
    uint64_t seed = 1;          // the same sample, tile and seed give the same picture
    int threads = 0;            // worker threads, 0 for one per core; never changes the result
    bool flatten_light = false; // take out large-scale light and shade of a photograph first
    // The factor the sample is used at, area-averaged (0 < scale <= 1; 1 keeps it as it is).
    // 0 chooses it: shrunk just enough that the sample's features fit the tile, keeping at
    // least about 8 x 8 tiles of picture (see ChooseMakeScale).
    double scale = 0;
    // What the sample already is of the user's picture (a photograph decoded at a reduced size,
    // DecodeSideForMake): the factors that messages suggest for --scale are relative to that
    // picture.
    double decoded_scale = 1;
};

// How a make reports its progress and learns that it is to stop. Both members may stay empty.
struct MakeProgress {
    // Called only on the thread that runs MakeTileSet, never from its workers and never twice
    // at once, so it needs no locking of its own; it should return quickly. `step` names what
    // is being done ("analysing the sample", "choosing pieces", "cutting tiles", "measuring");
    // `fraction` (0..1) is the part of the whole make that is done, never decreasing, with a
    // last call at 1 when the make succeeds. Calls are spaced: at most about one per percent.
    std::function<void(const std::string& step, double fraction)> report;
    // Set it (from any thread) to ask the make to stop: MakeTileSet then returns
    // MakeStatus::Cancelled within a fraction of a second, all its threads ended, the output
    // picture untouched. The atomic must outlive the call.
    const std::atomic<bool>* cancel = nullptr;
};

enum class MakeStatus { Made, Cancelled, Failed };

struct MakeResult {
    MakeStatus status = MakeStatus::Failed;
    std::string error;                 // why it failed (Failed only), without the file name
    std::vector<std::string> warnings; // things the user should know about a made set
    uint32_t suggested_tile = 0;       // the tile size SuggestTileSize gives for the sample
    // Whether the sample's features fit tiles of suggested_tile at the default scale; false when
    // no tile the sample allows fits them (suggested_tile is then the largest it allows).
    bool suggested_fits = true;
    double scale = 1;                  // the factor the sample was used at
    uint32_t scaled_width = 0, scaled_height = 0; // the sample's size at that factor
    double feature_scale = 0;          // FeatureScale of the sample as given, in its texels
    double focus_share = 1;            // the share of the sample in focus, that the pieces come from
    double grid_score = 0;             // TileSetGridScore of the made set (measures.map.grid)
    double sample_grid_score = 0;      // GridScore of the sample at the same tile size
    // The made set's figures, medians over maps the maker never chose by, against the sample
    // as the maker used it (tileset_figures.h has the targets).
    TileSetMeasures measures;
    // The sample as the maker used it (light flattened, scaled): what a sheet shows beside a
    // map of the set.
    RgbPicture source;
    // The cuts inside the tiles, measured as `check` measures edges: the RMS difference (8-bit
    // units) between the texels on either side of each cut, against cut_limit, which is
    // 1.5 x the 90th percentile of the RMS differences between neighbouring lines of the
    // sample, plus 3. worst_cut is the largest over all cuts of all tiles; at most cut_limit
    // means no cut should show more than a line of the sample itself.
    double worst_cut = 0;
    double cut_limit = 0;
};

// Above this difference between a set's grid score and its sample's, the tile grid shows.
constexpr double kGridShows = 0.15;

// Makes a tile set of options.tile-texel tiles from `sample`, which at the scale it is used at
// must be at least 2 x tile texels in each direction. On MakeStatus::Made, *tileset is the picture of 4 x 4
// tiles, 4 x tile texels square, whose tiles continue one another exactly across every edge of
// equal colour; otherwise *tileset is left as it was. Deterministic: the same sample and
// options give the same bytes on every run, whatever options.threads says.
MakeResult MakeTileSet(const RgbPicture& sample, const MakeOptions& options, const MakeProgress& progress,
                       RgbPicture* tileset);

// A tile size that suits the sample: the smallest power of two from 64 whose tiles its
// features fit (eight times the feature scale, its luminance autocorrelation length) once the
// sample is shrunk as far as the default scale may go, but no larger than a quarter of the
// sample's shorter side nor 512. 0 when the sample is smaller than 8 x 8.
uint32_t SuggestTileSize(const RgbPicture& sample);

// The factor MakeTileSet uses the sample at for `options` (options.scale, or the default
// choice when it is 0), and the sample at that factor, area-averaged; `fit` (may be null)
// tells whether the sample's features then fit the tile.
double ChooseMakeScale(const RgbPicture& sample, const MakeOptions& options, bool* fit);
RgbPicture ScaledSample(const RgbPicture& sample, double factor);

// How long the shorter side of a photograph must stay when it is decoded at a reduced size for
// a make with `options` (libjpeg's DCT scaling, PictureReadOptions::minSide): room for the
// default scale, which never keeps fewer than about 8 x 8 tiles; 0 (the file's own size) when
// options.scale names the factor, which is relative to the file.
uint32_t DecodeSideForMake(const MakeOptions& options);

// The sample's feature scale in texels: the shift at which the autocorrelation of its
// luminance first falls to 1/e, the larger over the two axes.
double FeatureScale(const RgbPicture& sample);

// How strongly a picture repeats with period n: on the luminance (0.299 R + 0.587 G +
// 0.114 B), with rho(d) the Pearson correlation of the picture with itself shifted by d texels
// along one axis (over the overlap), the larger over the two axes of
// rho(n) - (rho(3n/4) + rho(5n/4)) / 2. About 0 for a picture with no grid of that period,
// near 1 for one that repeats exactly. Callable on any picture (also rendered frames); 0 when
// the picture is not larger than 5n/4 along an axis or is flat.
double GridScore(const RgbPicture& picture, uint32_t n);

// The grid score of a tile set as the demo shows it: GridScore, at the tile size, of tile maps
// of 16 x 16 cells painted on the CPU, the median over the maps of kMeasureMapSeeds (a square
// tile-set picture of 4 x tile).
double TileSetGridScore(const RgbPicture& tileset);

// The tile-set format rules that `tessarine-tileset check` applies. For a decoded picture,
// the size rules (square, a side of 4 x 2^k); for a file, also the PNG layout (8-bit RGB
// without alpha or transparency). One line per broken rule, joined by "\n"; empty when the
// picture (file) is a valid tile set. A file that cannot be read gives its reason.
std::string TileSetFormatError(const RgbPicture& picture);
std::string TileSetFileFormatError(const std::string& path);

// Writes an 8-bit RGB PNG whole or not at all: to a new temporary name in the same folder,
// then renamed over `path`. Returns false with a message naming `path`.
bool WriteTileSetPng(const std::string& path, const RgbPicture& picture, std::string* error);

// Whether a file could be written at `path` (its folder exists and takes a new file), tried
// by creating and removing a temporary file there; false with a message naming `path`.
bool CanWriteFile(const std::string& path, std::string* error);
