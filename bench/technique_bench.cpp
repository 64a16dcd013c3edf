// The five techniques side by side at 1024 x 768: frame time against the two references and
// against each technique's floor (the least its kind of work can cost), PSNR against the ground
// truth, the grid score and colour-histogram distance of every frame, the memory the textures
// take against the ground truth's, and an estimate of what the conditional technique would cost
// on a GPU that branches per warp. scripts/bench runs it; docs/performance.md holds the figures.
#include "frame_compare.h"
#include "png_writer.h"
#include "simt_estimate.h"
#include "technique_frames.h"
#include "frame_render.h"
#include "tile_map.h"
#include "tile_set.h"
#include "tileset_maker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Options {
    int frames = 200;
    std::string json;
    std::string mosaic;
    std::string tileSet = "4x4.pipes.png";
    std::string effect;     // a scratch copy of patchworks.fx, to try a change
    bool reference = false; // softpipe in place of the default driver
    std::string against;    // another form of the effect: its frames against this one's
    int runs = 1;           // times the timed rounds run; each ratio is given over them
};

const Technique kTimed[] = {Technique::TileMap,    Technique::Interpolated, Technique::InterpolatedCond,
                            Technique::Packed,     Technique::Stochastic,   Technique::Baseline,
                            Technique::GroundTruth};
const Technique kCompared[] = {Technique::TileMap, Technique::Interpolated, Technique::InterpolatedCond,
                               Technique::Packed, Technique::Stochastic};
// The mosaic's columns, left to right; its rows are the views.
const Technique kMosaicColumns[] = {Technique::GroundTruth,      Technique::TileMap, Technique::Interpolated,
                                    Technique::InterpolatedCond, Technique::Packed,  Technique::Stochastic};

// The stochastic technique draws no tile map: a PSNR against the map's ground truth would only
// say that it is another picture. It is judged by how much it repeats and by its colours.
bool DrawsTheMap(Technique t) {
    return t != Technique::Stochastic;
}
// Where the grid score is taken: frames the square fills, from the start and from close by.
bool ScoresTheGrid(const SquareView& view) {
    return view.tiltDegrees == 0 && view.panX == 0 && view.panY == 0 && view.distance <= 1.0f;
}

// The three views of the comparison, then four beyond them: where the pre-filtered map draws,
// the map's last column and row up close, and two close views, where cells cover many pixels
// and most of them lie far from any cell border.
const SquareView kViews[] = {kSquareViews[0], kSquareViews[1], kSquareViews[2], kFarView,
                             kCornerView,     kCloseView,      kCloseTiltedView};
constexpr int kViewCount = int(std::size(kViews));

struct Quality {
    FrameComparison truth;    // against the driver's trilinear lookup of the whole texture
    FrameComparison exactLod; // against the same with an exact level of detail
    FrameComparison mapEdge;  // against the first, over the map's last column and row only
    FrameComparison hardware; // on the reference device: against the default driver's frame
    FrameComparison interpolated; // the conditional technique only: against "Interpolation"'s frame
};

// Fewer pixels than this of the map's last column and row make no figure.
constexpr size_t kMinEdgePixels = 64;

// The levels of detail of the virtual texture that one view's pixels sample.
struct LevelRange {
    double min = 0, median = 0, max = 0;
};

// The compared techniques' frames at every view, drawn on the default driver before the
// reference device is made: what --reference compares its own frames with.
using Frames = std::map<std::pair<int, int>, std::vector<uint8_t>>; // (technique, view)

// How much a frame repeats and how far its colours are from the tile-set picture's.
struct Likeness {
    double gridScore = 0; // GridScore at the cell width in pixels; NaN where not taken
    double histogramDistance = 0;
};

// What the timed rounds draw: the techniques and references, the floors of floors.fx, the
// straight-line probes of simt_probes.fx for the SIMT estimate, and with --against the other
// form's techniques, so that a change is timed against the form before it in the same rounds.
enum class Kind { Technique, Floor, Probe, Against };
struct Timed {
    std::string name; // the technique's name in its effect
    Kind kind;
    ID3D10Effect* effect = nullptr; // nullptr: one of TechniqueFrames' own
    Technique technique = Technique::Baseline;
};

// The least each kind of technique can cost: what it cannot do without, and nothing else.
const char* const kFloors[] = {"RenderFlatColour", "RenderMapFetch", "RenderMapFetchLookup", "RenderThreeLookups"};
// A technique's own floor: the map fetch and one lookup for those that draw the tile map, three
// lookups for the stochastic technique.
const char* FloorOf(Technique t) {
    if (t == Technique::Stochastic)
        return "RenderThreeLookups";
    return int(t) < int(Technique::Baseline) ? "RenderMapFetchLookup" : nullptr;
}

// One path of "Interpolation" or of the conditional technique each, run at every pixel.
enum Probe {
    kInterpolatedCommon,
    kInterpolatedLevel,
    kInterpolatedPre,
    kCondCommon,
    kCondMap,
    kCondCheap,
    kCondRound,
    kCondPre
};
const char* const kProbes[] = {"RenderInterpolatedCommon", "RenderInterpolatedLevel", "RenderInterpolatedPreFiltered",
                               "RenderConditionalCommon",  "RenderConditionalMap",    "RenderConditionalCheap",
                               "RenderConditionalRound",   "RenderConditionalPreFiltered"};

// The square's pixels and their warps at one view, for 32 lanes (8 x 4) and 64 (8 x 8).
struct PathFrame {
    size_t pixels = 0;
    WarpPaths warps[2];
};
constexpr WarpShape kWarpShapes[] = {kWarp32, kWarp64};

