// Pictures as the maker's 8-bit RGB pictures: PNG files through our own reader, other formats
// (JPEG, and any other registered one) through the image library's plug-ins.
#pragma once

#include "png_input.h"
#include "tileset_maker.h"

#include <string>

// Reads the file with Image::tryLoad and converts it to 8-bit RGB (grey is spread to the three
// channels, alpha dropped). False, with the plug-in's message, for a file the library refuses;
// the process never ends here.
bool LoadPictureThroughImageLibrary(const std::string& path, RgbPicture* out, std::string* error);

// Reads a PNG file of any layout as 8-bit RGB, with its header when one is asked for. False, with
// the reader's message, for a file that cannot be used.
bool ReadPngPicture(const std::string& path, RgbPicture* out, std::string* error, PngHeader* header = nullptr);
