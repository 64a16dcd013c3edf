// Running tessarine-tileset as its own process, and the picture helpers its tests share.
#pragma once

#include "png_input.h"
#include "test_support.h"
#include "tileset_layout.h"

#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1; // the process's exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the tool with these arguments, capturing both output streams.
ToolRun RunTileSetTool(const std::vector<std::string>& args);

// A shipped tile set, by its short name ("pipes").
std::string MediaFile(const std::string& name);

// Reads an 8-bit RGB PNG as a tile set; fails the test when it is not one.
TileSetPicture ReadTileSetFile(const std::string& path);
std::string WriteTileSetFile(const TempDir& dir, const std::string& name, const TileSetPicture& picture);

// A smooth, non-repeating RGB picture (overlapping waves), in which neighbouring texels are
// close and distant ones are not: texture enough for the seams to be measured.
std::vector<uint8_t> WavePixels(uint32_t width, uint32_t height);
