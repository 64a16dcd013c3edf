// Pictures as the maker's 8-bit RGB pictures: PNG files through our own reader, JPEG files
// through the image library's decoder (at a reduced size when asked, stoppable), other formats
// through the image library's plug-ins.
#pragma once

#include "jpeg_decode.h"
#include "png_input.h"
#include "tileset_maker.h"

#include <atomic>
#include <string>

struct PictureReadOptions {
    // Set by another thread: the read ends within a row (of blocks) with ReadStatus::Cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // JPEG files: decoded at the smallest of libjpeg's DCT scales n/8 that keeps the shorter
    // side at least this long (JpegDecodeOptions::minSide); 0, and every PNG file: whole size.
    uint32_t minSide = 0;
};

// What a read found besides the pixels.
struct PictureFacts {
    uint32_t fileWidth = 0, fileHeight = 0; // the file's own size, before any reduction or turn
    unsigned scaleEighths = 8;              // the picture is scaleEighths / 8 of the file's size
    int orientation = 1;                    // the EXIF orientation applied (JPEG)
    bool isPng = false;
    PngHeader png; // for PNG files: what the header says
    bool opaque = true; // no texel transparent (PNG files with alpha or a transparency chunk)
};

// Reads a picture file the way its first bytes say: a PNG file through ReadPng (any layout,
// converted), a JPEG file through DecodeJpeg, straight into *out (never held twice). Only a
// regular file is read, opened once (OpenPictureFile: a FIFO never blocks the read). A file
// whose contents are neither is refused by its name: a .jpg or .jpeg file that is no JPEG says
// so, as does a .png file; other names go to the image library's plug-in for their extension,
// with its message.
ReadStatus ReadPicture(const std::string& path, const PictureReadOptions& options, RgbPicture* out,
                       std::string* error, PictureFacts* facts = nullptr);

// What the file's first bytes are, whatever its name says (Other for a file that cannot be
// opened or is not a regular file).
enum class PictureContent { Png, Jpeg, Other };
PictureContent ContentOf(const std::string& path);
// Named .jpg or .jpeg, in any letter case.
bool HasJpegName(const std::string& path);

// Reads the file with Image::tryLoad and converts it to 8-bit RGB (grey is spread to the three
// channels, alpha dropped). False, with the plug-in's message, for a file the library refuses;
// the process never ends here. Only a regular file is read (OpenPictureFile's messages); JPEG
// files go straight through DecodeJpeg, so that the picture is held once.
bool LoadPictureThroughImageLibrary(const std::string& path, RgbPicture* out, std::string* error);

// Reads a PNG file of any layout as 8-bit RGB, with its header when one is asked for. False, with
// the reader's message, for a file that cannot be used.
bool ReadPngPicture(const std::string& path, RgbPicture* out, std::string* error,
                    PngHeader* header = nullptr);
