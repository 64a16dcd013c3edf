// The CPU steps of a tile build.
#include "tile_set.h"

#include "load_image.h"
#include "tile_map.h"

#include <cstdio>
#include <cstdlib>

// Turns a tile-set picture into the bytes of the four textures. Both loaders decode to RGB, check
// the size and convert to RGBA; they differ in whether a failure ends the process or comes back as
// null. BuildTileSetCpu then takes over the picture and derives each part from the ones built
// before it.
bool IsSupportedTileSetSize(uint32_t width, uint32_t height) {
    if (width != height || width < 4 || width % 4 != 0)
        return false;
    const uint32_t tile = width / 4;
    // A power of two has one set bit: a 256-texel picture gives 64 & 63 = 0 and passes, a 12-texel
    // one gives 3 & 2 = 2 and is refused.
    return (tile & (tile - 1)) == 0;
}

namespace {

std::string UnsupportedSizeMessage(const ImageRGB& rgb, const char* fileName) {
    return "TileSet::load - unsupported tile set size (" + std::to_string(rgb.getWidth()) + " x " +
           std::to_string(rgb.getHeight()) + " in " + fileName +
           "): a tile set is square, 4 x 4 tiles of 2^k x 2^k texels";
}

} // namespace

std::unique_ptr<ImageRGBA> LoadTileSetRGBA(const char* fileName) {
    ImageRGB* rgb = loadImage<ImageRGB>(fileName);
    if (!IsSupportedTileSetSize(rgb->getWidth(), rgb->getHeight())) {
        // Printed before the delete, since the message reads the size from rgb.
        std::fputs(UnsupportedSizeMessage(*rgb, fileName).c_str(), stderr);
        delete rgb;
        std::exit(-1);
    }
    std::unique_ptr<ImageRGBA> rgba(rgb->convertToRGBA());
    delete rgb;
    return rgba;
}

std::unique_ptr<ImageRGBA> TryLoadTileSetRGBA(const char* fileName, std::string* message) {
    std::unique_ptr<ImageRGB> rgb(tryLoadImage<ImageRGB>(fileName, message));
    if (!rgb)
        return nullptr;
    if (!IsSupportedTileSetSize(rgb->getWidth(), rgb->getHeight())) {
        *message = UnsupportedSizeMessage(*rgb, fileName);
        return nullptr;
    }
    return std::unique_ptr<ImageRGBA>(rgb->convertToRGBA());
}

TileSetMeasure MeasureTileSet(const ImageRGBA& tileSet) {
    const uint32_t tileWidth = tileSet.getWidth() >> 2;
    return {tileWidth, tileSet.getHeight() >> 2, LevelCount(tileWidth)};
}

TileSetBuild BuildTileSetCpu(std::unique_ptr<ImageRGBA> tileSet) {
    TileSetBuild build;
    // Measured first, because the next step moves the picture away and leaves tileSet null.
    build.measure = MeasureTileSet(*tileSet);
    build.packed = BuildLevelChain(std::move(tileSet), build.measure.levels, AlphaRule::Keep);
    build.texMipData = LevelSubresources(build.packed);
    build.array =
        CutTileArray(build.packed, build.measure.tileWidth, build.measure.tileHeight, build.measure.levels);
    build.tileMap = GenerateTileMap();
    build.preFiltered = BuildPreFilteredMap(build.tileMap, build.array);
    return build;
}