// The estimate of one run at one view: the conditional technique against "Interpolation".
struct SimtEstimate {
    double byTime[2] = {};       // per-path costs from the probes' times
    double byTextureOps[2] = {}; // per-path costs in texture operations
};

struct Results {
    std::map<std::array<int, 3>, std::vector<DrawTime>> samples; // (run, timed, view)
    std::map<std::pair<int, int>, Quality> quality;
    std::map<std::pair<int, int>, Likeness> likeness;
    double sampleGridScore = 0; // of the tile-set picture at the tile width
    FrameComparison truthAgainstExact[kViewCount];
    LevelRange levels[kViewCount];
    bool simt = false; // the probes loaded
    PathFrame paths[kViewCount];
    size_t squarePixels[kViewCount] = {};
};

TechniqueFrames* g_Frames = nullptr;
Results g_Results;
std::vector<Timed> g_Timed;
int g_Runs = 1;
ID3D10Effect* g_Probes = nullptr; // the effect with simt_probes.fx appended; nullptr without it

// The techniques, floors and probes by name; the other form's techniques are not among them.
int TimedIndex(const std::string& name) {
    for (size_t i = 0; i < g_Timed.size(); ++i)
        if (g_Timed[i].name == name && g_Timed[i].kind != Kind::Against)
            return int(i);
    return -1;
}

int AgainstIndex(Technique t) {
    for (size_t i = 0; i < g_Timed.size(); ++i)
        if (g_Timed[i].kind == Kind::Against && g_Timed[i].technique == t)
            return int(i);
    return -1;
}

// How the table and the JSON name a timed draw: the other form's techniques as "against NAME".
std::string Label(const Timed& timed) {
    return timed.kind == Kind::Against ? "against " + timed.name : timed.name;
}

bool TakeValue(const char* arg, const char* name, std::string* value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    *value = arg + n + 1;
    return true;
}

