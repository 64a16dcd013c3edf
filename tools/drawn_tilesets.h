// Tile sets drawn directly from their edge colours: flat, borders and pipes.
#pragma once

#include "tileset_layout.h"

#include <string>
#include <vector>

// The names drawn: "flat", "borders", "pipes".
const std::vector<std::string>& DrawnTileSetNames();

// Draws the named set with tiles of `tile` texels (a power of two, 16 or more); false for an
// unknown name.
bool DrawTileSet(const std::string& name, uint32_t tile, TileSetPicture* out);
