// Where a tile set made from a picture is saved, and saving it without replacing any file.
#pragma once

#include "tileset_maker.h"

#include <string>

struct SavedTileSet {
    std::string path;      // the file the set was saved in, and no other writer's
    std::string notBeside; // saved in the data folder: why not beside the picture ("FOLDER: reason")
};

// The user's data folder for made sets: $XDG_DATA_HOME/tessarine, by default
// ~/.local/share/tessarine.
std::string UserDataFolder();

// The file name for the set `name` in a folder whose names have at most `nameLimit` bytes:
// 4x4.NAME.png for n = 1, else 4x4.NAME-n.png, NAME shortened (never inside a UTF-8 character)
// when the whole would not fit.
std::string TileSetFileName(const std::string& name, int n, size_t nameLimit);

// What a made set records of its picture (its "Source" text chunk): a digest of the picture's
// full path (a set given to someone else does not tell where its picture lay), its size and its
// modification time, so that a set is known to be made from the picture as it is now. Empty
// when the picture cannot be looked at.
std::string PictureIdentity(const std::string& picturePath);

// A set saved earlier from the picture as it is now (its record names it), beside the picture
// or in the data folder, under the names SaveNewTileSet gives for `name`; empty when there is none.
std::string FindSetMadeFrom(const std::string& picturePath, const std::string& name);

// Saves a set made from the picture at `picturePath` as 4x4.NAME.png beside it, numbered NAME-2,
// NAME-3 ... rather than replacing a file, even one that appears while the set is written;
// in the user's data folder when the picture's folder takes no new file (no permission, a full
// disk ...). False when neither takes it, with a message naming both folders and their reasons.
bool SaveNewTileSet(const std::string& picturePath, const std::string& name, const RgbPicture& tileset,
                    SavedTileSet* saved, std::string* error);
