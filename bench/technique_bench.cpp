// The five techniques side by side at 1024 x 768: GPU time per frame against the two
// references, PSNR against the ground truth, the grid score and colour-histogram distance of
// every frame, and the memory the textures take against the ground truth's. scripts/bench runs it; docs/performance.md holds the figures.
#include "frame_compare.h"
#include "png_writer.h"
#include "technique_frames.h"
#include "frame_render.h"
#include "tile_map.h"
#include "tile_set.h"
#include "tileset_maker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Options {
    int frames = 200;
    std::string json;
    std::string mosaic;
    std::string tileSet = "4x4.pipes.png";
    std::string effect;     // a scratch copy of patchworks.fx, to try a change
    bool reference = false; // softpipe in place of the default driver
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

struct Results {
    std::map<std::pair<int, int>, std::vector<DrawTime>> samples; // (technique, view)
    std::map<std::pair<int, int>, Quality> quality;
    std::map<std::pair<int, int>, Likeness> likeness;
    double sampleGridScore = 0; // of the tile-set picture at the tile width
    FrameComparison truthAgainstExact[kViewCount];
    LevelRange levels[kViewCount];
};

TechniqueFrames* g_Frames = nullptr;
Results g_Results;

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
        } else if (TakeValue(argv[i], "--json", &value)) {
            options.json = value;
        } else if (TakeValue(argv[i], "--mosaic", &value)) {
            options.mosaic = value;
        } else if (std::strcmp(argv[i], "--reference") == 0) {
            options.reference = true;
        } else if (TakeValue(argv[i], "--effect", &value)) {
            options.effect = value;
        } else if (TakeValue(argv[i], "--tileset", &value)) {
            options.tileSet = value;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return options;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double MedianGpu(Technique t, int view) {
    std::vector<double> ms;
    for (const DrawTime& d : g_Results.samples[{int(t), view}])
        ms.push_back(d.gpuMs);
    return Median(ms);
}

double MedianWall(Technique t, int view) {
    std::vector<double> ms;
    for (const DrawTime& d : g_Results.samples[{int(t), view}])
        ms.push_back(d.wallMs);
    return Median(ms);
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
        g_Frames->draw(Technique::GroundTruth);
        const std::vector<uint8_t> truth = g_Frames->frame();
        g_Frames->draw(Technique::GroundTruthExactLod);
        const std::vector<uint8_t> exact = g_Frames->frame();
        g_Results.truthAgainstExact[v] = CompareFrames(truth, exact, mask);
        g_Results.levels[v] = MeasureLevels(mask);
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

// One iteration draws every timed technique once, in turn: load from elsewhere on the machine
// then slows all of them alike instead of whichever happened to run at the time.
void BM_Round(benchmark::State& state, int view) {
    g_Frames->setView(kViews[view]);
    // llvmpipe compiles a program for real at its first draw.
    for (int i = 0; i < 3; ++i)
        for (Technique t : kTimed)
            g_Frames->timedDraw(t);
    for (Technique t : kTimed)
        g_Results.samples[{int(t), view}].clear();
    for (auto _ : state) {
        double round = 0;
        for (Technique t : kTimed) {
            const DrawTime time = g_Frames->timedDraw(t);
            g_Results.samples[{int(t), view}].push_back(time);
            round += time.wallMs;
        }
        state.SetIterationTime(round * 1e-3);
    }
    for (Technique t : kTimed)
        state.counters[std::string(TechniqueName(t)) + "_ms"] = MedianWall(t, view);
}

std::string Fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

void PrintTable(const FramesSetup& setup, const Options& options) {
    std::printf("\nTechniques at %u x %u on %s, tile set %s (%u-texel tiles), median of %d frames each.\n",
                setup.width, setup.height, g_Frames->renderer().c_str(), options.tileSet.c_str(),
                g_Frames->tileWidth(), options.frames);
    std::printf(
        "ms: the draw between two glFinish calls, the ratios are of it; query ms: GL_TIME_ELAPSED around\n"
        "the same draw (llvmpipe reports about one 64 x 64 bin of one thread there, not the frame).\n"
        "PSNR against the ground truth over the square's pixels; in brackets against the ground truth\n"
        "with an exactly computed level of detail.%s\n\n",
        options.reference ? "\nhw dB: PSNR against the same frame on the default driver." : "");
    std::printf("%-12s %-37s %8s %8s %10s %8s %16s %8s%s\n", "view", "technique", "ms", "query ms",
                "x baseline", "x truth", "PSNR dB", "edge dB", options.reference ? "    hw dB" : "");
    for (int v = 0; v < kViewCount; ++v) {
        const double baseline = MedianWall(Technique::Baseline, v);
        const double truth = MedianWall(Technique::GroundTruth, v);
        for (Technique t : kTimed) {
            const double ms = MedianWall(t, v);
            std::string psnr = "-", edge = "-", hardware = "-";
            if (auto it = g_Results.quality.find({int(t), v}); it != g_Results.quality.end()) {
                if (DrawsTheMap(t))
                    psnr = Fixed(it->second.truth.psnrDb, 1) + " (" + Fixed(it->second.exactLod.psnrDb, 1) + ")";
                if (DrawsTheMap(t) && it->second.mapEdge.pixels >= kMinEdgePixels)
                    edge = Fixed(it->second.mapEdge.psnrDb, 1);
                if (it->second.hardware.pixels > 0)
                    hardware = Fixed(it->second.hardware.psnrDb, 1);
            }
            std::printf("%-12s %-37s %8.3f %8.3f %10.2f %8.2f %16s %8s", kViews[v].name, TechniqueName(t), ms,
                        MedianGpu(t, v), baseline > 0 ? ms / baseline : 0.0, truth > 0 ? ms / truth : 0.0,
                        psnr.c_str(), edge.c_str());
            if (options.reference)
                std::printf(" %8s", hardware.c_str());
            std::printf("\n");
        }
        std::printf("%-12s %-37s %55s\n", "", "(ground truth against exact-LOD truth)",
                    (Fixed(g_Results.truthAgainstExact[v].psnrDb, 1) + " dB").c_str());
        if (auto it = g_Results.quality.find({int(Technique::InterpolatedCond), v});
            it != g_Results.quality.end() && it->second.interpolated.pixels > 0)
            std::printf("%-12s %-37s %55s\n", "", "(conditional against \"Interpolation\")",
                        (Fixed(it->second.interpolated.psnrDb, 1) + " dB").c_str());
        const LevelRange& levels = g_Results.levels[v];
        std::printf(
            "%-12s levels of detail %.1f to %.1f, median %.1f (a tile is one texel from level %.0f on)\n", "",
            levels.min, levels.max, levels.median, std::log2(double(g_Frames->tileWidth())));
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

void WriteJson(std::FILE* out, const FramesSetup& setup, const Options& options) {
    std::fprintf(out, "{\n  \"renderer\": \"%s\",\n  \"width\": %u,\n  \"height\": %u,\n  \"frames\": %d,\n",
                 g_Frames->renderer().c_str(), setup.width, setup.height, options.frames);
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
            "\"lod_median\": %.2f, \"lod_max\": %.2f}",
            v ? "," : "", kViews[v].name, kViews[v].distance, kViews[v].tiltDegrees, levels.min,
            levels.median, levels.max);
    }
    std::fprintf(out, "\n  ],\n");
    std::fprintf(out, "  \"techniques\": [");
    const char* separator = "\n";
    for (int v = 0; v < kViewCount; ++v) {
        const double baseline = MedianWall(Technique::Baseline, v);
        const double truth = MedianWall(Technique::GroundTruth, v);
        const double queryBaseline = MedianGpu(Technique::Baseline, v);
        for (Technique t : kTimed) {
            const double ms = MedianWall(t, v), query = MedianGpu(t, v);
            std::fprintf(
                out,
                "%s    {\"technique\": \"%s\", \"view\": \"%s\", \"ms\": %.4f, \"baseline_ratio\": %.4f, "
                "\"ground_truth_ratio\": %.4f, \"query_ms\": %.4f, \"query_baseline_ratio\": %.4f",
                separator, TechniqueName(t), kViews[v].name, ms, baseline > 0 ? ms / baseline : 0.0,
                truth > 0 ? ms / truth : 0.0, query, queryBaseline > 0 ? query / queryBaseline : 0.0);
            if (auto it = g_Results.likeness.find({int(t), v}); it != g_Results.likeness.end()) {
                std::fprintf(out, ", \"histogram_distance\": %.3f", it->second.histogramDistance);
                if (!std::isnan(it->second.gridScore))
                    std::fprintf(out, ", \"grid_score\": %.4f", it->second.gridScore);
            }
            if (auto it = g_Results.quality.find({int(t), v}); !DrawsTheMap(t) && it != g_Results.quality.end()) {
                if (it->second.hardware.pixels > 0)
                    std::fprintf(out, ", \"psnr_default_driver_db\": %.2f", it->second.hardware.psnrDb);
                if (it->second.interpolated.pixels > 0)
                    std::fprintf(out, ", \"psnr_against_interpolation_db\": %.2f", it->second.interpolated.psnrDb);
            } else if (it != g_Results.quality.end()) {
                std::fprintf(out, ", \"psnr_db\": %.2f, \"psnr_exact_lod_db\": %.2f", it->second.truth.psnrDb,
                             it->second.exactLod.psnrDb);
                if (it->second.mapEdge.pixels >= kMinEdgePixels)
                    std::fprintf(out, ", \"psnr_map_edge_db\": %.2f", it->second.mapEdge.psnrDb);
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

    Mosaic mosaic;
    if (!options.mosaic.empty())
        mosaic.init(setup.width, setup.height);
    MeasureQuality(setup, hardware, options.mosaic.empty() ? nullptr : &mosaic);

    for (int v = 0; v < kViewCount; ++v)
        benchmark::RegisterBenchmark((std::string("Round/") + kViews[v].name).c_str(), BM_Round, v)
            ->Iterations(options.frames)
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
