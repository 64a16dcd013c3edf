// Reads JPEG files with libjpeg(-turbo) into 8-bit RGB. All contact with libjpeg is in this file.
#include "jpeg_format.h"

#include "image.h"
#include "load_failure.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

ImageFormat_JPEG g_JPEGPlugin("jpg");
ImageFormat_JPEG g_JPEGLongPlugin("jpeg");

// libjpeg's error manager with a recovery point. Its default error_exit ends the process and
// its default warnings let a damaged file decode into a partly grey picture; here both return
// to decodeJpeg's setjmp with libjpeg's description.
struct ErrorState {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
    char description[JMSG_LENGTH_MAX];
};

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->description);
    std::longjmp(state->recovery, 1);
}

void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) // a warning: corrupt data that libjpeg would paper over
        onJpegError(cinfo);
}

void onJpegProgress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > ImageFormat_JPEG::kMaxScans) {
        auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
        std::snprintf(state->description, sizeof state->description, "more than %d scans",
                      ImageFormat_JPEG::kMaxScans);
        std::longjmp(state->recovery, 1);
    }
}

// Decodes the whole file into a new RGB image, or releases everything and returns null with the
// message. longjmp skips destructors, so between setjmp and the end of this function only plain
// C data lives: the image is held by a raw pointer (volatile, so that its value survives the
// jump) and deleted by hand on the error path.
ImageRGB* decodeJpeg(std::FILE* file, const char* fileName, LoadFailure* failure) {
    // Zeroed, so that the error path may destroy it even when creating it failed.
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorState errorState;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&errorState.manager);
    errorState.manager.error_exit = onJpegError;
    errorState.manager.emit_message = onJpegMessage;
    errorState.description[0] = 0;
    progress.progress_monitor = onJpegProgress;

    ImageRGB* volatile image = nullptr;
    if (setjmp(errorState.recovery)) {
        delete image;
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        fail(failure, "ImageFormat_JPEG::load - corrupted JPEG file (%s): %s", fileName,
             errorState.description);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    // Whole-image buffers (progressive files) beyond this are refused instead of allocated.
    cinfo.mem->max_memory_to_use = long(ImageFormat_JPEG::kMaxDecodedBytes);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    bool accepted = true;
    const uint64_t totalBytes = uint64_t(cinfo.image_width) * cinfo.image_height * 3;
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        accepted = fail(failure, "ImageFormat_JPEG::load - CMYK not supported (%s)", fileName);
    else if (totalBytes > ImageFormat_JPEG::kMaxDecodedBytes)
        accepted = fail(failure, "ImageFormat_JPEG::load - image too large to decode (%u x %u pixels in %s)",
                        cinfo.image_width, cinfo.image_height, fileName);
    if (!accepted) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return nullptr;
    }

    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image = new ImageRGB(cinfo.output_width, cinfo.output_height);
    unsigned char* const pixels = image->getData();
    const size_t rowBytes = size_t(cinfo.output_width) * 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return image;
}

} // namespace

ImageFormat_JPEG::ImageFormat_JPEG(const char* extension) : m_extension(extension) {
    ImageFormatManager::getInstance()->registerPlugin(this);
}

void ImageFormat_JPEG::save(const char*, Image*) {
    std::fprintf(stderr, "ImageFormat_JPEG::save - NYI");
    std::exit(-1);
}

Image* ImageFormat_JPEG::load(const char* fileName) {
    return loadOrEnd(this, fileName);
}

Image* ImageFormat_JPEG::tryLoad(const char* fileName, std::string* message) {
    LoadFailure failure{};
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        fail(&failure, "ImageFormat_JPEG::load - cannot open %s", fileName);
        *message = failure.message;
        return nullptr;
    }
    ImageRGB* image = decodeJpeg(file, fileName, &failure);
    if (image == nullptr)
        *message = failure.message;
    return image;
}
