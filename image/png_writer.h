// Writing PNG files, for the tools and the tests (the system itself only reads PNG).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct PngWriteOptions {
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = 2; // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;  // 16-bit samples are given big-endian, as PNG stores them
    bool interlaced = false;
    std::vector<uint8_t> palette;      // RGB triples, for colour type 3
    std::vector<uint8_t> transparency; // raw tRNS chunk contents, empty for none
    std::vector<std::pair<std::string, std::string>> text; // tEXt chunks, keyword and Latin-1 text
};

// Writes rows of packed samples (each row ceil(width * channels * bitDepth / 8) bytes, top row
// first). Returns false with a reason in *error when the file cannot be written.
bool writePng(const std::string& path, const PngWriteOptions& options, const uint8_t* rows,
              std::string* error = nullptr);

// The same into a file opened for writing, which stays open: its errno tells why a write failed.
bool writePng(std::FILE* file, const PngWriteOptions& options, const uint8_t* rows, std::string* error = nullptr);

// Convenience for 8-bit RGB (channels 3) or RGBA (channels 4) pixels, rows without gaps.
bool writePng8(const std::string& path, uint32_t width, uint32_t height, int channels, const uint8_t* pixels,
               std::string* error = nullptr);