// Our options come out of argv; what is left goes to Google Benchmark.
Options ParseOptions(int* argc, char** argv) {
    Options options;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        std::string value;
        if (TakeValue(argv[i], "--frames", &value)) {
            options.frames = std::atoi(value.c_str());
            if (options.frames < 1) {
                std::fprintf(stderr, "technique_bench: --frames wants a positive count, not '%s'\n",
                             value.c_str());
                std::exit(2);
            }
        } else if (TakeValue(argv[i], "--runs", &value)) {
            options.runs = std::atoi(value.c_str());
            if (options.runs < 1 || options.runs > 100) {
                std::fprintf(stderr, "technique_bench: --runs wants a count from 1 to 100, not '%s'\n",
                             value.c_str());
                std::exit(2);
            }
        } else if (TakeValue(argv[i], "--json", &value)) {
            options.json = value;
        } else if (TakeValue(argv[i], "--mosaic", &value)) {
            options.mosaic = value;
        } else if (std::strcmp(argv[i], "--reference") == 0) {
            options.reference = true;
        } else if (TakeValue(argv[i], "--effect", &value)) {
            options.effect = value;
        } else if (TakeValue(argv[i], "--against", &value)) {
            options.against = value;
        } else if (TakeValue(argv[i], "--tileset", &value)) {
            options.tileSet = value;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return options;
}

// The median over the frames of one run of one timed draw at one view, of the wall time or of
// the query's.
double MedianOf(int run, int timed, int view, double DrawTime::*clock = &DrawTime::wallMs) {
    std::vector<double> ms;
    for (const DrawTime& d : g_Results.samples[{run, timed, view}])
        ms.push_back(d.*clock);
    return Median(ms);
}

double MedianWall(int run, int timed, int view) {
    return MedianOf(run, timed, view);
}

double MedianWall(int run, const char* name, int view) {
    return MedianWall(run, TimedIndex(name), view);
}

// A ratio of medians of one run; 0 where either is missing.
double Ratio(double ms, double against) {
    return against > 0 ? ms / against : 0.0;
}

// Per run: the median of one timed draw against that of another in the same run.
std::vector<double> RatioRuns(int timed, int against, int view) {
    std::vector<double> ratios;
    for (int run = 0; run < g_Runs; ++run)
        ratios.push_back(against < 0 ? 0.0 : Ratio(MedianWall(run, timed, view), MedianWall(run, against, view)));
    return ratios;
}

// The PathDecisions frame of one view: which paths each pixel takes, grouped into warps.
PathFrame ReadPaths(const std::vector<uint8_t>& frame, const std::vector<bool>& mask, uint32_t width,
                    uint32_t height) {
    PathFrame paths;
    for (bool covered : mask)
        paths.pixels += covered;
    for (int w = 0; w < 2; ++w)
        paths.warps[w] = GroupIntoWarps(frame, mask, width, height, kWarpShapes[w]);
    return paths;
}

// The flat colour's time is the draw's fixed cost; a path's cost per pixel is its straight-line
// probe's time over that of the probe it adds to, divided by the square's pixels.
SimtEstimate EstimateSimt(int run, int view) {
    SimtEstimate estimate;
    const PathFrame& paths = g_Results.paths[view];
    if (!g_Results.simt || paths.pixels == 0)
        return estimate;
    const double flat = MedianWall(run, "RenderFlatColour", view);
    double probe[std::size(kProbes)];
    for (size_t p = 0; p < std::size(kProbes); ++p)
        probe[p] = MedianWall(run, kProbes[p], view);
    const double n = double(paths.pixels);
    auto cost = [&](double ms, double over) { return std::max(0.0, ms - over) / n; };
    PathCosts costs;
    costs.fixed = flat;
    costs.interpCommon = cost(probe[kInterpolatedCommon], flat);
    costs.interpLevel = cost(probe[kInterpolatedLevel], probe[kInterpolatedCommon]);
    costs.interpPre = cost(probe[kInterpolatedPre], probe[kInterpolatedCommon]);
    costs.condCommon = cost(probe[kCondCommon], flat);
    costs.condMap = cost(probe[kCondMap], probe[kCondCommon]);
    costs.condOwnTile = cost(probe[kCondCheap], probe[kCondMap]);
    costs.condRound = cost(probe[kCondRound], probe[kCondMap]);
    costs.condPre = cost(probe[kCondPre], probe[kCondCommon]);
    for (int w = 0; w < 2; ++w) {
        const WarpPaths& warps = paths.warps[w];
        estimate.byTime[w] = Ratio(ConditionalCost(warps, costs), InterpolatedCost(warps, costs));
        estimate.byTextureOps[w] =
            Ratio(ConditionalCost(warps, TextureOperations()), InterpolatedCost(warps, TextureOperations()));
    }
    return estimate;
}

// The centre of each frame, an eighth of it on a side, at twice its size with every pixel kept:
// scaling down would hide the seams.
struct Mosaic {
    static constexpr int kRows = 3; // the three views of the comparison
    static constexpr uint32_t kZoom = 2;
    uint32_t cellW = 0, cellH = 0, gap = 4, width = 0, height = 0;
    std::vector<uint8_t> rgb;

    void init(uint32_t frameW, uint32_t frameH) {
        cellW = frameW / 8 * kZoom;
        cellH = frameH / 8 * kZoom;
        const uint32_t columns = uint32_t(std::size(kMosaicColumns));
        width = columns * cellW + (columns - 1) * gap;
        height = kRows * cellH + (kRows - 1) * gap;
        rgb.assign(size_t(width) * height * 3, 255);
    }
    void put(int column, int row, const std::vector<uint8_t>& frame, uint32_t frameW, uint32_t frameH) {
        const uint32_t x0 = (frameW - cellW / kZoom) / 2, y0 = (frameH - cellH / kZoom) / 2;
        for (uint32_t y = 0; y < cellH; ++y) {
            for (uint32_t x = 0; x < cellW; ++x) {
                const uint8_t* src = &frame[(size_t(y0 + y / kZoom) * frameW + x0 + x / kZoom) * 4];
                uint8_t* dst = &rgb[(size_t(row) * (cellH + gap) + y) * width * 3 +
                                    (size_t(column) * (cellW + gap) + x) * 3];
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    }
};

LevelRange MeasureLevels(const std::vector<bool>& mask) {
    g_Frames->draw(Technique::LevelOfDetail);
    const std::vector<uint8_t> frame = g_Frames->frame();
    std::vector<double> levels;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i])
            levels.push_back(frame[4 * i] / 255.0 * 32.0 - 8.0);
    if (levels.empty())
        return {};
    std::sort(levels.begin(), levels.end());
    return {levels.front(), levels[levels.size() / 2], levels.back()};
}

Frames DrawCompared(TechniqueFrames& frames) {
    Frames drawn;
    for (int v = 0; v < kViewCount; ++v) {
        frames.setView(kViews[v]);
        for (Technique t : kCompared) {
            frames.draw(t);
            drawn[{int(t), v}] = frames.frame();
        }
    }
    return drawn;
}

RgbPicture RgbOf(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (size_t c = 0; c < 3; ++c)
            picture.rgb[3 * i + c] = rgba[4 * i + c];
    return picture;
}

// A cell's width in pixels when the square faces the camera: the square is 2 units and 128
// cells wide, and the frame's height spans 2 d tan(fov / 2) units at distance d.
uint32_t CellPixels(const SquareView& view, uint32_t frameHeight) {
    return uint32_t(std::lround(double(frameHeight) / (kTileMapSide * double(view.distance) *
                                                       std::tan(double(kFieldOfViewY) / 2))));
}

void MeasureLikeness(const FramesSetup& setup, int v, Technique t, const std::vector<uint8_t>& frame,
                     const std::vector<bool>& mask, ImageRGBA& sample) {
    Likeness& likeness = g_Results.likeness[{int(t), v}];
    likeness.histogramDistance =
        HistogramDistance(frame, mask, sample.getData(), size_t(sample.getWidth()) * sample.getHeight());
    likeness.gridScore = ScoresTheGrid(kViews[v])
                             ? GridScore(RgbOf(frame, setup.width, setup.height), CellPixels(kViews[v], setup.height))
                             : std::nan("");
}

void MeasureQuality(const FramesSetup& setup, const Frames& hardware, Mosaic* mosaic) {
    std::unique_ptr<ImageRGBA> sample = LoadTileSetRGBA(setup.tileSetFile.c_str());
    g_Results.sampleGridScore = GridScore(RgbOf(std::vector<uint8_t>(sample->getData(), sample->getData() +
                                                                           size_t(sample->getWidth()) *
                                                                               sample->getHeight() * 4),
                                                sample->getWidth(), sample->getHeight()),
                                          g_Frames->tileWidth());
    for (int v = 0; v < kViewCount; ++v) {
        g_Frames->setView(kViews[v]);
        g_Frames->draw(Technique::Coverage);
        const std::vector<bool> mask = CoverageMask(g_Frames->frame());
        g_Results.squarePixels[v] = size_t(std::count(mask.begin(), mask.end(), true));
        g_Frames->draw(Technique::GroundTruth);
        const std::vector<uint8_t> truth = g_Frames->frame();
        g_Frames->draw(Technique::GroundTruthExactLod);
        const std::vector<uint8_t> exact = g_Frames->frame();
        g_Results.truthAgainstExact[v] = CompareFrames(truth, exact, mask);
        g_Results.levels[v] = MeasureLevels(mask);
        if (g_Probes != nullptr) {
            g_Frames->draw(g_Probes, "RenderPathDecisions");
            g_Results.paths[v] = ReadPaths(g_Frames->frame(), mask, setup.width, setup.height);
        }
        g_Frames->draw(Technique::MapEdge);
        const std::vector<bool> edge = CoverageMask(g_Frames->frame());
        std::vector<uint8_t> interpolated;
        for (Technique t : kCompared) {
            g_Frames->draw(t);
            const std::vector<uint8_t> frame = g_Frames->frame();
            Quality& quality = g_Results.quality[{int(t), v}];
            quality = {CompareFrames(frame, truth, mask), CompareFrames(frame, exact, mask),
                       CompareFrames(frame, truth, edge), {}, {}};
            if (t == Technique::Interpolated)
                interpolated = frame;
            else if (t == Technique::InterpolatedCond && !interpolated.empty())
                quality.interpolated = CompareFrames(frame, interpolated, mask);
            if (auto it = hardware.find({int(t), v}); it != hardware.end())
                quality.hardware = CompareFrames(frame, it->second, mask);
            MeasureLikeness(setup, v, t, frame, mask, *sample);
        }
        MeasureLikeness(setup, v, Technique::GroundTruth, truth, mask, *sample);
        if (mosaic != nullptr && v < Mosaic::kRows) {
            for (int c = 0; c < int(std::size(kMosaicColumns)); ++c) {
                g_Frames->draw(kMosaicColumns[c]);
                mosaic->put(c, v, g_Frames->frame(), setup.width, setup.height);
            }
        }
    }
}

// Each technique of patchworks.fx (or --effect) against the same technique of another form of
// the effect, frame against frame over the square's pixels: 99 dB where they draw the same.
void PrintAgainst(ID3D10Effect* other, const std::string& path) {
    std::map<std::pair<int, int>, double> psnr; // (technique, view)
    for (int v = 0; v < kViewCount; ++v) {
        g_Frames->setView(kViews[v]);
        g_Frames->draw(Technique::Coverage);
        const std::vector<bool> mask = CoverageMask(g_Frames->frame());
        for (Technique t : kCompared) {
            g_Frames->draw(t);
            const std::vector<uint8_t> ours = g_Frames->frame();
            g_Frames->draw(other, TechniqueName(t));
            psnr[{int(t), v}] = CompareFrames(ours, g_Frames->frame(), mask).psnrDb;
        }
    }
    std::printf("\nFrames against those of %s, PSNR dB over the square (99: identical):\n%-37s", path.c_str(),
                "technique");
    for (const SquareView& view : kViews)
        std::printf(" %12s", view.name);
    std::printf("\n");
    for (Technique t : kCompared) {
        std::printf("%-37s", TechniqueName(t));
        for (int v = 0; v < kViewCount; ++v)
            std::printf(" %12.1f", psnr[{int(t), v}]);
        std::printf("\n");
    }
}

std::string BenchDir() {
    return TESSARINE_BENCH_DIR;
}

// The effect under test with simt_probes.fx after it, in a scratch file; its path, or empty where either cannot be read or the copy cannot be written.
std::string ProbesEffect(const std::string& effectFile) {
    std::string text;
    for (const std::string& path : {effectFile, BenchDir() + "/simt_probes.fx"}) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr)
            return {};
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            text.append(buffer, n);
        std::fclose(in);
        text += "\n";
    }
    char path[] = "/tmp/technique_bench_probes_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (!written) {
        unlink(path);
        return {};
    }
    return path;
}

