// Reads JPEG files with libjpeg(-turbo) into 8-bit RGB: the decoder of jpeg_decode.h and the
// plug-in over it. All contact with libjpeg is in this file.
#include "jpeg_format.h"

#include "exif_orientation.h"
#include "image.h"
#include "jpeg_decode.h"
#include "load_failure.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

ImageFormat_JPEG g_JPEGPlugin("jpg");
ImageFormat_JPEG g_JPEGLongPlugin("jpeg");

enum class Ending { None, Corrupt, Cancelled, TooLarge, OutOfMemory };

// libjpeg's error manager with a recovery point. Its default error_exit ends the process and
// its default warnings let a damaged file decode into a partly grey picture; here errors and
// the warnings that mean damage return to the recovery point with libjpeg's description.
struct ErrorState {
    jpeg_error_mgr manager; // first: libjpeg's err points here
    std::jmp_buf recovery;
    char description[JMSG_LENGTH_MAX];
    Ending ending;
    const std::atomic<bool>* cancel;
    boolean (*fillInput)(j_decompress_ptr); // the stdio source's own
    bool pictureRead;                       // every row is out: what is read now only seeks the end
    uint64_t readAfterPicture;              // bytes read since then
};

[[noreturn]] void endDecode(j_common_ptr cinfo, Ending ending) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    state->ending = ending;
    std::longjmp(state->recovery, 1);
}

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->description);
    // Without a backing store, libjpeg refuses a whole-image buffer (progressive files) larger
    // than the memory it may use: the picture is too large, not damaged.
    const int code = cinfo->err->msg_code;
    endDecode(cinfo, code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? Ending::TooLarge
                                                                                 : Ending::Corrupt);
}

// The warnings that other decoders pass over too, because the picture still decodes whole and
// right: a newer JFIF revision, stray bytes between two segments, a damaged ICC profile (which
// is not used). Every other warning (data ending early, a bad Huffman code, a broken
// progression) means the pixels would be partly invented.
bool isHarmless(int code) {
    return code == JWRN_JFIF_MAJOR || code == JWRN_EXTRANEOUS_DATA || code == JWRN_BOGUS_ICC;
}

void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && !isHarmless(cinfo->err->msg_code))
        onJpegError(cinfo);
}

// Called once per row of blocks while the file is read and once per row handed out.
void onJpegProgress(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    if (state->cancel != nullptr && state->cancel->load(std::memory_order_relaxed))
        endDecode(cinfo, Ending::Cancelled);
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > ImageFormat_JPEG::kMaxScans) {
        std::snprintf(state->description, sizeof state->description, "more than %d scans",
                      ImageFormat_JPEG::kMaxScans);
        endDecode(cinfo, Ending::Corrupt);
    }
}

// After the last row libjpeg reads on to the file's end marker, skipping whatever lies before it
// without a progress call: a file whose data goes on and on (gigabytes of zeros after a cut scan)
// held the read for minutes. Each refill stops for a cancel, and a search for the end marker that
// passes this much is a damaged file.
constexpr uint64_t kMaxReadAfterPicture = uint64_t(16) << 20;

boolean fillInput(j_decompress_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    if (state->cancel != nullptr && state->cancel->load(std::memory_order_relaxed))
        endDecode(reinterpret_cast<j_common_ptr>(cinfo), Ending::Cancelled);
    const boolean filled = state->fillInput(cinfo);
    if (state->pictureRead) {
        state->readAfterPicture += cinfo->src->bytes_in_buffer;
        if (state->readAfterPicture > kMaxReadAfterPicture) {
            std::snprintf(state->description, sizeof state->description,
                          "no end marker within %llu MiB after the picture's data",
                          static_cast<unsigned long long>(kMaxReadAfterPicture >> 20));
            endDecode(reinterpret_cast<j_common_ptr>(cinfo), Ending::Corrupt);
        }
    }
    return filled;
}

int orientationOf(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1) {
            const int orientation = ExifOrientation(marker->data, marker->data_length);
            if (orientation != 1)
                return orientation;
        }
    return 1;
}

