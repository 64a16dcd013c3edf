// Sample reading.
#include "sample_input.h"

bool ReadSample(const std::string& path, RgbPicture* out, std::string* error,
                const PictureReadOptions& options, PictureFacts* facts) {
    const bool jpegName = HasJpegName(path);
    if (!jpegName && ContentOf(path) == PictureContent::Jpeg) {
        *error = path + ": a JPEG file; name it .jpg or .jpeg to use it";
        return false;
    }
    // A damaged JPEG is an input error of the tool (exit 3), not the end of the process; a .jpg
    // that holds no JPEG says so.
    if (jpegName)
        return ReadPicture(path, options, out, error, facts) == ReadStatus::Read;
    return ReadPngPicture(path, out, error);
}
