// Writing the bytes of the four tile textures, as the demo's CPU build computes them, to PNG files.
#pragma once

#include <string>

// Loads the tile set the way the demo does and runs one CPU build (the first after program
// start draws the first tile map). Writes, as 8-bit RGBA: dir/packed-L.png per level,
// dir/array-T-L.png per slice and level, dir/tilemap.png, dir/prefiltered-L.png per level.
// The file must already be known to be a supported tile set: the loader ends the process on
// anything else. Returns false with a message when an output cannot be written.
bool DumpTileSetBuild(const std::string& fileName, const std::string& dir, std::string* error);
