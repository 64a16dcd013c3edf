// Pictures through the image library and the maker's PNG reader.
#include "image_picture.h"

#include "file_names.h"
#include "image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// The JPEG decoder's target: room for the whole picture reserved (untouched), rows added as
// they are decoded, so a file that ends early costs what it delivered.
class PictureTarget final : public DecodeTarget {
  public:
    // The picture is not owned: it must outlive this target, which writes straight into it.
    explicit PictureTarget(RgbPicture* picture) : m_picture(picture) {}

    bool reserve(uint32_t width, uint32_t height) override {
        // Earlier texels go first, so that rowsUpTo grows the picture from zero rows.
        m_picture->rgb = {};
        try {
            // Widened to size_t before multiplying: 40000 x 40000 x 3 is 4.8 billion bytes, more
            // than 32 bits can hold.
            m_picture->rgb.reserve(size_t(width) * height * 3);
        } catch (const std::bad_alloc&) {
            // The failed allocation becomes a plain false, and width and height keep their earlier
            // values.
            return false;
        }
        // Set before any row is asked for, because rowsUpTo works out its byte count from this
        // width.
        m_picture->width = width;
        m_picture->height = height;
        return true;
    }
    // Within the reserved room: no reallocation, nothing thrown.
    uint8_t* rowsUpTo(uint32_t rows) override {
        // Needs a successful reserve first and rows no greater than the reserved height. At width
        // 640, rows 16 makes the buffer 30720 bytes; rows already there are kept. The pointer
        // returned is the start of the picture, not of the new rows.
        m_picture->rgb.resize(size_t(rows) * m_picture->width * 3);
        return m_picture->rgb.data();
    }

  private:
    RgbPicture* m_picture;
};

// Decodes the open file as JPEG into *out.
ReadStatus ReadJpeg(std::FILE* file, const std::string& path, const PictureReadOptions& options,
                    RgbPicture* out, std::string* error, PictureFacts* facts) {
    JpegDecodeOptions decode;
    decode.cancel = options.cancel;
    decode.minSide = options.minSide;
    JpegDecodeFacts found;
    PictureTarget target(out);
    // ContentOfFile may have moved the position by up to 8 bytes; the decoder has to start at the
    // first.
    std::rewind(file);
    const DecodeStatus status = DecodeJpeg(file, path.c_str(), decode, &target, error, &found);
    // Copied whatever the status, so a failed or cancelled read still passes on what the decoder
    // filled in. The PNG fields are left alone.
    if (facts) {
        facts->fileWidth = found.fileWidth;
        facts->fileHeight = found.fileHeight;
        facts->scaleEighths = found.scaleEighths;
        facts->orientation = found.orientation;
    }
    if (status == DecodeStatus::Decoded)
        return ReadStatus::Read;
    *out = RgbPicture{};
    // Rows decoded before the stop have just been dropped, so the caller gets either a whole
    // picture or an empty one. Every status but Decoded and Cancelled counts as a failure.
    return status == DecodeStatus::Cancelled ? ReadStatus::Cancelled : ReadStatus::Failed;
}

// Leaves the position after the bytes it read, so whoever decodes the file next must rewind it.
PictureContent ContentOfFile(std::FILE* file) {
    unsigned char start[8] = {};
    std::rewind(file);
    const size_t got = std::fread(start, 1, sizeof start, file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // All 8 signature bytes must have been read; a shorter file cannot be a PNG.
    if (got == sizeof start && std::memcmp(start, kPng, sizeof kPng) == 0)
        return PictureContent::Png;
    // Three bytes are enough here: the start-of-image marker FF D8 and the FF that opens the next
    // marker.
    if (got >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF)
        return PictureContent::Jpeg;
    return PictureContent::Other;
}

// Writes through facts without a test, so it must not be null; ReadPicture sees to that. The file
// stays open for the caller to close.
ReadStatus ReadOpenPicture(std::FILE* file, const std::string& path, const PictureReadOptions& options,
                           RgbPicture* out, std::string* error, PictureFacts* facts) {
    switch (ContentOfFile(file)) {
    case PictureContent::Jpeg:
        return ReadJpeg(file, path, options, out, error, facts);
    case PictureContent::Png: {
        PngPicture png;
        const ReadStatus status = ReadPngFile(file, path, PngConversion::ToRgb8, options.cancel, &png, error);
        // Filled in even when the read failed: the header holds what was read before the error, or
        // zeros if nothing was.
        facts->isPng = true;
        facts->png = png.header;
        facts->opaque = png.opaque;
        facts->fileWidth = png.header.width;
        facts->fileHeight = png.header.height;
        // The pixels are moved, not copied. On any other status *out stays empty, as ReadPicture
        // left it.
        if (status == ReadStatus::Read) {
            out->width = png.width;
            out->height = png.height;
            out->rgb = std::move(png.rgb);
        }
        return status;
    }
    case PictureContent::Other:
        break;
    }
    // Names matter only once the contents matched neither format: a PNG file called photo.jpg has
    // already been read as a PNG above.
    if (HasJpegName(path)) {
        *error = path + ": not a JPEG file";
        return ReadStatus::Failed;
    }
    if (LowerExtension(path) == "png") {
        *error = path + ": not a PNG file";
        return ReadStatus::Failed;
    }
    // JPEG names were turned away above, so this goes to the plug-ins. The facts keep their
    // defaults on this path, and neither cancel nor minSide is passed on.
    return LoadPictureThroughImageLibrary(path, out, error) ? ReadStatus::Read : ReadStatus::Failed;
}

} // namespace

