// Messages about the user's files, written for the person in front of the demo: the file's name
// and the reason in plain words first, then the library's own text, exactly, on a second line.
#pragma once

#include <string>

// From the text a loader, the maker or the file system gave for the file at `path`. A text that
// names no reason known here still leads with the file's name.
std::string MessageForPeople(const std::string& path, const std::string& libraryText);

// The notice for a tile set whose tiles are only 1 or 2 texels wide, empty for any other width.
std::string TinyTilesNotice(const std::string& path, unsigned tileWidth);

// A tile set made, as the panel says it: the set's file name (its path where it was not saved
// beside the picture), the words of each of the maker's
// notes ("; "-separated) without their figures, and why it was not saved beside the picture.
// Standard error has the whole path and the figures.
std::string MadeForPanel(const std::string& path, const std::string& notes, const std::string& notBeside);
