// Writes the fuzz target's seed corpus: small PNG files of every colour type and bit depth the
// loader meets, interlaced and not, with and without ancillary chunks, and a few cut short.
//
//   png_fuzz_seeds DIR
#include "png_writer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds the packed rows Write passes to writePng, each rounded up to whole bytes: a 1-bit grey
// row 17 pixels wide takes (17 + 7) / 8 = 3 bytes, so three rows take 9.
std::vector<uint8_t> Rows(const PngWriteOptions& o) {
    const int channels = o.colorType == 2 ? 3 : o.colorType == 4 ? 2 : o.colorType == 6 ? 4 : 1;
    const size_t rowBytes = (size_t(o.width) * channels * o.bitDepth + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * o.height);
    // Values depend on position alone, so every run gives the same rows. A zero width leaves rows
    // empty, and the division by rowBytes is not reached.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 37 + i / rowBytes * 11);
    // An 8-bit index keeps its low two bits, 0 to 3, to match the four entries main puts in the
    // palette. At smaller depths a byte packs several indices, so all become 0.
    if (o.colorType == 3) // palette indices must stay inside the palette
        for (uint8_t& b : rows)
            b &= o.bitDepth == 8 ? 0x03 : 0x00;
    return rows;
}

bool Write(const std::string& dir, const std::string& name, const PngWriteOptions& o) {
    std::string error;
    const std::vector<uint8_t> rows = Rows(o);
    if (!writePng(dir + "/" + name, o, rows.data(), &error)) {
        std::fprintf(stderr, "png_fuzz_seeds: %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    return true;
}

// A copy of a written seed, cut after the given number of bytes.
bool Cut(const std::string& dir, const std::string& from, const std::string& name, size_t keep) {
    std::ifstream in(dir + "/" + from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without the min, a keep beyond the end would pad the copy with zeros.
    bytes.resize(std::min(keep, bytes.size()));
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed {
        const char* name;
        uint32_t width, height;
        int colorType, bitDepth;
        bool interlaced;
    };
    // Sides such as 13 x 11 and 9 x 7 are not multiples of 8, so Adam7's 8 x 8 pattern is cut off
    // at the edges.
    const Seed seeds[] = {
        {"rgb8.png", 16, 16, 2, 8, false},         {"rgb8_adam7.png", 13, 11, 2, 8, true},
        {"rgba8.png", 8, 8, 6, 8, false},          {"rgba8_adam7.png", 9, 7, 6, 8, true},
        {"grey8.png", 8, 8, 0, 8, false},          {"greyalpha8.png", 8, 8, 4, 8, false},
        {"palette8.png", 8, 8, 3, 8, false},       {"palette4.png", 8, 8, 3, 4, false},
        {"rgb16.png", 4, 4, 2, 16, false},         {"grey1.png", 17, 3, 0, 1, false},
        {"tileset_rgb8.png", 32, 32, 2, 8, false}, {"one_pixel.png", 1, 1, 2, 8, false},
    };
    bool ok = true;
    for (const Seed& s : seeds) {
        PngWriteOptions o;
        o.width = s.width;
        o.height = s.height;
        o.colorType = s.colorType;
        o.bitDepth = s.bitDepth;
        o.interlaced = s.interlaced;
        if (s.colorType == 3)
            o.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
        // Write stands before && so that it still runs after an earlier seed has failed.
        ok = Write(dir, s.name, o) && ok;
    }
    PngWriteOptions trns;
    trns.width = trns.height = 6;
    trns.transparency = {0, 10, 0, 20, 0, 30}; // an RGB colour key
    ok = Write(dir, "rgb8_trns.png", trns) && ok;
    // The cuts read back files the loop wrote, so they must follow it.
    ok = Cut(dir, "rgb8.png", "rgb8_cut_in_data.png", 90) && ok;
    // 33 bytes hold the 8-byte PNG signature and the 25-byte IHDR chunk, nothing more.
    ok = Cut(dir, "rgb8.png", "rgb8_header_only.png", 33) && ok;
    ok = Cut(dir, "rgba8_adam7.png", "rgba8_adam7_cut.png", 70) && ok;
    return ok ? 0 : 1;
}
