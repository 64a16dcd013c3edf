// Reading PNG files for the tile-set tool, with errors returned as text instead of ending the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What the file's header says, before any conversion.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;            // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    bool hasTransparency = false; // a tRNS chunk
    std::string source;           // a "Source" text chunk before the pixels: what a made set was made from
};

struct PngPicture {
    PngHeader header;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // 8-bit RGB, rows top to bottom, no gaps
    bool opaque = true;       // no texel's alpha (channel or transparency chunk) below full, 8 bits taken
};

enum class PngConversion {
    None,   // the file must already be 8-bit RGB; other layouts are decoded only as far as the header
    ToRgb8, // grey, palette, 16-bit and alpha are converted (alpha dropped), for sample textures
};

enum class ReadStatus {
    Read,
    Cancelled, // the caller's cancel flag was seen; nothing is kept and there is no message
    Failed,    // the message says why
};

// Opens a picture file for reading, never waiting: only a regular file is opened (opening a
// FIFO would wait for a writer, and a device or a socket holds no picture). Null, with a
// message naming the file ("is a folder", "is not a regular file", "cannot open (reason)").
std::FILE* OpenPictureFile(const std::string& path, std::string* error);

// Reads the open file (from its start; it stays open) as ReadPng does; `path` names it in
// messages.
ReadStatus ReadPngFile(std::FILE* file, const std::string& path, PngConversion conversion,
                       const std::atomic<bool>* cancel, PngPicture* out, std::string* error);

// Decodes the whole file, so that damaged data is found here and not later. Returns false
// with a message naming the file when it cannot be opened or decoded; with
// PngConversion::None a file that is not 8-bit RGB yields its header and no pixels.
bool ReadPng(const std::string& path, PngConversion conversion, PngPicture* out, std::string* error);
// As ReadPng, stoppable: once another thread sets *cancel (checked after every row) the read
// ends with Cancelled. Rows take memory as they are decoded (interlaced files excepted, whose
// passes need the whole picture), so a file that declares a large picture and ends early costs
// what it held.
ReadStatus ReadPng(const std::string& path, PngConversion conversion, const std::atomic<bool>* cancel,
                   PngPicture* out, std::string* error);

// "8-bit RGB", "16-bit RGBA", "8-bit palette" and so on, for messages.
std::string DescribePngLayout(const PngHeader& header);