// The smallest scale n/8 at which the shorter side keeps minSide pixels.
unsigned scaleFor(j_decompress_ptr cinfo, uint32_t minSide) {
    const uint64_t shorter = std::min(cinfo->image_width, cinfo->image_height);
    for (unsigned eighths = 1; eighths < 8; ++eighths)
        if ((shorter * eighths + 7) / 8 >= minSide)
            return eighths;
    return 8;
}

// CMYK samples to RGB. Adobe's files (and so nearly all CMYK JPEG files) store the samples
// inverted, 255 for no ink; other files store the ink.
void cmykToRgb(const JSAMPLE* cmyk, uint8_t* rgb, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned flip = inverted ? 0 : 255;
        const unsigned k = cmyk[3] ^ flip;
        for (int c = 0; c < 3; ++c)
            rgb[c] = uint8_t(((cmyk[c] ^ flip) * k + 127) / 255);
    }
}

void mirrorRow(uint8_t* row, uint32_t width) {
    for (uint32_t left = 0, right = width - 1; left < right; ++left, --right)
        std::swap_ranges(row + 3 * left, row + 3 * left + 3, row + 3 * right);
}

// Rows of a turning orientation are decoded this many at a time and then put in their columns.
constexpr uint32_t kBandRows = 16;

// Everything the decode allocates or changes, kept outside the frame of the function that holds
// the recovery point, so that its values survive the jump.
struct Decoding {
    jpeg_decompress_struct cinfo;
    ErrorState error;
    jpeg_progress_mgr progress;
    JSAMPLE* cmykRow; // malloc'd: one row as the file's four channels
    uint8_t* band;    // malloc'd: rows waiting to be turned into columns
    uint32_t shownWidth, shownHeight;
};

// setjmp lives in this function alone. longjmp skips destructors, so between setjmp and the
// end of this function only plain C data lives, all of it in *d.
DecodeStatus decode(Decoding* d, std::FILE* file, const JpegDecodeOptions& options, DecodeTarget* target,
                    JpegDecodeFacts* facts) {
    j_decompress_ptr cinfo = &d->cinfo;
    if (setjmp(d->error.recovery)) {
        std::free(d->cmykRow);
        std::free(d->band);
        jpeg_destroy_decompress(cinfo);
        return d->error.ending == Ending::Cancelled ? DecodeStatus::Cancelled : DecodeStatus::Refused;
    }
    jpeg_create_decompress(cinfo);
    cinfo->progress = &d->progress;
    // Whole-image buffers (progressive files) beyond this are refused instead of allocated.
    cinfo->mem->max_memory_to_use = long(kMaxJpegDecodedBytes);
    jpeg_stdio_src(cinfo, file);
    d->error.fillInput = cinfo->src->fill_input_buffer;
    cinfo->src->fill_input_buffer = fillInput;
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const unsigned eighths = options.minSide == 0 ? 8 : scaleFor(cinfo, options.minSide);
    cinfo->scale_num = eighths;
    cinfo->scale_denom = 8;
    jpeg_calc_output_dimensions(cinfo);
    const int orientation = orientationOf(cinfo);
    *facts = JpegDecodeFacts{cinfo->image_width, cinfo->image_height, eighths, orientation, cmyk};

    const uint32_t width = cinfo->output_width, height = cinfo->output_height;
    if (uint64_t(width) * height * 3 > kMaxJpegDecodedBytes)
        endDecode(reinterpret_cast<j_common_ptr>(cinfo), Ending::TooLarge);
    const bool turns = SwapsSides(orientation);
    d->shownWidth = turns ? height : width;
    d->shownHeight = turns ? width : height;
    const size_t rowBytes = size_t(width) * 3;
    if (cmyk)
        d->cmykRow = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 4));
    if (turns)
        d->band = static_cast<uint8_t*>(std::malloc(rowBytes * kBandRows));
    if ((cmyk && d->cmykRow == nullptr) || (turns && d->band == nullptr) ||
        !target->reserve(d->shownWidth, d->shownHeight))
        endDecode(reinterpret_cast<j_common_ptr>(cinfo), Ending::OutOfMemory);

    jpeg_start_decompress(cinfo);
    uint8_t* whole = nullptr;
    while (cinfo->output_scanline < height) {
        const uint32_t first = cinfo->output_scanline;
        const uint32_t count = turns ? std::min(kBandRows, height - first) : 1;
        uint8_t* rows = d->band;
        if (!turns) {
            uint8_t* base = target->rowsUpTo(first + 1);
            if (base == nullptr)
                endDecode(reinterpret_cast<j_common_ptr>(cinfo), Ending::OutOfMemory);
            rows = base + first * rowBytes;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* row = rows + i * rowBytes;
            JSAMPROW into = cmyk ? d->cmykRow : row;
            jpeg_read_scanlines(cinfo, &into, 1);
            if (cmyk)
                cmykToRgb(d->cmykRow, row, width, cinfo->saw_Adobe_marker);
            if (orientation == 2 || orientation == 3)
                mirrorRow(row, width);
        }
        if (turns) {
            // The whole picture is wanted from the first band on: each band fills columns.
            if (whole == nullptr && (whole = target->rowsUpTo(d->shownHeight)) == nullptr)
                endDecode(reinterpret_cast<j_common_ptr>(cinfo), Ending::OutOfMemory);
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t i = 0; i < count; ++i) {
                    const ShownPosition at = ShownAt(orientation, x, first + i, width, height);
                    std::memcpy(whole + (size_t(at.y) * d->shownWidth + at.x) * 3,
                                d->band + i * rowBytes + x * 3, 3);
                }
        }
    }
    d->error.pictureRead = true;
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    std::free(d->cmykRow);
    std::free(d->band);

    if (orientation == 3 || orientation == 4) {
        uint8_t* base = target->rowsUpTo(height);
        for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(base + top * rowBytes, base + (top + 1) * rowBytes, base + bottom * rowBytes);
    }
    return DecodeStatus::Decoded;
}

