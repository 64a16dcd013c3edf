// JPEG files for the tests: made by ImageMagick from a test picture, or written with libjpeg
// where ImageMagick cannot say what is needed (many scans, YCCK, a chosen JFIF revision), and
// ImageMagick's own decode to compare with.
#pragma once

#include "test_support.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Runs ImageMagick's convert with the given arguments; fails the test when it does not succeed.
void Convert(const std::string& arguments);

// A picture with smooth areas and sharp edges, so that every DCT and upsampling path shows.
std::vector<uint8_t> TestPicture(uint32_t width, uint32_t height);

// Writes a JPEG made by ImageMagick from the test picture, with the given options.
std::string MakeJpeg(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height,
                     const std::string& options);

// ImageMagick's decode as 8-bit RGB bytes; `reading` goes before the file (e.g. "-define
// jpeg:size=48x32"), `operations` after it (e.g. "-auto-orient").
std::vector<uint8_t> DecodedByImageMagick(const TempDir& dir, const std::string& path,
                                          const std::string& reading = "",
                                          const std::string& operations = "");

struct LibjpegWrite {
    uint32_t width = 16, height = 16;
    enum Colours { Grey, Rgb, Cmyk, Ycck } colours = Rgb;
    bool adobeMarker = true; // CMYK and YCCK: Adobe's marker, whose files store inverted samples
    int scans = 0;           // 0: baseline; otherwise a progressive file of this many scans (grey only)
    int jfifMajor = 1;       // the JFIF marker's revision
    int quality = 90;
};
// Writes the file with libjpeg; the samples are `samples` (components per pixel as the colours
// say: 1, 3 or 4), or TestPicture-like values when empty.
std::string WriteJpegWithLibjpeg(const std::string& path, const LibjpegWrite& how,
                                 const std::vector<uint8_t>& samples = {});

// The file with a segment (marker and data, its length filled in) inserted right after SOI.
std::vector<uint8_t> WithSegmentAfterStart(const std::vector<uint8_t>& jpeg, uint8_t marker,
                                           const std::vector<uint8_t>& data);

// An APP1 Exif segment's data holding IFD0 with one orientation tag, in either byte order.
std::vector<uint8_t> ExifWithOrientation(int orientation, bool bigEndian);

// The file with the size in its frame header (SOF) replaced: a small file that declares a
// large picture and then ends.
std::vector<uint8_t> WithDeclaredSize(const std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height);

// How far this process's peak resident memory rises above its resident memory at the start
// while `work` runs, in bytes (the kernel's peak is reset first, through /proc/self/clear_refs).
int64_t PeakResidentGrowth(const std::function<void()>& work);

// What `PeakResidentGrowth` may show for memory that is allocated but never written: nothing,
// but under AddressSanitizer up to an eighth of it, for the shadow it writes.
int64_t UnwrittenAllocationCost(uint64_t bytes);
