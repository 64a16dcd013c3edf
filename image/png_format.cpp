// Reads 8-bit RGB and RGBA PNG files with libpng. All contact with libpng is in this file.
#include "png_format.h"

#include "image.h"
#include "load_failure.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

ImageFormat_PNG g_PNGPlugin;

// libpng reports a decoding error here; the description is kept for the message and control
// returns to the recovery point in decodePng.
struct ErrorState {
    char description[256];
};

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->description, sizeof state->description, "%s", message);
    png_longjmp(png, 1);
}

// libpng's own warnings (a chunk it skips, a damaged ancillary chunk) would reach standard error
// ahead of, and unlike, the loader's messages; what it recovers from is not the user's concern,
// and what it cannot recover from arrives as an error.
void onPngWarning(png_structp, png_const_charp) {}

struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;
    unsigned char* pixels = nullptr; // malloc'd, components * width * height bytes
};

// Decodes the whole file, or releases everything and returns false with the message. longjmp
// skips destructors, so between setjmp and the end of this function only plain C data lives:
// raw pointers released by hand on every path, marked volatile so their values survive the jump.
bool decodePng(std::FILE* file, const char* fileName, Decoded* out, LoadFailure* failure) {
    ErrorState errorState{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorState, onPngError, onPngWarning);
    if (png == nullptr) {
        std::fclose(file);
        return fail(failure, "ImageFormat_PNG::load - corrupted PNG file (%s)", fileName);
    }
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);

    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, &endInfo);
        std::fclose(file);
        return fail(failure, "ImageFormat_PNG::load - corrupted PNG file (%s): %s", fileName,
                    errorState.description);
    }
    if (info == nullptr || endInfo == nullptr)
        png_error(png, "out of memory");

    png_init_io(png, file);
    png_read_info(png, info);

    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int components = png_get_channels(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);

    // The header's verdicts: release, then report.
    bool accepted = true;
    if (width == 0 || height == 0)
        accepted = fail(failure, "ImageFormat_PNG::load - corrupted PNG file (%s)", fileName);
    else if (bitDepth != 8)
        accepted = fail(failure, "ImageFormat_PNG::load - unsupported bit depth (%d bit in %s)", bitDepth,
                        fileName);
    else if (colorType == PNG_COLOR_TYPE_PALETTE)
        accepted = fail(failure, "ImageFormat_PNG::load - palette not supported (%s)", fileName);
    // 32-bit sides and at most 4 channels: the product fits 64 bits.
    const uint64_t rowBytes = uint64_t(components) * width;
    const uint64_t totalBytes = rowBytes * height;
    if (accepted && totalBytes > ImageFormat_PNG::kMaxDecodedBytes)
        accepted = fail(failure, "ImageFormat_PNG::load - image too large to decode (%u x %u pixels in %s)",
                        width, height, fileName);
    if (!accepted) {
        png_destroy_read_struct(&png, &info, &endInfo);
        std::fclose(file);
        return false;
    }

    pixels = static_cast<unsigned char*>(std::malloc(size_t(totalBytes)));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr)
        png_error(png, "out of memory");
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels + y * rowBytes;

    png_read_image(png, rows);

    png_destroy_read_struct(&png, &info, &endInfo);
    std::fclose(file);
    std::free(rows);

    out->width = width;
    out->height = height;
    out->components = components;
    out->pixels = pixels;
    return true;
}

template <int N> Image* copyInto(const Decoded& decoded) {
    auto* image = new Image_generic<unsigned char, N>(decoded.width, decoded.height);
    std::memcpy(image->getData(), decoded.pixels, size_t(N) * decoded.width * decoded.height);
    return image;
}

} // namespace

ImageFormat_PNG::ImageFormat_PNG() {
    ImageFormatManager::getInstance()->registerPlugin(this);
}

void ImageFormat_PNG::save(const char*, Image*) {
    std::fprintf(stderr, "ImageFormat_PNG::save - NYI");
    std::exit(-1);
}

Image* ImageFormat_PNG::load(const char* fileName) {
    return loadOrEnd(this, fileName);
}

Image* ImageFormat_PNG::tryLoad(const char* fileName, std::string* message) {
    LoadFailure failure{};
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        fail(&failure, "ImageFormat_PNG::load - cannot open %s", fileName);
        *message = failure.message;
        return nullptr;
    }

    Decoded decoded;
    if (!decodePng(file, fileName, &decoded, &failure)) {
        *message = failure.message;
        return nullptr;
    }

    Image* image = nullptr;
    if (decoded.components == 3)
        image = copyInto<3>(decoded);
    else if (decoded.components == 4)
        image = copyInto<4>(decoded);
    else {
        fail(&failure, "ImageFormat_PNG::load - unsupported number of components (%d components in %s)",
             decoded.components, fileName);
        *message = failure.message;
    }
    std::free(decoded.pixels);
    return image;
}
