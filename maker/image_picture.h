// Pictures read through the image library's plug-ins (JPEG, and any other registered format),
// as the maker's 8-bit RGB pictures.
#pragma once

#include "tileset_maker.h"

#include <string>

// Reads the file with Image::tryLoad and converts it to 8-bit RGB (grey is spread to the three
// channels, alpha dropped). False, with the plug-in's message, for a file the library refuses;
// the process never ends here.
bool LoadPictureThroughImageLibrary(const std::string& path, RgbPicture* out, std::string* error);
