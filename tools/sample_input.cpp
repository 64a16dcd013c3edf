// Sample reading.
#include "sample_input.h"

#include "file_names.h"

#include <cstdio>
#include <cstring>

namespace {

bool StartsAsJpeg(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char start[3] = {};
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    return got == 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

} // namespace

bool ReadSample(const std::string& path, RgbPicture* out, std::string* error,
                const PictureReadOptions& options, PictureFacts* facts) {
    const std::string extension = LowerExtension(path);
    const bool jpegName = extension == "jpg" || extension == "jpeg";
    if (StartsAsJpeg(path) && !jpegName) {
        *error = path + ": a JPEG file; name it .jpg or .jpeg to use it";
        return false;
    }
    // A damaged JPEG is an input error of the tool (exit 3), not the end of the process; a .jpg
    // that holds no JPEG says so.
    if (jpegName)
        return ReadPicture(path, options, out, error, facts) == ReadStatus::Read;
    return ReadPngPicture(path, out, error);
}
