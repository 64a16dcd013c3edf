// The tile-set maker: how long a make takes for 64- and 256-texel tiles from 512 x 512 and
// 2048 x 2048 samples on two threads, and from a 12-megapixel JPEG photograph (its read
// included); how long its measures take (five maps of 16 x 16 cells, on two threads); how soon
// a cancelled make returns. The samples are drawn here (stones of many sizes on a noisy ground),
// so no texture file is needed.
//   build/release/bench/maker_bench                         # all
//   taskset -c 13,14 build/release/bench/maker_bench        # on two cores, as the figures are quoted
#include "image_picture.h"
#include "tileset_maker.h"
#include "tileset_measures.h"
#include "tool_random.h"
#include "work_crew.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

RgbPicture Stones(uint32_t side, uint32_t height = 0) {
    height = height == 0 ? side : height;
    RgbPicture p{side, height, std::vector<uint8_t>(size_t(side) * height * 3)};
    ToolRandom random(3);
    for (uint8_t& v : p.rgb)
        v = uint8_t(70 + random.below(40));
    const int stones = int(side) * int(height) / 300;
    for (int k = 0; k < stones; ++k) {
        const double cx = random.range(0, side), cy = random.range(0, height), r = random.range(3, 12);
        const uint8_t tone[3] = {uint8_t(random.range(90, 230)), uint8_t(random.range(90, 210)),
                                 uint8_t(random.range(80, 200))};
        for (int64_t y = int64_t(cy - r); y <= int64_t(cy + r); ++y)
            for (int64_t x = int64_t(cx - r); x <= int64_t(cx + r); ++x) {
                const double d = std::hypot(double(x) - cx, double(y) - cy);
                if (x < 0 || y < 0 || x >= int64_t(side) || y >= int64_t(height) || d > r)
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
        state.counters["block"] = std::max(result.measures.blockTone(), result.measures.blockHue());
        state.counters["worst_cut"] = result.worst_cut / result.cut_limit;
    }
}
BENCHMARK(BM_Make)->ArgNames({"sample", "tile"})->Args({512, 64})->Args({512, 256})->Args({2048, 64})->Args({2048, 256})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A photograph of 12 megapixels, as a user would drop it: a JPEG file of 4000 x 3000 written once,
// then read at the size the make needs (libjpeg's DCT scaling) and made into a set of 64-texel
// tiles, all of it timed.
std::string TwelveMegapixelJpeg() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "maker_bench_12mp.jpg").string();
        const RgbPicture picture = Stones(4000, 3000);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr)
            return std::string();
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, out);
        info.image_width = picture.width;
        info.image_height = picture.height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<uint8_t*>(picture.texel(0, info.next_scanline));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(out);
        return file;
    }();
    return path;
}

void BM_MakeFromPhotograph(benchmark::State& state) {
    const std::string path = TwelveMegapixelJpeg();
    if (path.empty()) {
        state.SkipWithError("cannot write the JPEG file");
        return;
    }
    MakeOptions options;
    options.tile = 64;
    options.threads = 2;
    for (auto _ : state) {
        PictureReadOptions reading;
        reading.minSide = DecodeSideForMake(options);
        PictureFacts facts;
        RgbPicture sample, set;
        std::string error;
        if (ReadPicture(path, reading, &sample, &error, &facts) != ReadStatus::Read) {
            state.SkipWithError(error.c_str());
            return;
        }
        options.decoded_scale = facts.scaleEighths / 8.0;
        const MakeResult result = MakeTileSet(sample, options, MakeProgress{}, &set);
        if (result.status != MakeStatus::Made)
            state.SkipWithError(result.error.c_str());
        state.counters["decoded_eighths"] = facts.scaleEighths;
        state.counters["scale"] = result.scale * options.decoded_scale;
    }
}
BENCHMARK(BM_MakeFromPhotograph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
