// Writing a PNG file whole or not at all.
#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit RGB (channels 3) or RGBA (4) pixels to a new temporary file beside `path` (a
// name no other writer uses, so two writers of one path never mix their bytes) and renames it
// into place, so that a failed write never leaves a half-written picture under that name.
// Returns false with a message naming `path` on failure.
bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, std::string* error);

// Whether a new file can be made beside `path`: creates and removes a temporary one there.
// False with "PATH: cannot write (reason)".
bool CanWriteBeside(const std::string& path, std::string* error);
