// Benchmarks of the tile build through the device layer: end to end (decode, CPU build,
// upload), what a tile-set click builds, and the upload alone, on the default GL driver.
#include "d3d10_platform.h"
#include "png_writer.h"
#include "tile_map.h"
#include "tile_resources.h"
#include "tile_set.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A picture that compresses like a photographed texture: smooth gradients plus grain.
std::string TileSetFile(uint32_t side) {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/tessarine-d3d10-bench-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
    }
    const std::string path = dir + "/4x4.bench" + std::to_string(side) + ".png";
    if (access(path.c_str(), R_OK) == 0)
        return path;
    std::vector<uint8_t> rgb(size_t(side) * side * 3);
    uint32_t grain = 12345;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
                grain = grain * 1103515245u + 12345u;
                const uint32_t smooth = (x * (c + 1) + y * (3 - c)) * 255 / (side * 4);
                rgb[(size_t(y) * side + x) * 3 + c] = uint8_t((smooth + ((grain >> 16) & 15)) & 0xFF);
            }
        }
    }
    writePng8(path, side, side, 3, rgb.data());
    return path;
}

ID3D10Device* Device() {
    static ID3D10Device* device = [] {
        ID3D10Device* d = nullptr;
        if (FAILED(D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE_HARDWARE, 64, 64, &d))) {
            std::fprintf(stderr, "no offscreen device\n");
            std::exit(1);
        }
        return d;
    }();
    return device;
}

// The driver may queue uploads; a build counts once its data is in the textures.
void Finish(ID3D10Device* device) {
    D3D10MakeCurrent(device);
    glFinish();
}

void BM_CreateTileTextures(benchmark::State& state) {
    const std::string path = TileSetFile(uint32_t(state.range(0)));
    ID3D10Device* device = Device();
    for (auto _ : state) {
        CreateTileTextures(device, path.c_str());
        Finish(device);
    }
    state.SetLabel(D3D10GetRendererName(device));
}
BENCHMARK(BM_CreateTileTextures)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// What a click on a tile-set row builds: the four tile textures and the stochastic two, from
// one read of the file; against the same build reading the file a second time for the two.
void BM_CreateTileSetTextures(benchmark::State& state) {
    const std::string path = TileSetFile(uint32_t(state.range(0)));
    ID3D10Device* device = Device();
    const bool readTwice = state.range(1) != 0;
    for (auto _ : state) {
        if (readTwice) {
            CreateTileTextures(device, path.c_str());
            CreateStochasticTextures(device, *LoadTileSetRGBA(path.c_str()));
        } else {
            CreateTileSetTextures(device, path.c_str());
        }
        Finish(device);
    }
    state.SetLabel(std::string(readTwice ? "file read twice, " : "file read once, ") + D3D10GetRendererName(device));
}
BENCHMARK(BM_CreateTileSetTextures)
    ->ArgsProduct({{256, 1024}, {0, 1}})
    ->ArgNames({"side", "twice"})
    ->Unit(benchmark::kMillisecond);

D3D10_TEXTURE2D_DESC Desc(UINT side, UINT levels, UINT slices, DXGI_FORMAT format) {
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = desc.Height = side;
    desc.MipLevels = levels;
    desc.ArraySize = slices;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    return desc;
}

// Every level of the tile build is square, so a level's bytes are its pitch times its width.
std::vector<D3D10_SUBRESOURCE_DATA> Entries(const std::vector<SubresourceData>& levels, size_t* bytes) {
    std::vector<D3D10_SUBRESOURCE_DATA> out;
    for (const SubresourceData& level : levels) {
        out.push_back({level.pSysMem, level.SysMemPitch, 0});
        *bytes += size_t(level.SysMemPitch) * (level.SysMemPitch / 4);
    }
    return out;
}

// The four textures and views of a build from data computed once: what the GL upload costs.
void BM_UploadTileTextures(benchmark::State& state) {
    const uint32_t side = uint32_t(state.range(0));
    TileSetBuild build = BuildTileSetCpu(LoadTileSetRGBA(TileSetFile(side).c_str()));
    const UINT levels = UINT(build.measure.levels);
    size_t bytes = 0;
    const auto packed = Entries(build.texMipData, &bytes);
    const auto array = Entries(build.array.texArrayData, &bytes);
    const auto pre = Entries(build.preFiltered.initDataPF, &bytes);
    const D3D10_SUBRESOURCE_DATA map = {build.tileMap.data(), kTileMapRowPitch, 0};
    bytes += kTileMapBytes;
    struct Upload {
        D3D10_TEXTURE2D_DESC desc;
        const D3D10_SUBRESOURCE_DATA* data;
    };
    const Upload uploads[] = {
        {Desc(side, levels, 1, DXGI_FORMAT_R8G8B8A8_UNORM), packed.data()},
        {Desc(build.measure.tileWidth, levels, 16, DXGI_FORMAT_R8G8B8A8_UNORM), array.data()},
        {Desc(kTileMapSide, 1, 1, DXGI_FORMAT_R8G8B8A8_UINT), &map},
        {Desc(kPreFilteredSide, kPreFilteredLevels, 1, DXGI_FORMAT_R8G8B8A8_UNORM), pre.data()},
    };
    ID3D10Device* device = Device();
    for (auto _ : state) {
        for (const Upload& u : uploads) {
            ID3D10Texture2D* texture = nullptr;
            ID3D10ShaderResourceView* view = nullptr;
            if (FAILED(device->CreateTexture2D(&u.desc, u.data, &texture)) ||
                FAILED(device->CreateShaderResourceView(texture, nullptr, &view))) {
                state.SkipWithError("creation failed");
                return;
            }
            view->Release();
            texture->Release();
        }
        Finish(device);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["bytes_per_build"] = double(bytes);
    state.SetLabel(D3D10GetRendererName(device));
}
BENCHMARK(BM_UploadTileTextures)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