void Draw(const Timed& timed) {
    if (timed.effect == nullptr)
        g_Frames->draw(timed.technique);
    else
        g_Frames->draw(timed.effect, timed.name.c_str());
}

DrawTime TimedDraw(const Timed& timed) {
    return timed.effect == nullptr ? g_Frames->timedDraw(timed.technique)
                                   : g_Frames->timedDraw(timed.effect, timed.name.c_str());
}

// One iteration draws everything timed once, in turn: load from elsewhere on the machine then
// slows all of them alike instead of whichever happened to run at the time.
void BM_Round(benchmark::State& state, int run, int view) {
    g_Frames->setView(kViews[view]);
    // llvmpipe compiles a program for real at its first draw.
    for (int i = 0; i < 3; ++i)
        for (const Timed& timed : g_Timed)
            Draw(timed);
    for (size_t t = 0; t < g_Timed.size(); ++t)
        g_Results.samples[{run, int(t), view}].clear();
    for (auto _ : state) {
        double round = 0;
        for (size_t t = 0; t < g_Timed.size(); ++t) {
            const DrawTime time = TimedDraw(g_Timed[t]);
            g_Results.samples[{run, int(t), view}].push_back(time);
            round += time.wallMs;
        }
        state.SetIterationTime(round * 1e-3);
    }
    for (size_t t = 0; t < g_Timed.size(); ++t)
        if (g_Timed[t].kind != Kind::Probe)
            state.counters[Label(g_Timed[t]) + "_ms"] = MedianWall(run, int(t), view);
}

// Where the square covers few pixels a draw is mostly its fixed cost, and the pixel work that
// the ratios and the SIMT estimate's per-path costs compare is a small difference of medians:
// such a view is timed for more frames, as many more as the largest view covers pixels more than
// it, at most kMaxFrameScale times.
constexpr int kMaxFrameScale = 10;
int FramesAt(int view, int frames) {
    const size_t most = *std::max_element(std::begin(g_Results.squarePixels), std::end(g_Results.squarePixels));
    const size_t here = std::max<size_t>(1, g_Results.squarePixels[view]);
    return frames * int(std::clamp<size_t>(most / here, 1, kMaxFrameScale));
}

