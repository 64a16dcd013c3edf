// Writes the JPEG fuzz target's seed corpus with libjpeg: baseline and progressive, colour, grey,
// CMYK and YCCK, every common chroma subsampling, sizes that are no multiple of the block size,
// EXIF orientations that turn and mirror the picture, and a few cut short.
//
//   jpeg_fuzz_seeds DIR
#include <cstdio>
#include <jpeglib.h>

#include <string>
#include <vector>

namespace {

// JCS_UNKNOWN and 0 act as "leave it alone" values for the last two fields, so a row of the seed
// table may stop after quality.
struct Seed {
    const char* name;
    int width, height, components; // 4: CMYK samples
    bool progressive;
    int horizontalSampling, verticalSampling; // of the first component
    int quality;
    J_COLOR_SPACE stored = JCS_UNKNOWN; // the file's colour space, when not libjpeg's default
    int orientation = 0;                // an Exif segment with this orientation, when not 0
};

// An APP1 segment holding an Exif structure (little-endian TIFF) whose IFD0 has one entry, the
// orientation.
std::vector<uint8_t> ExifSegment(int orientation) {
    // The length counts its own two bytes but not the FF E1 marker: 34 here, for 36 bytes in all.
    // It is big-endian, unlike the TIFF fields after it, so a change to the layout has to change
    // this sum too.
    return {0xFF,
            0xE1,
            0,
            2 + 6 + 8 + 2 + 12 + 4,
            'E',
            'x',
            'i',
            'f',
            0,
            0,
            'I',
            'I',
            42,
            0,
            8,
            0,
            0,
            0,
            1,
            0,
            0x12,
            0x01,
            3,
            0,
            1,
            0,
            0,
            0,
            uint8_t(orientation),
            0,
            0,
            0,
            0,
            0,
            0,
            0};
}

// No call's result is checked because libjpeg's standard error manager ends the process on a fatal
// error.
std::vector<uint8_t> Encode(const Seed& seed) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(seed.width);
    cinfo.image_height = JDIMENSION(seed.height);
    cinfo.input_components = seed.components;
    cinfo.in_color_space = seed.components == 4 ? JCS_CMYK : seed.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Needs the input colour space set above, and resets quality, sampling and scan settings, so
    // every adjustment comes after it.
    jpeg_set_defaults(&cinfo);
    if (seed.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&cinfo, seed.stored);
    jpeg_set_quality(&cinfo, seed.quality, TRUE);
    // jpeg_set_colorspace also resets the sampling factors, so these are set after it. In a
    // three-component file 2 by 2 here against 1 by 1 for chroma gives 4:2:0.
    cinfo.comp_info[0].h_samp_factor = seed.horizontalSampling;
    cinfo.comp_info[0].v_samp_factor = seed.verticalSampling;
    if (seed.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(seed.width) * seed.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast wraps modulo 256: sample 7 of row 2 is 259 + 22 = 281, stored as 25.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 37 + cinfo.next_scanline * 11);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Flushes the last data and sets buffer and size to their final values, so neither may be read
    // earlier.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    // jpeg_mem_dest allocated this with malloc, and destroying the compressor does not release it.
    free(buffer);
    if (seed.orientation != 0) {
        const std::vector<uint8_t> exif = ExifSegment(seed.orientation);
        // Offset 2 is just past the SOI marker, which must stay first in the file.
        bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
    }
    return bytes;
}

// The file is closed even after a short write, and a failed close counts as failure because
// buffered data may be lost there.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return file && std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jpeg_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // With 2 by 2 sampling an MCU covers 16 by 16 pixels, so the 33 by 17 seed takes 3 by 2 of
    // them, the last column and row mostly padding.
    const Seed seeds[] = {
        {"baseline-420", 32, 24, 3, false, 2, 2, 85},
        {"baseline-444", 16, 16, 3, false, 1, 1, 95},
        {"baseline-422", 24, 8, 3, false, 2, 1, 75},
        {"progressive", 33, 17, 3, true, 2, 2, 80},
        {"grey", 9, 13, 1, false, 1, 1, 90},
        {"grey-progressive", 20, 7, 1, true, 1, 1, 60},
        {"one-row", 41, 1, 3, false, 2, 2, 90},
        {"cmyk", 12, 10, 4, false, 1, 1, 90, JCS_CMYK},
        {"ycck", 18, 11, 4, false, 2, 2, 85, JCS_YCCK},
        {"turned", 21, 13, 3, false, 2, 2, 85, JCS_UNKNOWN, 6},
        {"mirrored-progressive", 14, 19, 3, true, 2, 1, 80, JCS_UNKNOWN, 4},
        {"transposed-grey", 11, 5, 1, false, 1, 1, 90, JCS_UNKNOWN, 5},
    };
    for (const Seed& seed : seeds) {
        const std::vector<uint8_t> bytes = Encode(seed);
        // Each seed is written whole and again as its first two thirds, 600 bytes of 900 for
        // instance. The directory must already exist, and the first failure stops the run with
        // earlier files left in place.
        if (!Write(dir + "/" + seed.name + ".jpg", bytes) ||
            !Write(dir + "/" + seed.name + "-cut.jpg",
                   std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)))) {
            std::fprintf(stderr, "jpeg_fuzz_seeds: cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
