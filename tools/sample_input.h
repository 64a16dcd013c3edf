// Reading a sample texture for `make`: PNG through the tool's own reader, JPEG through the
// image library's decoder.
#pragma once

#include "image_picture.h"
#include "tileset_maker.h"

#include <string>

// PNG samples of any layout are converted to 8-bit RGB (alpha dropped), with the tool's
// messages. A file named .jpg or .jpeg is read by the image library's JPEG decoder (at a reduced
// size when options.minSide asks for it; facts say the file's own size and the scale), and is
// refused when it holds no JPEG; a JPEG file by another name is refused. Returns false with a
// message naming the file.
bool ReadSample(const std::string& path, RgbPicture* out, std::string* error,
                const PictureReadOptions& options = {}, PictureFacts* facts = nullptr);