std::string Fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The lowest and highest of the runs, or the one value where they agree to two decimals.
std::string Range(std::vector<double> values) {
    if (values.empty())
        return "-";
    std::sort(values.begin(), values.end());
    const std::string lo = Fixed(values.front(), 2), hi = Fixed(values.back(), 2);
    return lo == hi ? lo : lo + "-" + hi;
}

// The runs' ratios where both draws were timed (a view that --benchmark_filter skipped has none):
// "-" where none was.
std::string TimedRange(std::vector<double> ratios) {
    ratios.erase(std::remove_if(ratios.begin(), ratios.end(), [](double r) { return !(r > 0); }), ratios.end());
    return Range(ratios);
}

// A ratio's range as the text says it: "1.04 x", or "-".
std::string Times(const std::string& range) {
    return range == "-" ? range : range + " x";
}

bool TimedIn(int run, int timed, int view) {
    const auto it = g_Results.samples.find({run, timed, view});
    return it != g_Results.samples.end() && !it->second.empty();
}

bool WasTimed(int timed, int view) {
    for (int run = 0; run < g_Runs; ++run)
        if (TimedIn(run, timed, view))
            return true;
    return false;
}

// The median over the runs that timed the view of their medians.
double MedianOfRuns(int timed, int view, double DrawTime::*clock = &DrawTime::wallMs) {
    std::vector<double> ms;
    for (int run = 0; run < g_Runs; ++run)
        if (TimedIn(run, timed, view))
            ms.push_back(MedianOf(run, timed, view, clock));
    return Median(ms);
}

std::vector<SimtEstimate> SimtRuns(int view) {
    std::vector<SimtEstimate> runs;
    for (int run = 0; run < g_Runs; ++run)
        runs.push_back(EstimateSimt(run, view));
    return runs;
}

std::vector<double> Pick(const std::vector<SimtEstimate>& runs, double const (SimtEstimate::*member)[2], int w) {
    std::vector<double> values;
    for (const SimtEstimate& e : runs)
        values.push_back((e.*member)[w]);
    return values;
}

int FloorIndex(const Timed& timed) {
    const char* floor =
        timed.kind == Kind::Technique || timed.kind == Kind::Against ? FloorOf(timed.technique) : nullptr;
    return floor == nullptr ? -1 : TimedIndex(floor);
}

