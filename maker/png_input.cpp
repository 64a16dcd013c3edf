// PNG reading with libpng for the tile-set tool.
#include "png_input.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handed to libpng as its error pointer, so the callbacks and ReadPngFile share one record of why
// a read ended. The two flags are looked at before the message.
struct ReadState {
    char message[256];
    bool tooLarge;
    bool cancelled;
    const std::atomic<bool>* cancel;
};

// libpng requires that an error handler does not return, so this jumps back to the setjmp in
// decode. The text is copied first, cut to fit the buffer.
void onReadError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings do not end a read. Without this handler libpng would print them to stderr.
void onReadWarning(png_structp, png_const_charp) {}

// After every row (of every pass): the caller's cancel flag ends the read.
void onRowRead(png_structp png, png_uint_32, int) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    if (state->cancel != nullptr && state->cancel->load(std::memory_order_relaxed)) {
        // Set before png_error, which does not come back; ReadPngFile tells a cancelled read from
        // a damaged file by this flag.
        state->cancelled = true;
        png_error(png, "cancelled");
    }
}

// 8192 x 8192: more than any tile set or sample needs, and a bound on what a header can make us allocate.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

// setjmp lives in this function alone: between it and the return only C data lives (the
// pixel buffer is sized before the jump point can be reached again and freed by its owner).
bool decode(std::FILE* file, PngConversion conversion, PngHeader* header, std::vector<uint8_t>* rgb,
            std::vector<png_bytep>* rows, bool* opaque, ReadState* state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, onReadError, onReadWarning);
    if (png == nullptr) {
        std::snprintf(state->message, sizeof state->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Every png_error below lands here a second time with a nonzero value, so this one branch
    // cleans up for all of them. It also serves a failed info allocation, as libpng accepts a null
    // info here.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The header is filled in before any check can fail, so that the message for a too large
    // picture can name its size.
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    header->hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_textp texts = nullptr;
    const int textCount = png_get_text(png, info, &texts, nullptr);
    // Each match replaces the last, so with several Source entries the final one stays.
    for (int i = 0; i < textCount; ++i)
        if (std::strcmp(texts[i].key, "Source") == 0 && texts[i].text != nullptr)
            header->source.assign(texts[i].text, texts[i].text_length);

    const bool plainRgb8 = header->bitDepth == 8 && header->colorType == PNG_COLOR_TYPE_RGB;
    // Counts as success with no pixels: the header tells the caller which layout was found.
    if (conversion == PngConversion::None && !plainRgb8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    // Checked before any pixel memory is taken. 8192 x 8192 just passes, 8193 x 8192 does not.
    // Without the 64-bit product, 65536 x 65536 would wrap to 0 and pass.
    if (uint64_t(header->width) * header->height > kMaxPixels) {
        state->tooLarge = true;
        png_error(png, "picture too large");
    }
    // Alpha is read and then dropped here, not by libpng, so that whether any texel was
    // transparent is known.
    const bool withAlpha = conversion == PngConversion::ToRgb8 &&
                           ((header->colorType & PNG_COLOR_MASK_ALPHA) != 0 || header->hasTransparency);
    // Whatever the layout, these end in 8-bit RGB, or RGBA when withAlpha: a 4-bit palette with a
    // tRNS chunk comes out as RGBA. 16-bit samples keep their high byte.
    if (conversion == PngConversion::ToRgb8) {
        png_set_strip_16(png);
        png_set_palette_to_rgb(png);
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
        if (header->hasTransparency)
            png_set_tRNS_to_alpha(png);
    }
    // Must be asked for before png_read_update_info. It returns the number of passes, 7 for an
    // interlaced file and 1 otherwise.
    const bool interlaced = png_set_interlace_handling(png) > 1;
    png_set_read_status_fn(png, onRowRead);
    // From here on the info describes the converted rows, which is what the next check needs.
    png_read_update_info(png, info);
    const png_byte channels = withAlpha ? 4 : 3;
    // The buffers below are sized from channels at one byte each; wider rows from libpng would run
    // past their end.
    if (png_get_channels(png, info) != channels || png_get_bit_depth(png, info) != 8)
        png_error(png, "cannot convert to 8-bit RGB");

    // Reserved whole (untouched), then grown a row at a time within that room: no reallocation.
    // With alpha an interlaced picture's passes need it whole at 4 bytes a texel, taken in place.
    const size_t rowBytes = size_t(header->width) * 3;
    const size_t readRowBytes = size_t(header->width) * channels;
    // For a 1000 x 500 picture with alpha: 2,000,000 bytes when interlaced, 1,500,000 when not.
    const size_t wholeBytes = (interlaced ? readRowBytes : rowBytes) * header->height;
    std::vector<uint8_t> alphaRow;
    bool held = true;
    try {
        if (interlaced) {
            rgb->assign(wholeBytes, 0);
            rows->resize(header->height);
        } else {
            rgb->reserve(wholeBytes);
            if (withAlpha)
                alphaRow.resize(readRowBytes);
        }
    } catch (const std::bad_alloc&) {
        // Only noted here, because png_error leaves by longjmp and must not jump out of a catch
        // block.
        held = false;
    }
    if (!held)
        png_error(png, "out of memory");
    // RGBA texels at `from` to RGB at `to` (to <= from: in place works), noting any alpha below full.
    auto dropAlpha = [opaque](const uint8_t* from, uint8_t* to, size_t texels) {
        // Must run forwards, byte by byte: texel 5 is read from bytes 20 to 23 and written to 15
        // to 17, so a write never reaches a byte still to be read.
        for (size_t i = 0; i < texels; ++i, from += 4, to += 3) {
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
            *opaque = *opaque && from[3] == 255;
        }
    };
    if (interlaced) {
        // These pointers hold only while the buffer stays put, so it is not resized until
        // png_read_image is done.
        for (uint32_t y = 0; y < header->height; ++y)
            (*rows)[y] = rgb->data() + y * readRowBytes;
        png_read_image(png, rows->data());
        if (withAlpha) {
            dropAlpha(rgb->data(), rgb->data(), size_t(header->width) * header->height);
            // Cuts off the last quarter, left over once 4 bytes a texel have become 3.
            rgb->resize(rowBytes * header->height);
        }
    } else {
        for (uint32_t y = 0; y < header->height; ++y) {
            // Within the reserved room, so the rows already read stay where they are. The new row
            // is there before libpng writes to it.
            rgb->resize(rowBytes * (y + 1));
            if (withAlpha) {
                png_read_row(png, alphaRow.data(), nullptr);
                dropAlpha(alphaRow.data(), rgb->data() + y * rowBytes, header->width);
            } else {
                png_read_row(png, rgb->data() + y * rowBytes, nullptr);
            }
        }
    }
    // Reads on to the end of the file, so that damage after the pixels also fails the read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

// With a null cancel flag the status can only be Read or Failed, so a bool loses nothing.
bool ReadPng(const std::string& path, PngConversion conversion, PngPicture* out, std::string* error) {
    return ReadPng(path, conversion, nullptr, out, error) == ReadStatus::Read;
}

std::FILE* OpenPictureFile(const std::string& path, std::string* error) {
    // O_NONBLOCK lets a FIFO open at once, to be refused below; O_NOCTTY keeps a terminal from
    // becoming the controlling one; O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        // Saved now, as the stat call below may overwrite errno.
        const int reason = errno;
        // A socket does not open at all (ENXIO): say what it is, as for a FIFO.
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
            *error = path + ": is not a regular file (a FIFO, a device or a socket), not a picture file";
        else
            *error = path + ": cannot open (" + std::strerror(reason) + ")";
        return nullptr;
    }
    // Asks about the open descriptor and not the path, so the file checked is the file read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // If fstat itself failed, status is still all zeros and this is false.
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        *error =
            path + (folder ? ": is a folder, not a picture file"
                           : ": is not a regular file (a FIFO, a device or a socket), not a picture file");
        return nullptr;
    }
    // Non-blocking mode was only for the open; the flag is taken off again before the stream is
    // made.
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file =
        flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ? nullptr : ::fdopen(fd, "rb");
    if (file == nullptr) {
        *error = path + ": cannot open (" + std::strerror(errno) + ")";
        ::close(fd);
    }
    // Once fdopen has succeeded the stream owns the descriptor, and the caller's fclose closes
    // both.
    return file;
}

ReadStatus ReadPng(const std::string& path, PngConversion conversion, const std::atomic<bool>* cancel,
                   PngPicture* out, std::string* error) {
    *out = PngPicture{};
    std::FILE* file = OpenPictureFile(path, error);
    if (file == nullptr)
        return ReadStatus::Failed;
    const ReadStatus status = ReadPngFile(file, path, conversion, cancel, out, error);
    std::fclose(file);
    return status;
}

ReadStatus ReadPngFile(std::FILE* file, const std::string& path, PngConversion conversion,
                       const std::atomic<bool>* cancel, PngPicture* out, std::string* error) {
    *out = PngPicture{};
    std::rewind(file);
    unsigned char signature[8] = {};
    const size_t got = std::fread(signature, 1, sizeof signature, file);
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        *error = path + ": not a PNG file";
        return ReadStatus::Failed;
    }
    // libpng was not told that the signature has been read, so it expects to find it again.
    std::rewind(file);

    ReadState state{};
    state.cancel = cancel;
    // Owned here and not in decode, so it is freed in the normal way even after an error jump.
    std::vector<png_bytep> rows;
    const bool decoded = decode(file, conversion, &out->header, &out->rgb, &rows, &out->opaque, &state);
    if (!decoded) {
        // Rows decoded before the error are dropped, but the header is kept and supplies the size
        // in the message below.
        out->rgb = {};
        if (state.cancelled)
            return ReadStatus::Cancelled;
        *error = state.tooLarge ? path + ": too large (" + std::to_string(out->header.width) + " x " +
                                      std::to_string(out->header.height) + " texels; at most " +
                                      std::to_string(kMaxPixels) + " texels are read)"
                                : path + ": damaged PNG file (" + state.message + ")";
        return ReadStatus::Failed;
    }
    // A header-only result keeps width and height at 0 here, while out->header has the file's real
    // size.
    if (!out->rgb.empty()) {
        out->width = out->header.width;
        out->height = out->header.height;
    }
    return ReadStatus::Read;
}

// A 4-bit palette file with a tRNS chunk gives "4-bit palette with a transparency chunk".
std::string DescribePngLayout(const PngHeader& header) {
    const char* kind = "unknown colour type";
    switch (header.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        kind = "grey";
        break;
    case PNG_COLOR_TYPE_RGB:
        kind = "RGB";
        break;
    case PNG_COLOR_TYPE_PALETTE:
        kind = "palette";
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        kind = "grey with alpha";
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        kind = "RGBA";
        break;
    default:
        break;
    }
    std::string text = std::to_string(header.bitDepth) + "-bit " + kind;
    if (header.hasTransparency)
        text += " with a transparency chunk";
    return text;
}
