// Sample reading.
#include "sample_input.h"

#include "image_picture.h"

#include <cctype>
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

std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

bool ReadSample(const std::string& path, RgbPicture* out, std::string* error) {
    if (StartsAsJpeg(path)) {
        const std::string extension = LowerExtension(path);
        if (extension != "jpg" && extension != "jpeg") {
            *error = path + ": a JPEG file; name it .jpg or .jpeg to use it";
            return false;
        }
        // A damaged JPEG is an input error of the tool (exit 3), not the end of the process.
        return LoadPictureThroughImageLibrary(path, out, error);
    }
    return ReadPngPicture(path, out, error);
}
