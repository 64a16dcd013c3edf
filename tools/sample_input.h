// Reading a sample texture for `make`: PNG through the tool's own reader, JPEG through the
// image library's format registry.
#pragma once

#include "tileset_maker.h"

#include <string>

// PNG samples of any layout are converted to 8-bit RGB (alpha dropped), with the tool's
// messages. A file that starts as a JPEG file does and is named .jpg or .jpeg is read by the
// registry's plug-in for that extension, whose rules for damaged files apply (its message, and
// the end of the process). Returns false with a message naming the file.
bool ReadSample(const std::string& path, RgbPicture* out, std::string* error);