void PrintTable(const FramesSetup& setup, const Options& options) {
    std::printf("\nTechniques at %u x %u on %s, tile set %s (%u-texel tiles), median of %d frames each%s\n"
                "(a view of fewer pixels more frames, up to %d times as many: the frames under each view).\n",
                setup.width, setup.height, g_Frames->renderer().c_str(), options.tileSet.c_str(),
                g_Frames->tileWidth(), options.frames,
                g_Runs > 1 ? (", in each of " + std::to_string(g_Runs) + " runs").c_str() : "", kMaxFrameScale);
    std::printf(
        "ms: the draw between two glFinish calls (the median of the runs), the ratios are of it%s;\n"
        "query ms: GL_TIME_ELAPSED around the same draw (llvmpipe reports about one 64 x 64 bin of one\n"
        "thread there, not the frame). x floor: against the technique's own floor (floors.fx): the map\n"
        "fetch and one lookup for the tile-map techniques, three trilinear lookups for the stochastic one.\n"
        "PSNR against the ground truth over the square's pixels; in brackets against the ground truth\n"
        "with an exactly computed level of detail.%s\n\n",
        g_Runs > 1 ? ", each the lowest to highest of the runs" : "",
        options.reference ? "\nhw dB: PSNR against the same frame on the default driver." : "");
    std::printf("%-12s %-37s %8s %8s %11s %11s %11s %16s %8s%s\n", "view", "technique", "ms", "query ms",
                "x baseline", "x floor", "x truth", "PSNR dB", "edge dB", options.reference ? "    hw dB" : "");
    const int baselineIndex = TimedIndex(TechniqueName(Technique::Baseline));
    const int truthIndex = TimedIndex(TechniqueName(Technique::GroundTruth));
    for (int v = 0; v < kViewCount; ++v) {
        for (size_t i = 0; i < g_Timed.size(); ++i) {
            const Timed& timed = g_Timed[i];
            if (timed.kind == Kind::Probe)
                continue;
            std::string psnr = "-", edge = "-", hardware = "-";
            if (auto it = g_Results.quality.find({int(timed.technique), v});
                timed.kind == Kind::Technique && it != g_Results.quality.end()) {
                if (DrawsTheMap(timed.technique))
                    psnr = Fixed(it->second.truth.psnrDb, 1) + " (" + Fixed(it->second.exactLod.psnrDb, 1) + ")";
                if (DrawsTheMap(timed.technique) && it->second.mapEdge.pixels >= kMinEdgePixels)
                    edge = Fixed(it->second.mapEdge.psnrDb, 1);
                if (it->second.hardware.pixels > 0)
                    hardware = Fixed(it->second.hardware.psnrDb, 1);
            }
            const int floor = FloorIndex(timed);
            const bool drawn = WasTimed(int(i), v);
            std::printf("%-12s %-37s %8s %8s %11s %11s %11s %16s %8s", kViews[v].name, Label(timed).c_str(),
                        drawn ? Fixed(MedianOfRuns(int(i), v), 3).c_str() : "skipped",
                        drawn ? Fixed(MedianOfRuns(int(i), v, &DrawTime::gpuMs), 3).c_str() : "-",
                        TimedRange(RatioRuns(int(i), baselineIndex, v)).c_str(),
                        floor < 0 ? "-" : TimedRange(RatioRuns(int(i), floor, v)).c_str(),
                        timed.kind == Kind::Floor ? "-" : TimedRange(RatioRuns(int(i), truthIndex, v)).c_str(),
                        psnr.c_str(), edge.c_str());
            if (options.reference)
                std::printf(" %8s", hardware.c_str());
            std::printf("\n");
        }
        std::printf("%-12s %-37s %55s\n", "", "(ground truth against exact-LOD truth)",
                    (Fixed(g_Results.truthAgainstExact[v].psnrDb, 1) + " dB").c_str());
        const int cond = TimedIndex(TechniqueName(Technique::InterpolatedCond));
        const int interpolated = TimedIndex(TechniqueName(Technique::Interpolated));
        const bool viewTimed = WasTimed(cond, v);
        std::printf("%-12s conditional against \"Interpolation\": %s here", "",
                    viewTimed ? Times(TimedRange(RatioRuns(cond, interpolated, v))).c_str() : "skipped");
        if (auto it = g_Results.quality.find({int(Technique::InterpolatedCond), v});
            it != g_Results.quality.end() && it->second.interpolated.pixels > 0)
            std::printf(", frames %.1f dB apart", it->second.interpolated.psnrDb);
        std::printf("\n");
        if (!options.against.empty()) {
            std::printf("%-12s against %s, each technique over its form there:", "", options.against.c_str());
            for (Technique t : kCompared)
                std::printf(" %s %s", TechniqueName(t),
                            Times(TimedRange(RatioRuns(TimedIndex(TechniqueName(t)), AgainstIndex(t), v))).c_str());
            std::printf("\n");
        }
        if (g_Results.simt && g_Results.paths[v].pixels > 0) {
            // The texture operations and warps come from the paths alone, which every view has.
            const std::vector<SimtEstimate> runs = SimtRuns(v);
            const PathFrame& paths = g_Results.paths[v];
            std::printf("%-12s SIMT estimate, conditional against \"Interpolation\": %s;\n"
                        "%-12s in texture operations %.2f and %.2f; warps in the band: %.0f %% and %.0f %%\n",
                        "",
                        viewTimed ? ("32 lanes " + Times(TimedRange(Pick(runs, &SimtEstimate::byTime, 0))) +
                                     ", 64 lanes " + Times(TimedRange(Pick(runs, &SimtEstimate::byTime, 1))))
                                        .c_str()
                                  : "skipped",
                        "", Pick(runs, &SimtEstimate::byTextureOps, 0)[0], Pick(runs, &SimtEstimate::byTextureOps, 1)[0],
                        100.0 * paths.warps[0].bandWarps / std::max(1.0, paths.warps[0].warps),
                        100.0 * paths.warps[1].bandWarps / std::max(1.0, paths.warps[1].warps));
        }
        const LevelRange& levels = g_Results.levels[v];
        std::printf(
            "%-12s levels of detail %.1f to %.1f, median %.1f (a tile is one texel from level %.0f on); "
            "%zu pixels, %d frames\n",
            "", levels.min, levels.max, levels.median, std::log2(double(g_Frames->tileWidth())),
            g_Results.squarePixels[v], FramesAt(v, options.frames));
    }
    const double tiles = double(g_Frames->tileTextureBytes()), whole = double(g_Frames->groundTruthBytes());
    std::printf(
        "\nMemory, every level: tile textures %.0f bytes (%.2f MiB), ground truth %.0f bytes (%.1f MiB): "
        "%.2f %% of it, %.0f x less.\n",
        tiles, tiles / 1048576.0, whole, whole / 1048576.0, 100.0 * tiles / whole, whole / tiles);
    const double stochastic = double(g_Frames->stochasticTextureBytes());
    std::printf("Stochastic technique's textures (Gaussian sample, inverse table): %.0f bytes (%.2f MiB), "
                "%.2f x the tile textures.\n",
                stochastic, stochastic / 1048576.0, stochastic / tiles);

    std::printf("\nRepetition and colours. grid: the grid score (as tessarine-tileset check measures it) of\n"
                "the frame at the cell width in pixels, where the square fills the frame; the tile-set picture\n"
                "itself scores %.3f at its tile width. hist: how far the frame's colours are from the tile-set\n"
                "picture's, per channel the mean absolute difference of the sorted values, in levels.\n\n",
                g_Results.sampleGridScore);
    std::printf("%-12s %-37s %8s %8s\n", "view", "technique", "grid", "hist");
    for (int v = 0; v < kViewCount; ++v) {
        for (const auto& [key, likeness] : g_Results.likeness) {
            if (key.second != v)
                continue;
            const std::string grid = std::isnan(likeness.gridScore) ? "-" : Fixed(likeness.gridScore, 3);
            std::printf("%-12s %-37s %8s %8.2f\n", kViews[v].name, TechniqueName(Technique(key.first)),
                        grid.c_str(), likeness.histogramDistance);
        }
    }
}

// Opened before the run, so that a path that cannot be written stops it before the minutes of
// measuring rather than after them.
std::FILE* OpenJson(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "technique_bench: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return out;
}

// In the JSON a figure of a run that skipped the view (--benchmark_filter) is NaN here and null
// there, and a median over the runs leaves such runs out: null where every run skipped it.
const double kSkipped = std::nan("");

// The figure of each run where that run timed the view.
std::vector<double> WhereTimed(std::vector<double> values, int timed, int view) {
    for (int run = 0; run < int(values.size()); ++run)
        if (!TimedIn(run, timed, view))
            values[run] = kSkipped;
    return values;
}

double MedianOfTimed(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
                 values.end());
    return values.empty() ? kSkipped : Median(values);
}

std::string JsonNumber(double value) {
    return std::isnan(value) ? "null" : Fixed(value, 4);
}