// The plug-in's target: one image of the final size, its pages untouched until rows arrive.
class ImageTarget final : public DecodeTarget {
  public:
    bool reserve(uint32_t width, uint32_t height) override {
        try {
            image = new ImageRGB(width, height);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    uint8_t* rowsUpTo(uint32_t) override { return image->getData(); }

    ImageRGB* image = nullptr;
};

} // namespace

DecodeStatus DecodeJpeg(std::FILE* file, const char* fileName, const JpegDecodeOptions& options,
                        DecodeTarget* target, std::string* message, JpegDecodeFacts* facts) {
    // Zeroed, so that the error path may destroy the decompressor even when creating it failed.
    auto* d = static_cast<Decoding*>(std::calloc(1, sizeof(Decoding)));
    if (d == nullptr) {
        *message = std::string("ImageFormat_JPEG::load - out of memory (") + fileName + ")";
        return DecodeStatus::Refused;
    }
    d->cinfo.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = onJpegError;
    d->error.manager.emit_message = onJpegMessage;
    d->error.cancel = options.cancel;
    d->progress.progress_monitor = onJpegProgress;

    JpegDecodeFacts found;
    const DecodeStatus status = decode(d, file, options, target, facts ? facts : &found);
    if (status == DecodeStatus::Refused) {
        LoadFailure failure{};
        const JpegDecodeFacts& seen = facts ? *facts : found;
        switch (d->error.ending) {
        case Ending::TooLarge:
            fail(&failure, "ImageFormat_JPEG::load - image too large to decode (%u x %u pixels in %s)",
                 seen.fileWidth, seen.fileHeight, fileName);
            break;
        case Ending::OutOfMemory:
            fail(&failure, "ImageFormat_JPEG::load - out of memory (%u x %u pixels in %s)", seen.fileWidth,
                 seen.fileHeight, fileName);
            break;
        default:
            fail(&failure, "ImageFormat_JPEG::load - corrupted JPEG file (%s): %s", fileName,
                 d->error.description);
            break;
        }
        *message = failure.message;
    }
    std::free(d);
    return status;
}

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
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        LoadFailure failure{};
        fail(&failure, "ImageFormat_JPEG::load - cannot open %s", fileName);
        *message = failure.message;
        return nullptr;
    }
    ImageTarget target;
    const DecodeStatus status = DecodeJpeg(file, fileName, JpegDecodeOptions{}, &target, message);
    std::fclose(file);
    if (status == DecodeStatus::Decoded)
        return target.image;
    delete target.image;
    return nullptr;
}
