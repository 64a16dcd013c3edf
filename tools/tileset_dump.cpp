// Dumping a CPU tile build.
#include "tileset_dump.h"

#include "png_output.h"
#include "tile_map.h"
#include "tile_set.h"

#include <filesystem>
#include <system_error>

namespace {

// Loads a tile set, builds its textures once on the CPU and writes the results as numbered PNG
// files into one folder: packed levels, array slices, tile map, then pre-filtered levels. Every
// picture goes through Write, which fixes four bytes per texel. The first failure ends the run
// with the message in *error and leaves the files already written in place.
bool Write(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba,
           std::string* error) {
    return WritePngWhole(path, width, height, 4, rgba, error);
}

} // namespace

bool DumpTileSetBuild(const std::string& fileName, const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing folder gives no error code; a plain file under that name is caught by the second
    // test.
    if (ec || !std::filesystem::is_directory(dir)) {
        *error = dir + ": cannot create the folder" + (ec ? " (" + ec.message() + ")" : std::string());
        return false;
    }

    TileSetBuild build = BuildTileSetCpu(LoadTileSetRGBA(fileName.c_str()));
    auto path = [&](const std::string& name) { return dir + "/" + name + ".png"; };

    for (size_t l = 0; l < build.packed.size(); ++l) {
        ImageRGBA& level = *build.packed[l];
        if (!Write(path("packed-" + std::to_string(l)), level.getWidth(), level.getHeight(), level.getData(),
                   error))
            return false;
    }
    const TileArray& array = build.array;
    // Slice 2 at level 1 becomes array-2-1.png.
    for (int t = 0; t < kTileCount; ++t)
        for (int l = 0; l < array.levels; ++l)
            if (!Write(path("array-" + std::to_string(t) + "-" + std::to_string(l)), array.levelWidth(l),
                       array.levelHeight(l), array.level(t, l), error))
                return false;
    if (!Write(path("tilemap"), kTileMapSide, kTileMapSide, build.tileMap.data(), error))
        return false;
    for (size_t l = 0; l < build.preFiltered.levels.size(); ++l) {
        ImageRGBA& level = *build.preFiltered.levels[l];
        if (!Write(path("prefiltered-" + std::to_string(l)), level.getWidth(), level.getHeight(),
                   level.getData(), error))
            return false;
    }
    return true;
}
