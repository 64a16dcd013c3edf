// Cutting the tile texture array out of the packed level chain.
#include "tile_array.h"

// Copies the sixteen tiles of the packed 4 x 4 picture into one block, so that each becomes a
// slice with its own levels. The first pass lays out the offsets slice by slice, the second fills
// the buffers from the chain one level at a time, and the last lists pointers and row pitches in
// that same slice-major order, which is how Direct3D expects an array texture's initial data.
TileArray CutTileArray(const LevelChain& packed, uint32_t tileWidth, uint32_t tileHeight, int levels) {
    TileArray array;
    array.tileWidth = tileWidth;
    array.tileHeight = tileHeight;
    array.levels = levels;

    size_t total = 0;
    array.offsets.reserve(size_t(kTileCount) * levels);
    for (int t = 0; t < kTileCount; ++t) {
        for (int l = 0; l < levels; ++l) {
            array.offsets.push_back(total);
            total += size_t(array.levelWidth(l)) * array.levelHeight(l) * 4;
        }
    }
    // Sized once, before any pointer into it is taken: growing it later could move the block and
    // leave texArrayData dangling.
    array.storage.assign(total, 0);

    for (int l = 0; l < levels; ++l) {
        const uint32_t w = array.levelWidth(l), h = array.levelHeight(l);
        ImageRGBA& source = *packed[size_t(l)];
        const size_t sourcePitch = size_t(source.getWidth()) * 4;
        const uint8_t alpha = (w == 1 || h == 1) ? 0 : 255;
        for (int t = 0; t < kTileCount; ++t) {
            uint8_t* dst = array.storage.data() + array.offsets[size_t(t) * levels + l];
            // With 32 x 32 tiles, tile 6 is in row 1, column 2, so it starts 32 rows down and 64
            // texels in.
            const uint8_t* src = source.getData() + size_t(t / 4) * h * sourcePitch + size_t(t % 4) * w * 4;
            for (uint32_t r = 0; r < h; ++r) {
                const uint8_t* s = src + r * sourcePitch;
                uint8_t* d = dst + size_t(r) * w * 4;
                for (uint32_t c = 0; c < w; ++c) {
                    d[4 * c + 0] = s[4 * c + 0];
                    d[4 * c + 1] = s[4 * c + 1];
                    d[4 * c + 2] = s[4 * c + 2];
                    d[4 * c + 3] = alpha;
                }
            }
        }
    }

    array.texArrayData.reserve(array.offsets.size());
    for (int t = 0; t < kTileCount; ++t)
        for (int l = 0; l < levels; ++l)
            array.texArrayData.push_back({array.level(t, l), array.levelWidth(l) * 4, 0});
    return array;
}
