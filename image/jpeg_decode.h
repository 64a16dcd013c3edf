// Decoding a JPEG file into a target that takes the rows as they come: at a reduced size when
// the caller needs less, stoppable from another thread, turned upright by the file's EXIF
// orientation, CMYK and YCCK converted to RGB. The JPEG plug-in's load is one caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

struct JpegDecodeOptions {
    // When another thread sets it, the decode stops within one row of blocks and returns
    // Cancelled; everything it took is released.
    const std::atomic<bool>* cancel = nullptr;
    // 0: the file's own size. Otherwise the picture is decoded at the smallest of libjpeg's DCT
    // scales n/8 (n = 1 to 8) at which its shorter side is still at least minSide pixels (the
    // file's own size when even that is short of it), so a large photograph is never held whole.
    uint32_t minSide = 0;
};

// What the decode found besides the pixels.
struct JpegDecodeFacts {
    uint32_t fileWidth = 0, fileHeight = 0; // as the file stores the picture, before any turn
    unsigned scaleEighths = 8;              // decoded at scaleEighths / 8 of the file's size
    int orientation = 1;                    // the EXIF orientation applied, 1 to 8
    bool fromCmyk = false;                  // the file's colours were CMYK or YCCK
};

enum class DecodeStatus {
    Decoded,
    Cancelled, // the caller's cancel flag was seen; no message
    Refused,   // the message says why
};

// Where the decoded picture goes: 8-bit RGB, upright, rows top to bottom without gaps. Neither
// operation may throw; the decoder runs between libjpeg's longjmps.
class DecodeTarget {
  public:
    // The picture's final size, before any pixel: room may be reserved, but should not be
    // touched, so that a file that declares a large picture and ends early costs little. False
    // when a picture of that size cannot be held.
    virtual bool reserve(uint32_t width, uint32_t height) = 0;
    // Makes rows 0 to rows - 1 usable (asked for in increasing counts, up to the height) and
    // gives the address of row 0; null when memory runs out.
    virtual uint8_t* rowsUpTo(uint32_t rows) = 0;

  protected:
    ~DecodeTarget() = default;
};

// Largest picture the decoder delivers, in RGB bytes (as for PNG).
constexpr uint64_t kMaxJpegDecodedBytes = uint64_t(1) << 30;

// Decodes the open file (which stays open; the caller closes it) into the target. On Refused,
// *message is the loader's "ImageFormat_JPEG::load - ..." text naming fileName; what the
// target holds then is to be thrown away.
DecodeStatus DecodeJpeg(std::FILE* file, const char* fileName, const JpegDecodeOptions& options,
                        DecodeTarget* target, std::string* message, JpegDecodeFacts* facts = nullptr);