// "name": [a value per run]
void WriteRuns(std::FILE* out, const char* name, const std::vector<double>& values) {
    std::fprintf(out, ", \"%s\": [", name);
    for (size_t i = 0; i < values.size(); ++i)
        std::fprintf(out, "%s%s", i ? ", " : "", JsonNumber(values[i]).c_str());
    std::fprintf(out, "]");
}

void WriteSimt(std::FILE* out, int view) {
    const std::vector<SimtEstimate> runs = SimtRuns(view);
    const PathFrame& paths = g_Results.paths[view];
    // The probes are timed in the same rounds as the techniques.
    const int probe = TimedIndex(kProbes[0]);
    const std::vector<double> lanes32 = WhereTimed(Pick(runs, &SimtEstimate::byTime, 0), probe, view);
    const std::vector<double> lanes64 = WhereTimed(Pick(runs, &SimtEstimate::byTime, 1), probe, view);
    std::fprintf(out, ", \"simt\": {\"lanes32\": %s, \"lanes64\": %s", JsonNumber(MedianOfTimed(lanes32)).c_str(),
                 JsonNumber(MedianOfTimed(lanes64)).c_str());
    WriteRuns(out, "lanes32_runs", lanes32);
    WriteRuns(out, "lanes64_runs", lanes64);
    std::fprintf(out, ", \"texture_ops\": {\"lanes32\": %.4f, \"lanes64\": %.4f}",
                 runs.front().byTextureOps[0], runs.front().byTextureOps[1]);
    std::fprintf(out, ", \"band_warps\": {\"lanes32\": %.4f, \"lanes64\": %.4f}}",
                 paths.warps[0].bandWarps / std::max(1.0, paths.warps[0].warps),
                 paths.warps[1].bandWarps / std::max(1.0, paths.warps[1].warps));
}

