// The tile-set maker: how long a make takes for 64- and 256-texel tiles from 512 x 512 and
// 2048 x 2048 samples on two threads, how long its measures take (five maps of 16 x 16 cells,
// on two threads), and how soon a cancelled make returns. The sample is drawn here (stones of
// many sizes on a noisy ground), so no texture file is needed.
//   build/release/bench/maker_bench                         # all
//   taskset -c 0,1 build/release/bench/maker_bench          # on two cores, as the figures are quoted
#include "tileset_maker.h"
#include "tileset_measures.h"
#include "tool_random.h"
#include "work_crew.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

RgbPicture Stones(uint32_t side) {
    RgbPicture p{side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    ToolRandom random(3);
    for (uint8_t& v : p.rgb)
        v = uint8_t(70 + random.below(40));
    const int stones = int(side) * int(side) / 300;
    for (int k = 0; k < stones; ++k) {
        const double cx = random.range(0, side), cy = random.range(0, side), r = random.range(3, 12);
        const uint8_t tone[3] = {uint8_t(random.range(90, 230)), uint8_t(random.range(90, 210)),
                                 uint8_t(random.range(80, 200))};
        for (int64_t y = int64_t(cy - r); y <= int64_t(cy + r); ++y)
            for (int64_t x = int64_t(cx - r); x <= int64_t(cx + r); ++x) {
                const double d = std::hypot(double(x) - cx, double(y) - cy);
                if (x < 0 || y < 0 || x >= int64_t(side) || y >= int64_t(side) || d > r)
                    continue;
                uint8_t* t = p.texel(uint32_t(x), uint32_t(y));
                for (int c = 0; c < 3; ++c)
                    t[c] = uint8_t(tone[c] * (1.0 - 0.4 * d / r));
            }
    }
    return p;
}

void BM_Make(benchmark::State& state) {
    const RgbPicture sample = Stones(uint32_t(state.range(0)));
    MakeOptions options;
    options.tile = uint32_t(state.range(1));
    options.threads = 2;
    RgbPicture set;
    for (auto _ : state) {
        const MakeResult result = MakeTileSet(sample, options, MakeProgress{}, &set);
        if (result.status != MakeStatus::Made)
            state.SkipWithError(result.error.c_str());
        state.counters["grid"] = result.measures.grid();
        state.counters["seam"] = std::max(result.measures.seamSharp(), result.measures.seamBlurred());
        state.counters["worst_cut"] = result.worst_cut / result.cut_limit;
    }
}
BENCHMARK(BM_Make)->ArgNames({"sample", "tile"})->Args({512, 64})->Args({512, 256})->Args({2048, 64})->Args({2048, 256})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The measures of a set whose tiles are crops of the sample: the part of a make that scores it.
void BM_Measures(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    const RgbPicture sample = Stones(4 * n);
    TileSetPicture tiles(n);
    for (int t = 0; t < 16; ++t)
        for (uint32_t y = 0; y < n; ++y)
            std::copy_n(sample.texel((t % 4) * n, (t / 4) * n + y), 3 * n, tiles.texel(t, 0, y));
    WorkCrew crew(2);
    for (auto _ : state) {
        const TileSetMeasures m = MeasureTileSet(tiles, MeasurePicture(sample, n), &crew);
        benchmark::DoNotOptimize(m.map.seamSharp);
    }
}
BENCHMARK(BM_Measures)->ArgName("tile")->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the moment the cancel is set to the return of MakeTileSet, its threads ended.
void BM_CancelLatency(benchmark::State& state) {
    const RgbPicture sample = Stones(512);
    MakeOptions options;
    options.tile = 64;
    options.threads = 2;
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        MakeProgress progress;
        progress.cancel = &cancel;
        RgbPicture set;
        std::chrono::steady_clock::time_point returned;
        std::thread worker([&] {
            MakeTileSet(sample, options, progress, &set);
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const auto asked = std::chrono::steady_clock::now();
        cancel = true;
        worker.join();
        state.SetIterationTime(std::chrono::duration<double>(returned - asked).count());
    }
}
BENCHMARK(BM_CancelLatency)->ArgName("after_ms")->Arg(50)->Arg(300)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
