// PNG writing with libpng, for tools and tests.
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Turns caller-supplied pixel rows into a PNG stream through libpng. The path overloads open the
// file and hand it to the stream overload, which checks the options, builds a table of row
// pointers and passes it to the one function that calls libpng. A libpng error jumps back into
// that function, which frees its structs and returns false, so the row table in its caller is
// still destroyed normally. Buffer sizes rest on the samples per pixel found here, where 0 marks
// an unknown colour type.
int channelsOf(int colorType) {
    switch (colorType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 3:
        return 1;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// libpng requires that an error handler never return, hence the jump. The message is copied first,
// into the caller's string, which may be null.
void onWriteError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr)
        *error = message;
    png_longjmp(png, 1);
}

bool validOptions(const PngWriteOptions& options, std::string* error) {
    if (channelsOf(options.colorType) != 0 && options.width != 0 && options.height != 0)
        return true;
    if (error)
        *error = "bad PNG write options";
    return false;
}

// setjmp lives in this function alone; only C data crosses it.
bool writeRows(std::FILE* file, const PngWriteOptions& o, png_bytep* rows, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onWriteError, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // A null info short-circuits the test before setjmp runs. Otherwise setjmp returns 0 now and
    // non-zero when onWriteError jumps, so both failures share this cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, o.width, o.height, o.bitDepth, o.colorType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (o.colorType == 3)
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(o.palette.data()),
                     int(o.palette.size() / 3));
    if (!o.transparency.empty()) {
        if (o.colorType == 3) {
            png_set_tRNS(png, info, o.transparency.data(), int(o.transparency.size()), nullptr);
        } else {
            // Grey or RGB: tRNS holds 16-bit sample values.
            png_color_16 colour{};
            // Joins two bytes, high byte first; missing bytes give 0. For RGB, the bytes 0, 255,
            // 0, 128, 0, 0 give red 255, green 128 and blue 0.
            auto sample = [&](size_t i) {
                return png_uint_16(
                    i + 1 < o.transparency.size() ? (o.transparency[i] << 8) | o.transparency[i + 1] : 0);
            };
            colour.gray = sample(0);
            colour.red = sample(0);
            colour.green = sample(2);
            colour.blue = sample(4);
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    // Before the pixels, so that a reader of the header finds them without decoding.
    // A C array: no object with a destructor lives across the jump point. Four are plenty.
    png_text texts[4] = {};
    // Entries after the fourth are left out without an error.
    const size_t textCount = o.text.size() < 4 ? o.text.size() : 4;
    for (size_t i = 0; i < textCount; ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(o.text[i].first.c_str());
        texts[i].text = const_cast<char*>(o.text[i].second.c_str());
        texts[i].text_length = o.text[i].second.size();
    }
    if (textCount > 0)
        png_set_text(png, info, texts, int(textCount));
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Leaves the stream open on success and failure alike: closing it, and noticing a late flush
// error, is up to the caller.
bool writePng(std::FILE* file, const PngWriteOptions& options, const uint8_t* data, std::string* error) {
    if (!validOptions(options, error))
        return false;
    const int channels = channelsOf(options.colorType);
    // Rounds up to whole bytes, as rows are packed without further padding: 10 one-bit grey pixels
    // take (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (size_t(options.width) * channels * options.bitDepth + 7) / 8;
    std::vector<png_bytep> rows(options.height);
    for (uint32_t y = 0; y < options.height; ++y)
        rows[y] = const_cast<png_bytep>(data + y * rowBytes);
    return writeRows(file, options, rows.data(), error);
}

bool writePng(const std::string& path, const PngWriteOptions& options, const uint8_t* data,
              std::string* error) {
    if (!validOptions(options, error)) // before the file is made
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    const bool written = writePng(file, options, data, error);
    // Buffered data may reach the disk only here, so a failed close fails the write. An earlier
    // error keeps its own message.
    const bool closed = std::fclose(file) == 0;
    if (written && !closed && error)
        *error = "cannot write " + path;
    return written && closed;
}

bool writePng8(const std::string& path, uint32_t width, uint32_t height, int channels, const uint8_t* pixels,
               std::string* error) {
    PngWriteOptions options;
    options.width = width;
    options.height = height;
    // Every channel count but 4 is written as RGB, so the pixels must then hold three samples
    // each.
    options.colorType = channels == 4 ? 6 : 2;
    return writePng(path, options, pixels, error);
}
