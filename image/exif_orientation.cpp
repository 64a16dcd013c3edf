// Reading the orientation tag from an Exif segment, and the eight orientations as positions.
#include "exif_orientation.h"

#include <cstring>

namespace {

// A TIFF structure in either byte order; every read is checked against its end.
struct TiffReader {
    const uint8_t* start;
    size_t size;
    bool bigEndian;

    bool read16(size_t at, uint32_t* value) const {
        if (at > size || size - at < 2)
            return false;
        const uint8_t* p = start + at;
        *value = bigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
        return true;
    }
    bool read32(size_t at, uint32_t* value) const {
        uint32_t high = 0, low = 0;
        if (!read16(at, bigEndian ? &high : &low) || !read16(at + 2, bigEndian ? &low : &high))
            return false;
        *value = high << 16 | low;
        return true;
    }
};

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kTypeShort = 3;

} // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
    static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (data == nullptr || size < sizeof kExifHeader + 8 ||
        std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0)
        return 1;
    TiffReader tiff{data + sizeof kExifHeader, size - sizeof kExifHeader, false};
    if (tiff.start[0] == 'M' && tiff.start[1] == 'M')
        tiff.bigEndian = true;
    else if (tiff.start[0] != 'I' || tiff.start[1] != 'I')
        return 1;
    uint32_t magic = 0, ifd = 0, entries = 0;
    if (!tiff.read16(2, &magic) || magic != 42 || !tiff.read32(4, &ifd) || !tiff.read16(ifd, &entries))
        return 1;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
        uint32_t tag = 0, type = 0, count = 0, value = 0;
        if (!tiff.read16(entry, &tag) || !tiff.read16(entry + 2, &type) || !tiff.read32(entry + 4, &count) ||
            !tiff.read16(entry + 8, &value))
            return 1;
        if (tag == kOrientationTag)
            return type == kTypeShort && count == 1 && value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

ShownPosition ShownAt(int orientation, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const uint32_t flippedX = width - 1 - x, flippedY = height - 1 - y;
    switch (orientation) {
    case 2: // mirrored left to right
        return {flippedX, y};
    case 3: // turned half round
        return {flippedX, flippedY};
    case 4: // mirrored top to bottom
        return {x, flippedY};
    case 5: // mirrored along the main diagonal
        return {y, x};
    case 6: // stored a quarter turn anticlockwise: shown turned a quarter clockwise
        return {flippedY, x};
    case 7: // mirrored along the other diagonal
        return {flippedY, flippedX};
    case 8: // stored a quarter turn clockwise
        return {y, flippedX};
    default:
        return {x, y};
    }
}
