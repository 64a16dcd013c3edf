// Benchmarks of the CPU steps of a tile build, and the build's cost against the PNG decode.
#include "level_chain.h"
#include "load_image.h"
#include "png_writer.h"
#include "prefiltered.h"
#include "stochastic_sample.h"
#include "tile_array.h"
#include "tile_map.h"
#include "tile_set.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint32_t kSides[] = {256, 1024, 4096};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t salt) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Bilinear value noise on a lattice of the given period, smoothstep-weighted, in [0, 1).
float ValueNoise(uint32_t x, uint32_t y, uint32_t period, uint32_t salt) {
    const uint32_t cx = x / period, cy = y / period;
    const float fx = float(x % period) / float(period), fy = float(y % period) / float(period);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](uint32_t i, uint32_t j) { return float(Hash(i, j, salt) >> 8) / 16777216.0f; };
    const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// A texture-like picture: smooth noise in three octaves plus a little grain. PNG decode time
// depends on how well the picture compresses, and this one compresses about as well as a
// photographed texture; flat colour or white noise would flatter or penalise the decoder.
std::vector<uint8_t> TexturePicture(uint32_t side) {
    std::vector<uint8_t> rgb(size_t(side) * side * 3);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
                const float value = 0.55f * ValueNoise(x, y, 48, c) + 0.30f * ValueNoise(x, y, 12, c + 3) +
                                    0.15f * ValueNoise(x, y, 3, c + 6);
                const int grain = int(Hash(x, y, c + 9) % 7) - 3;
                const int byte = int(value * 250.0f) + grain;
                rgb[(size_t(y) * side + x) * 3 + c] = uint8_t(std::clamp(byte, 0, 255));
            }
        }
    }
    return rgb;
}

// One tile set of each size, made once and shared by every benchmark of that size.
struct TileSetFixture {
    uint32_t side = 0;
    std::unique_ptr<ImageRGB> rgb;
    std::string pngPath;
    long pngBytes = 0;
};

std::string g_TempDir;
std::map<uint32_t, TileSetFixture> g_Fixtures;

const TileSetFixture& Fixture(uint32_t side) {
    TileSetFixture& fixture = g_Fixtures[side];
    if (fixture.rgb)
        return fixture;
    const std::vector<uint8_t> pixels = TexturePicture(side);
    fixture.side = side;
    fixture.rgb = std::make_unique<ImageRGB>(side, side);
    std::memcpy(fixture.rgb->getData(), pixels.data(), pixels.size());
    fixture.pngPath = g_TempDir + "/tileset" + std::to_string(side) + ".png";
    std::string error;
    if (!writePng8(fixture.pngPath, side, side, 3, pixels.data(), &error)) {
        std::fprintf(stderr, "cpu_bench: cannot write %s: %s\n", fixture.pngPath.c_str(), error.c_str());
        std::exit(1);
    }
    struct stat info {};
    if (stat(fixture.pngPath.c_str(), &info) == 0)
        fixture.pngBytes = long(info.st_size);
    return fixture;
}

std::unique_ptr<ImageRGBA> TileSetRGBA(uint32_t side) {
    return std::unique_ptr<ImageRGBA>(Fixture(side).rgb->convertToRGBA());
}

uint32_t SideOf(const benchmark::State& state) {
    return uint32_t(state.range(0));
}

int64_t RgbaBytes(uint32_t side) {
    return int64_t(side) * side * 4;
}

// How large allocations get their pages. A build of a 4096 tile set maps fresh pages for its
// largest images whatever the allocator does, and the first touch of each page costs a kernel
// fault. Smaller images come from memory the allocator kept from the previous build, once it
// has seen images of that size freed; the first build of a process gets fresh pages for them
// too. Each run sets the mode itself, so its figure does not depend on the runs before it.
enum class Pages { Reused, Fresh };
Pages g_Pages = Pages::Reused;

void UsePages(Pages pages) {
    g_Pages = pages;
    if (pages == Pages::Reused) {
        // The largest threshold the allocator accepts: blocks up to 32 MiB stay in the heap.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
    } else {
        // A block of 128 KiB or more that no free heap block can hold is mapped on its own and
        // unmapped when freed.
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
    }
}