void WriteJson(std::FILE* out, const FramesSetup& setup, const Options& options) {
    std::fprintf(out,
                 "{\n  \"renderer\": \"%s\",\n  \"width\": %u,\n  \"height\": %u,\n  \"frames\": %d,\n"
                 "  \"runs\": %d,\n",
                 g_Frames->renderer().c_str(), setup.width, setup.height, options.frames, g_Runs);
    std::fprintf(out, "  \"tile_set\": \"%s\",\n  \"tile_width\": %u,\n", options.tileSet.c_str(),
                 g_Frames->tileWidth());
    std::fprintf(out,
                 "  \"memory\": {\"tile_textures_bytes\": %zu, \"ground_truth_bytes\": %zu, "
                 "\"stochastic_textures_bytes\": %zu},\n",
                 g_Frames->tileTextureBytes(), g_Frames->groundTruthBytes(), g_Frames->stochasticTextureBytes());
    std::fprintf(out, "  \"sample_grid_score\": %.4f,\n", g_Results.sampleGridScore);
    std::fprintf(out, "  \"views\": [");
    for (int v = 0; v < kViewCount; ++v) {
        const LevelRange& levels = g_Results.levels[v];
        std::fprintf(
            out,
            "%s\n    {\"view\": \"%s\", \"distance\": %.2f, \"tilt_degrees\": %.1f, \"lod_min\": %.2f, "
            "\"lod_median\": %.2f, \"lod_max\": %.2f, \"pixels\": %zu, \"frames\": %d",
            v ? "," : "", kViews[v].name, kViews[v].distance, kViews[v].tiltDegrees, levels.min,
            levels.median, levels.max, g_Results.squarePixels[v], FramesAt(v, options.frames));
        if (g_Results.simt && g_Results.paths[v].pixels > 0)
            WriteSimt(out, v);
        std::fprintf(out, "}");
    }
    std::fprintf(out, "\n  ],\n");
    std::fprintf(out, "  \"techniques\": [");
    const char* separator = "\n";
    const int baselineIndex = TimedIndex(TechniqueName(Technique::Baseline));
    const int truthIndex = TimedIndex(TechniqueName(Technique::GroundTruth));
    for (int v = 0; v < kViewCount; ++v) {
        for (size_t i = 0; i < g_Timed.size(); ++i) {
            const Timed& timed = g_Timed[i];
            const int index = int(i);
            std::vector<double> ms, query;
            for (int run = 0; run < g_Runs; ++run) {
                ms.push_back(MedianWall(run, index, v));
                query.push_back(MedianOf(run, index, v, &DrawTime::gpuMs));
            }
            ms = WhereTimed(ms, index, v);
            query = WhereTimed(query, index, v);
            const std::vector<double> baseline = WhereTimed(RatioRuns(index, baselineIndex, v), index, v);
            std::fprintf(out, "%s    {\"technique\": \"%s\", \"kind\": \"%s\", \"view\": \"%s\", \"ms\": %s, "
                              "\"baseline_ratio\": %s",
                         separator, Label(timed).c_str(),
                         timed.kind == Kind::Technique ? "technique"
                         : timed.kind == Kind::Floor   ? "floor"
                         : timed.kind == Kind::Probe   ? "probe"
                                                       : "against",
                         kViews[v].name, JsonNumber(MedianOfTimed(ms)).c_str(),
                         JsonNumber(MedianOfTimed(baseline)).c_str());
            const int floor = FloorIndex(timed);
            const std::vector<double> floorRatio =
                floor >= 0 ? WhereTimed(RatioRuns(index, floor, v), index, v) : std::vector<double>{};
            if (floor >= 0)
                std::fprintf(out, ", \"floor\": \"%s\", \"floor_ratio\": %s", g_Timed[floor].name.c_str(),
                             JsonNumber(MedianOfTimed(floorRatio)).c_str());
            if (timed.kind == Kind::Technique)
                std::fprintf(out, ", \"ground_truth_ratio\": %s",
                             JsonNumber(MedianOfTimed(WhereTimed(RatioRuns(index, truthIndex, v), index, v))).c_str());
            std::fprintf(out, ", \"query_ms\": %s", JsonNumber(MedianOfTimed(query)).c_str());
            WriteRuns(out, "ms_runs", ms);
            WriteRuns(out, "baseline_ratio_runs", baseline);
            if (floor >= 0)
                WriteRuns(out, "floor_ratio_runs", floorRatio);
            WriteRuns(out, "query_ms_runs", query);
            if (timed.kind != Kind::Technique) {
                std::fprintf(out, "}");
                separator = ",\n";
                continue;
            }
            const Technique t = timed.technique;
            if (auto it = g_Results.likeness.find({int(t), v}); it != g_Results.likeness.end()) {
                std::fprintf(out, ", \"histogram_distance\": %.3f", it->second.histogramDistance);
                if (!std::isnan(it->second.gridScore))
                    std::fprintf(out, ", \"grid_score\": %.4f", it->second.gridScore);
            }
            if (auto it = g_Results.quality.find({int(t), v}); it != g_Results.quality.end()) {
                if (DrawsTheMap(t)) {
                    std::fprintf(out, ", \"psnr_db\": %.2f, \"psnr_exact_lod_db\": %.2f", it->second.truth.psnrDb,
                                 it->second.exactLod.psnrDb);
                    if (it->second.mapEdge.pixels >= kMinEdgePixels)
                        std::fprintf(out, ", \"psnr_map_edge_db\": %.2f", it->second.mapEdge.psnrDb);
                }
                if (it->second.hardware.pixels > 0)
                    std::fprintf(out, ", \"psnr_default_driver_db\": %.2f", it->second.hardware.psnrDb);
                if (it->second.interpolated.pixels > 0)
                    std::fprintf(out, ", \"psnr_against_interpolation_db\": %.2f", it->second.interpolated.psnrDb);
            } else
                std::fprintf(out, ", \"psnr_db\": null");
            std::fprintf(out, "}");
            separator = ",\n";
        }
    }
    std::fprintf(out, "\n  ]\n}\n");
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(&argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    std::FILE* json = options.json.empty() ? nullptr : OpenJson(options.json);
    FramesSetup setup;
    setup.tileSetFile =
        options.tileSet.find('/') == std::string::npos ? MediaDir() + "/" + options.tileSet : options.tileSet;
    setup.effectFile = options.effect.empty() ? MediaDir() + "/patchworks.fx" : options.effect;
    setup.referenceFile = ReferenceEffectFile();
    // One device at a time: the default driver's frames are drawn and its device released before
    // the reference device is made.
    // The reference device draws the same map: the generator starts again where it started
    // for the default driver.
    Frames hardware;
    if (options.reference) {
        const uint32_t mapState = TileMapRandomState();
        {
            TechniqueFrames defaultDriver(setup);
            hardware = DrawCompared(defaultDriver);
        }
        SetTileMapRandomState(mapState);
        setup.driver = D3D10_DRIVER_TYPE_REFERENCE;
    }
    TechniqueFrames frames(setup);
    g_Frames = &frames;
    g_Runs = options.runs;
    for (Technique t : kTimed)
        g_Timed.push_back({TechniqueName(t), Kind::Technique, nullptr, t});
    ID3D10Effect* floors = frames.loadEffect(BenchDir() + "/floors.fx");
    if (floors == nullptr)
        return 1;
    for (const char* name : kFloors)
        g_Timed.push_back({name, Kind::Floor, floors});
    // The probes use the tested effect's own functions: a scratch form without them has no estimate.
    const std::string probes = ProbesEffect(setup.effectFile);
    g_Probes = probes.empty() ? nullptr : frames.loadEffect(probes);
    if (!probes.empty())
        unlink(probes.c_str());
    g_Results.simt = g_Probes != nullptr;
    if (g_Probes == nullptr)
        std::fprintf(stderr, "technique_bench: %s with simt_probes.fx does not load; no SIMT estimate\n",
                     setup.effectFile.c_str());
    else
        for (const char* name : kProbes)
            g_Timed.push_back({name, Kind::Probe, g_Probes});

    Mosaic mosaic;
    if (!options.mosaic.empty())
        mosaic.init(setup.width, setup.height);
    MeasureQuality(setup, hardware, options.mosaic.empty() ? nullptr : &mosaic);
    if (!options.against.empty()) {
        ID3D10Effect* other = frames.loadEffect(options.against);
        if (other == nullptr)
            return 1;
        PrintAgainst(other, options.against);
        for (Technique t : kCompared)
            g_Timed.push_back({TechniqueName(t), Kind::Against, other, t});
    }

    for (int run = 0; run < g_Runs; ++run)
        for (int v = 0; v < kViewCount; ++v)
            benchmark::RegisterBenchmark(
                (std::string("Round/") + kViews[v].name + (g_Runs > 1 ? "/run" + std::to_string(run + 1) : ""))
                    .c_str(),
                BM_Round, run, v)
                ->Iterations(FramesAt(v, options.frames))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    PrintTable(setup, options);
    if (json != nullptr)
        WriteJson(json, setup, options);
    if (!options.mosaic.empty()) {
        std::string error;
        if (!writePng8(options.mosaic, mosaic.width, mosaic.height, 3, mosaic.rgb.data(), &error)) {
            std::fprintf(stderr, "technique_bench: cannot write %s: %s\n", options.mosaic.c_str(),
                         error.c_str());
            return 1;
        }
    }
    g_Frames = nullptr;
    return 0;
}
