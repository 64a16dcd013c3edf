// Whole-file PNG writing.
#include "png_output.h"

#include "png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Writes to a .part file beside the target and renames it once complete, so a failed write leaves
// no half-written picture under the final name.
bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, std::string* error) {
    const std::string partial = path + ".part";
    std::string reason;
    if (!writePng8(partial, width, height, channels, pixels, &reason)) {
        std::remove(partial.c_str());
        *error = path + ": cannot write (" + reason + ")";
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot write (" + std::strerror(errno) + ")";
        // Comes after the message is built, because remove may change errno.
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
