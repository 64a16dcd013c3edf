// The user's own tile sets: rows after the eight fixed ones in the tile-set list, from
// -tileset:FILE, from the 4x4.NAME.png files beside the fixed ones, and from the sets made or
// taken from pictures dropped onto the window. They live for the whole run; every refill of the
// list (each effect load) puts them back after the eight.
#pragma once

#include "image.h"

#include <memory>
#include <string>
#include <vector>

// An 8-bit RGB picture as the RGBA image the tile build takes, alpha 0 as the loader's conversion
// leaves it.
std::unique_ptr<ImageRGBA> TileSetImageOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// The row text for a tile-set file: NAME for 4x4.NAME.png, else the file name without its
// extension.
std::string TileSetRowName(const std::string& path);

// The extra tile sets of a folder: its 4x4.NAME.png files other than the eight fixed ones, in
// name order, as paths in that folder ("." gives bare names).
std::vector<std::string> FindExtraTileSets(const std::string& folder);

// Adds a tile-set file as a user row, unless the same file is already a row (fixed or the
// user's). Its text is the row name, numbered "NAME (2)", "NAME (3)" ... when a row reads so
// already. Returns the row's index in the tile-set list as LoadEffect fills it.
int AddUserTileSet(const std::string& path);

// The rows of the start: each -tileset: file, then the extra 4x4.NAME.png files of the folder
// where the fixed ones are opened (the working directory). A -tileset: file that is not a tile
// set is handled as a dropped picture: made into a tile set, or refused with its message. An
// extra file that does not load as a tile set is left out, with its message on standard error
// and in the panel.
void AddStartupTileSets(const std::vector<std::string>& commandLineFiles);

// Appends the user rows to the tile-set list after the eight; LoadEffect calls it.
void AppendUserTileSetRows();

// Whether a row's item pointer is one of the user's files.
bool IsUserTileSet(const void* itemData);

// Builds the tile textures and the stochastic ones from a user's tile-set picture and binds them,
// as a click on a fixed row does; `fileName` (its row's item pointer) is then in use. A set of
// tiny tiles says so in the panel.
void BuildUserTileSetTextures(const char* fileName, std::unique_ptr<ImageRGBA> tileSet);

// Builds the tile textures from a user's file and binds them, as a click on a fixed row does,
// but a file that cannot be used leaves the textures as they were: false, with the message.
bool ActivateUserTileSet(const char* fileName, std::string* message);
