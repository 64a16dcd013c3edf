// tessarine-tilegen: draws the procedural sample textures and the drawn tile sets of media/.
#include "drawn_tilesets.h"
#include "png_writer.h"
#include "sample_textures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Draws one picture per run in memory, a sample texture or a tile set, and writes it as an 8-bit
// RGB PNG. main checks the numbers before it draws, and the exit code is 0 on success, 2 for bad
// arguments or an unknown name, and 4 when the file cannot be written.
const char kUsage[] =
    "usage: tessarine-tilegen sample NAME SIDE SEED OUT.png   (NAME: pebbles, leopard, candies,\n"
    "                                                          peppers, towel; SIDE a multiple of 64)\n"
    "       tessarine-tilegen tileset NAME TILE OUT.png       (NAME: flat, borders, pipes;\n"
    "                                                          TILE a power of two from 16)\n";

int Usage(const char* message) {
    std::fprintf(stderr, "tessarine-tilegen: %s\n%s", message, kUsage);
    return 2;
}

// Accepts 1 to 8192 with nothing after the digits: "64x" stops at the x and fails, and "-1" wraps
// to a huge value that the upper bound refuses. SEED is read here too, so it has the same range.
bool ParseSize(const char* text, unsigned long* out) {
    char* end = nullptr;
    *out = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && *out > 0 && *out <= 8192;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    std::string error;
    if (command == "sample" && argc == 6) {
        unsigned long side = 0, seed = 0;
        if (!ParseSize(argv[3], &side) || side % 64 != 0 || !ParseSize(argv[4], &seed))
            return Usage("bad SIDE or SEED");
        SamplePicture picture;
        if (!DrawSampleTexture(argv[2], uint32_t(side), seed, &picture))
            return Usage("unknown sample name");
        if (!writePng8(argv[5], picture.side, picture.side, 3, picture.rgb.data(), &error)) {
            std::fprintf(stderr, "tessarine-tilegen: %s\n", error.c_str());
            return 4;
        }
        return 0;
    }
    if (command == "tileset" && argc == 5) {
        unsigned long tile = 0;
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32.
        if (!ParseSize(argv[3], &tile) || tile < 16 || (tile & (tile - 1)) != 0)
            return Usage("bad TILE");
        TileSetPicture picture;
        if (!DrawTileSet(argv[2], uint32_t(tile), &picture))
            return Usage("unknown tile set name");
        if (!writePng8(argv[4], picture.side(), picture.side(), 3, picture.rgb.data(), &error)) {
            std::fprintf(stderr, "tessarine-tilegen: %s\n", error.c_str());
            return 4;
        }
        return 0;
    }
    return Usage("bad arguments");
}
