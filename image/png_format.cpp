// Reads 8-bit RGB and RGBA PNG files with libpng. All contact with libpng is in this file.
#include "png_format.h"

#include "image.h"
#include "image_failure.h"

#include <png.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ImageFormat_PNG g_PNGPlugin;

[[noreturn]] void failWith(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void failWith(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportImageFailureV(format, args);
    va_end(args);
    std::exit(-1);
}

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

struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;
    unsigned char* pixels = nullptr; // malloc'd, components * width * height bytes
};

// Decodes the whole file or ends the process. longjmp skips destructors, so between setjmp
// and the end of this function only plain C data lives: raw pointers released by hand on
// both paths, marked volatile so their values survive the jump.
void decodePng(std::FILE* file, const char* fileName, Decoded* out) {
    ErrorState errorState{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorState, onPngError, nullptr);
    if (png == nullptr)
        failWith("ImageFormat_PNG::load - corrupted PNG file (%s)", fileName);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);

    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, &endInfo);
        std::fclose(file);
        failWith("ImageFormat_PNG::load - corrupted PNG file (%s): %s", fileName, errorState.description);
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

    if (width == 0 || height == 0)
        failWith("ImageFormat_PNG::load - corrupted PNG file (%s)", fileName);
    if (bitDepth != 8)
        failWith("ImageFormat_PNG::load - unsupported bit depth (%d bit in %s)", bitDepth, fileName);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        failWith("ImageFormat_PNG::load - palette not supported (%s)", fileName);

    // 32-bit sides and at most 4 channels: the product fits 64 bits.
    const uint64_t rowBytes = uint64_t(components) * width;
    const uint64_t totalBytes = rowBytes * height;
    if (totalBytes > ImageFormat_PNG::kMaxDecodedBytes)
        failWith("ImageFormat_PNG::load - image too large to decode (%u x %u pixels in %s)", width, height,
                 fileName);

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
    failWith("ImageFormat_PNG::save - NYI");
}

Image* ImageFormat_PNG::load(const char* fileName) {
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr)
        failWith("ImageFormat_PNG::load - cannot open %s", fileName);

    Decoded decoded;
    decodePng(file, fileName, &decoded);

    Image* image = nullptr;
    if (decoded.components == 3)
        image = copyInto<3>(decoded);
    else if (decoded.components == 4)
        image = copyInto<4>(decoded);
    else {
        std::free(decoded.pixels);
        failWith("ImageFormat_PNG::load - unsupported number of components (%d components in %s)",
                 decoded.components, fileName);
    }
    std::free(decoded.pixels);
    return image;
}