// Opens and closes the file by itself and drops the message. ReadPicture looks at the bytes again
// on its own handle and does not rely on this answer.
PictureContent ContentOf(const std::string& path) {
    std::string ignored;
    std::FILE* file = OpenPictureFile(path, &ignored);
    if (file == nullptr)
        return PictureContent::Other;
    const PictureContent content = ContentOfFile(file);
    std::fclose(file);
    return content;
}

bool HasJpegName(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == "jpg" || extension == "jpeg";
}

ReadStatus ReadPicture(const std::string& path, const PictureReadOptions& options, RgbPicture* out,
                       std::string* error, PictureFacts* facts) {
    *out = RgbPicture{};
    PictureFacts found;
    // Gives the helpers somewhere to write when the caller wants no facts.
    PictureFacts* seen = facts ? facts : &found;
    *seen = PictureFacts{};
    // The same handle serves for recognising and decoding a PNG or JPEG file, so both see one file
    // even if the path is replaced in between.
    std::FILE* file = OpenPictureFile(path, error);
    if (file == nullptr)
        return ReadStatus::Failed;
    const ReadStatus status = ReadOpenPicture(file, path, options, out, error, seen);
    std::fclose(file);
    return status;
}

bool LoadPictureThroughImageLibrary(const std::string& path, RgbPicture* out, std::string* error) {
    std::FILE* file = OpenPictureFile(path, error);
    if (file == nullptr)
        return false;
    // Default options: whole size and no cancel flag, so the result is either Read or Failed.
    if (HasJpegName(path)) {
        const ReadStatus status = ReadJpeg(file, path, PictureReadOptions{}, out, error, nullptr);
        std::fclose(file);
        return status == ReadStatus::Read;
    }
    // The plug-ins open the file again by its name; it was a regular file a moment ago.
    std::fclose(file);
    // Owned here, so the image is freed on each of the returns below.
    const std::unique_ptr<Image> image(Image::tryLoad(path.c_str(), error));
    if (!image)
        return false;
    // Checked before the copy, whose choice of channels is right only for 1 to 4 of them.
    const size_t channels = image->getNumComponents();
    if (channels < 1 || channels > 4) {
        *error = path + ": has " + std::to_string(channels) + " channels; a picture has 1 to 4";
        return false;
    }
    out->width = image->getWidth();
    out->height = image->getHeight();
    out->rgb.resize(size_t(out->width) * out->height * 3);
    const unsigned char* pixels = image->getData();
    // One or two channels mean grey, so channel 0 goes to all three. With 2 channels, texel 5
    // reads byte 10 into bytes 15 to 17; with 4 it reads bytes 20 to 22 and skips the alpha at 23.
    for (size_t i = 0, n = size_t(out->width) * out->height; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            out->rgb[3 * i + c] = pixels[i * channels + (channels < 3 ? 0 : c)];
    return true;
}

// On failure neither *out nor *header is touched. There is no cancel flag on this path.
bool ReadPngPicture(const std::string& path, RgbPicture* out, std::string* error, PngHeader* header) {
    PngPicture png;
    if (!ReadPng(path, PngConversion::ToRgb8, &png, error))
        return false;
    if (header)
        *header = png.header;
    out->width = png.width;
    out->height = png.height;
    out->rgb = std::move(png.rgb);
    return true;
}