// Under fresh pages, the free blocks the heap still holds give their pages back before each
// iteration, untimed, so that reusing one faults its pages in again.
void BeginIteration(benchmark::State& state) {
    if (g_Pages != Pages::Fresh)
        return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void PngDecode(benchmark::State& state) {
    const TileSetFixture& fixture = Fixture(SideOf(state));
    for (auto _ : state) {
        BeginIteration(state);
        ImageRGB* image = loadImage<ImageRGB>(fixture.pngPath.c_str());
        benchmark::DoNotOptimize(image->getData());
        delete image;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture.side * fixture.side * 3);
    state.counters["png_ratio"] = double(fixture.pngBytes) / (3.0 * fixture.side * fixture.side);
}

void ConvertToRGBA(benchmark::State& state) {
    const TileSetFixture& fixture = Fixture(SideOf(state));
    for (auto _ : state) {
        BeginIteration(state);
        ImageRGBA* rgba = fixture.rgb->convertToRGBA();
        benchmark::DoNotOptimize(rgba->getData());
        delete rgba;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture.side * fixture.side * 3);
}

void LevelChainBench(benchmark::State& state) {
    const uint32_t side = SideOf(state);
    const int levels = LevelCount(side / 4);
    std::unique_ptr<ImageRGBA> level0 = TileSetRGBA(side);
    for (auto _ : state) {
        BeginIteration(state);
        // The chain takes level 0 and hands it back as its first entry, so every iteration
        // reduces the same picture without copying it.
        LevelChain chain = BuildLevelChain(std::move(level0), levels, AlphaRule::Keep);
        benchmark::DoNotOptimize(chain.back()->getData());
        level0 = std::move(chain.front());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RgbaBytes(side));
}

void CutTileArrayBench(benchmark::State& state) {
    const uint32_t side = SideOf(state);
    const TileSetMeasure measure = MeasureTileSet(*TileSetRGBA(side));
    const LevelChain chain = BuildLevelChain(TileSetRGBA(side), measure.levels, AlphaRule::Keep);
    for (auto _ : state) {
        BeginIteration(state);
        TileArray array = CutTileArray(chain, measure.tileWidth, measure.tileHeight, measure.levels);
        benchmark::DoNotOptimize(array.storage.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RgbaBytes(side));
}

// The map does not depend on the tile set; it is listed with each size for the summary table.
void GenerateTileMapBench(benchmark::State& state) {
    for (auto _ : state) {
        BeginIteration(state);
        std::vector<uint8_t> map = GenerateTileMap();
        benchmark::DoNotOptimize(map.data());
    }
}

void PreFilteredBench(benchmark::State& state) {
    const uint32_t side = SideOf(state);
    const TileSetMeasure measure = MeasureTileSet(*TileSetRGBA(side));
    const LevelChain chain = BuildLevelChain(TileSetRGBA(side), measure.levels, AlphaRule::Keep);
    const TileArray array = CutTileArray(chain, measure.tileWidth, measure.tileHeight, measure.levels);
    const std::vector<uint8_t> map = GenerateTileMap();
    for (auto _ : state) {
        BeginIteration(state);
        PreFilteredMap preFiltered = BuildPreFilteredMap(map, array);
        benchmark::DoNotOptimize(preFiltered.levels.back()->getData());
    }
}

// The stochastic technique's sample, made at every build beside the tile textures.
void StochasticSampleBench(benchmark::State& state) {
    const std::unique_ptr<ImageRGBA> rgba = TileSetRGBA(SideOf(state));
    for (auto _ : state) {
        BeginIteration(state);
        StochasticSample sample = BuildStochasticSample(*rgba);
        benchmark::DoNotOptimize(sample.inverseTable.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RgbaBytes(SideOf(state)));
}

// Everything a build does on the CPU after the decode: convert, then the tile-set steps.
void CpuBuild(benchmark::State& state) {
    const TileSetFixture& fixture = Fixture(SideOf(state));
    for (auto _ : state) {
        BeginIteration(state);
        std::unique_ptr<ImageRGBA> rgba(fixture.rgb->convertToRGBA());
        TileSetBuild build = BuildTileSetCpu(std::move(rgba));
        benchmark::DoNotOptimize(build.preFiltered.levels.back()->getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RgbaBytes(fixture.side));
}

struct Step {
    const char* name;
    void (*function)(benchmark::State&);
    Pages pages;
};
const Step kSteps[] = {
    {"PngDecode", PngDecode, Pages::Reused},
    {"ConvertToRGBA", ConvertToRGBA, Pages::Reused},
    {"BuildLevelChain", LevelChainBench, Pages::Reused},
    {"CutTileArray", CutTileArrayBench, Pages::Reused},
    {"GenerateTileMap", GenerateTileMapBench, Pages::Reused},
    {"BuildPreFilteredMap", PreFilteredBench, Pages::Reused},
    {"CpuBuild", CpuBuild, Pages::Reused},
    {"BuildStochasticSample", StochasticSampleBench, Pages::Reused},
    {"PngDecodeFreshPages", PngDecode, Pages::Fresh},
    {"CpuBuildFreshPages", CpuBuild, Pages::Fresh},
    {"BuildLevelChainFreshPages", LevelChainBench, Pages::Fresh},
};

// Shows every run as usual and keeps each one's time per iteration, in seconds, by name;
// with repetitions the median stands for the run.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_medians[name] = seconds;
            } else if (m_seconds.count(name) == 0) {
                m_seconds[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration, or a negative value when the run was filtered out.
    double seconds(const std::string& step, uint32_t side) const {
        const std::string name = step + "/" + std::to_string(side);
        if (auto it = m_medians.find(name); it != m_medians.end())
            return it->second;
        if (auto it = m_seconds.find(name); it != m_seconds.end())
            return it->second;
        return -1;
    }

  private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_medians;
};

void PrintMilliseconds(double seconds) {
    if (seconds < 0)
        std::printf(" %9s", "-");
    else
        std::printf(" %9.3f", seconds * 1e3);
}

double Ratio(double numerator, double denominator) {
    return numerator > 0 && denominator > 0 ? numerator / denominator : -1;
}

void PrintRatio(double ratio) {
    if (ratio < 0)
        std::printf(" %9s", "-");
    else
        std::printf(" %9.3f", ratio);
}

void PrintSummary(const RecordingReporter& results) {
    std::printf("\nSteps of one build, milliseconds (one core, memory reused from the previous build where "
                "it fits):\n");
    std::printf("%6s %9s %9s %9s %9s %9s %9s %9s\n", "side", "decode", "convert", "chain", "array", "map",
                "prefilt", "build");
    for (uint32_t side : kSides) {
        std::printf("%6u", side);
        for (const char* step : {"PngDecode", "ConvertToRGBA", "BuildLevelChain", "CutTileArray",
                                 "GenerateTileMap", "BuildPreFilteredMap", "CpuBuild"})
            PrintMilliseconds(results.seconds(step, side));
        std::printf("\n");
    }

    std::printf("\nCPU build (convert + chain + array + map + prefiltered) against the PNG decode alone:\n");
    std::printf("%6s %9s %9s %9s   %9s %9s %9s\n", "side", "decode", "build", "ratio", "decode*", "build*",
                "ratio*");
    for (uint32_t side : kSides) {
        const double decode = results.seconds("PngDecode", side), build = results.seconds("CpuBuild", side);
        const double freshDecode = results.seconds("PngDecodeFreshPages", side);
        const double freshBuild = results.seconds("CpuBuildFreshPages", side);
        std::printf("%6u", side);
        PrintMilliseconds(decode);
        PrintMilliseconds(build);
        PrintRatio(Ratio(build, decode));
        std::printf("  ");
        PrintMilliseconds(freshDecode);
        PrintMilliseconds(freshBuild);
        PrintRatio(Ratio(freshBuild, freshDecode));
        std::printf("\n");
    }
    std::printf("ratio = build / decode, target below 1 for the 1024 tile set; * = every large allocation on "
                "fresh pages, as in the first build of a process.\n");

    const double gib = double(RgbaBytes(4096)) / double(1u << 30);
    const double chain = results.seconds("BuildLevelChain", 4096);
    const double freshChain = results.seconds("BuildLevelChainFreshPages", 4096);
    if (chain > 0)
        std::printf("BuildLevelChain 4096: %.2f GiB/s of level-0 input", gib / chain);
    if (chain > 0 && freshChain > 0)
        std::printf(", %.2f GiB/s on fresh pages", gib / freshChain);
    if (chain > 0)
        std::printf("; target: at least 2 GiB/s.\n");
}

void RemoveTempFiles() {
    for (const auto& [side, fixture] : g_Fixtures)
        if (!fixture.pngPath.empty())
            std::remove(fixture.pngPath.c_str());
    if (!g_TempDir.empty())
        rmdir(g_TempDir.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/cpu_bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("cpu_bench: mkdtemp");
        return 1;
    }
    g_TempDir = pattern;
    std::atexit(RemoveTempFiles);

    for (const Step& step : kSteps)
        for (uint32_t side : kSides)
            benchmark::RegisterBenchmark(
                step.name,
                [](benchmark::State& state, const Step* run) {
                    UsePages(run->pages);
                    run->function(state);
                },
                &step)
                ->Arg(side)
                ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter);
    return 0;
}
