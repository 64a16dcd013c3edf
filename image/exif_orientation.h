// The EXIF orientation of a picture and the turn it asks for: how the stored rows map onto the
// picture a viewer shows.
#pragma once

#include <cstddef>
#include <cstdint>

// The orientation tag (0x0112) of IFD0 in an APP1 segment's data ("Exif\0\0" and a TIFF
// structure): 1 to 8 as EXIF numbers them. 1, upright, when the data is no Exif segment, holds
// no such tag or holds a value outside 1 to 8; nothing outside `data`..`data + size` is read.
int ExifOrientation(const uint8_t* data, size_t size);

// Orientations 5 to 8 turn the picture a quarter: the shown width is the stored height.
inline bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Where the stored pixel (x, y) of a width x height picture lands in the shown one.
struct ShownPosition {
    uint32_t x, y;
};
ShownPosition ShownAt(int orientation, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
