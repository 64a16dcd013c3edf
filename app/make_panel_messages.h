// Messages about the user's files, written for the person in front of the demo: the file's name
// and the reason in plain words first, then the library's own text, exactly, on a second line.
#pragma once

#include <string>

// From the text a loader, the maker or the file system gave for the file at `path`. A text that
// names no reason known here still leads with the file's name.
std::string MessageForPeople(const std::string& path, const std::string& libraryText);

// The notice for a tile set whose tiles are only 1 or 2 texels wide, empty for any other width.
std::string TinyTilesNotice(const std::string& path, unsigned tileWidth);
