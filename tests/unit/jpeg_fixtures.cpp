// JPEG test files and ImageMagick's decode of them.
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

// Single quotes keep a path with spaces or shell characters as one word of the command; the text
// must hold no single quote, which would end the quoting early.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

// The arguments reach the shell unchanged, so callers quote their own paths. A failing assertion
// returns from this function only: the caller carries on after it, with the test already marked as
// failed.
void Convert(const std::string& arguments) {
    const std::string command = "convert " + arguments + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<uint8_t> TestPicture(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
            // Red ramps from 0 at the left edge to 255 at the right: at width 17, x = 8 gives 8 *
            // 255 / 16 = 127. A picture one pixel wide divides by 1 instead of 0.
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            // The sine keeps green between 8 and 248, so the conversion to a byte cannot overflow.
            p[1] = uint8_t(128 + 120 * std::sin(double(x + 2 * y) * 0.3));
            // Blue jumps between 20 and 230 in cells 5 wide and 3 high, which puts hard edges
            // inside the 8 x 8 blocks as well as on their borders.
            p[2] = ((x / 5 + y / 3) % 2) ? 230 : 20;
        }
    return pixels;
}

std::string MakeJpeg(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height,
                     const std::string& options) {
    const std::string source =
        WritePng8File(dir, name + ".source.png", width, height, 3, TestPicture(width, height));
    const std::string path = dir.file(name);
    // The options stand between input and output, so they apply to the picture already read and to
    // how it is written. The extension in `name` selects the output format.
    Convert(Quoted(source) + " " + options + " " + Quoted(path));
    return path;
}

std::vector<uint8_t> DecodedByImageMagick(const TempDir& dir, const std::string& path,
                                          const std::string& reading, const std::string& operations) {
    const std::string raw = dir.file("reference.rgb");
    // `reading` must come before the file to affect its decoding. The "rgb:" prefix writes bare
    // samples without a header, three per pixel even for grey files, so 64 x 48 gives 9216 bytes.
    // Each call with the same `dir` overwrites the same raw file.
    Convert(reading + " " + Quoted(path) + " " + operations + " -depth 8 " + Quoted("rgb:" + raw));
    return ReadFileBytes(raw);
}

namespace {

int ComponentsOf(LibjpegWrite::Colours colours) {
    return colours == LibjpegWrite::Grey ? 1 : colours == LibjpegWrite::Rgb ? 3 : 4;
}

// A progressive script of `count` scans for one grey component: the DC first, then each AC
// coefficient on its own, then successive-approximation refinements of them, one bit at a time.
std::vector<jpeg_scan_info> GreyScans(int count) {
    std::vector<jpeg_scan_info> scans;
    const int bits = 7; // first scans drop this many low bits, refinements bring them back
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    // Starting from the DC scan, this adds up to 63 scans and the refinements below up to 7 * 63 =
    // 441, so a larger `count` still yields 505. A count of 70 gives the DC, all 63 AC scans and
    // six refinements.
    for (int k = 1; k <= 63 && int(scans.size()) < count; ++k)
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, bits});
    for (int bit = bits; bit > 0; --bit)
        for (int k = 1; k <= 63 && int(scans.size()) < count; ++k)
            scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
    return scans;
}

} // namespace

std::string WriteJpegWithLibjpeg(const std::string& path, const LibjpegWrite& how,
                                 const std::vector<uint8_t>& given) {
    const int components = ComponentsOf(how.colours);
    std::vector<uint8_t> samples = given;
    if (samples.empty()) {
        const std::vector<uint8_t> rgb = TestPicture(how.width, how.height);
        samples.resize(size_t(how.width) * how.height * components);
        for (size_t i = 0, n = size_t(how.width) * how.height; i < n; ++i)
            for (int c = 0; c < components; ++c)
                samples[i * components + c] = components == 1 ? rgb[3 * i + 1]
                                              : c < 3         ? rgb[3 * i + c]
                                                              : uint8_t(i * 7);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    // ASSERT macros cannot be used in a function that returns a value, so the early return is
    // written out.
    if (file == nullptr)
        return path;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The error manager has to be in place before the compressor is created, since creation
    // already reports through it. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = how.width;
    cinfo.image_height = how.height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults derive the file's colour space from the input colour space, so that is set
    // first; everything below adjusts these defaults and would be overwritten if it came earlier.
    jpeg_set_defaults(&cinfo);
    if (how.colours == LibjpegWrite::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // Choosing a colour space also sets the Adobe flag, so the caller's choice must come after it.
    if (components == 4)
        cinfo.write_Adobe_marker = how.adobeMarker;
    cinfo.JFIF_major_version = uint8_t(how.jfifMajor);
    jpeg_set_quality(&cinfo, how.quality, TRUE);
    std::vector<jpeg_scan_info> scans;
    if (how.scans > 0) {
        scans = GreyScans(how.scans);
        // libjpeg keeps this pointer rather than a copy, so `scans` is declared outside the block
        // to live until compression finishes.
        cinfo.scan_info = scans.data();
        cinfo.num_scans = int(scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(how.width) * components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = samples.data() + cinfo.next_scanline * rowBytes;
        // This call advances `next_scanline`, which both ends the loop and selects the next row.
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing writes out what libjpeg still buffers, and libjpeg leaves the stream open, so the
    // file is closed only afterwards.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
    return path;
}

std::vector<uint8_t> WithSegmentAfterStart(const std::vector<uint8_t>& jpeg, uint8_t marker,
                                           const std::vector<uint8_t>& data) {
    // A segment's length counts its own two bytes but not the marker: 32 bytes of data give 34,
    // stored as 00 22. Two bytes can describe at most 65533 bytes of data.
    const size_t length = data.size() + 2;
    std::vector<uint8_t> bytes(jpeg.begin(), jpeg.begin() + 2);
    bytes.insert(bytes.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}

std::vector<uint8_t> ExifWithOrientation(int orientation, bool bigEndian) {
    auto u16 = [&](std::vector<uint8_t>& out, uint32_t v) {
        if (bigEndian)
            out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](std::vector<uint8_t>& out, uint32_t v) {
        if (bigEndian) {
            u16(out, v >> 16);
            u16(out, v & 0xFFFF);
        } else {
            u16(out, v & 0xFFFF);
            u16(out, v >> 16);
        }
    };
    std::vector<uint8_t> data = {'E', 'x', 'i', 'f', 0, 0};
    data.insert(data.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'}
                                      : std::initializer_list<uint8_t>{'I', 'I'});
    u16(data, 42);
    // Offsets count from the byte-order mark, not from the "Exif" prefix: 2 bytes of mark, 2 of
    // magic number and 4 of this offset make 8.
    u32(data, 8); // IFD0 right after the header
    u16(data, 1); // one entry
    u16(data, 0x0112);
    u16(data, 3); // SHORT
    u32(data, 1);
    // A SHORT sits at the start of the four-byte value field in either byte order, so orientation
    // 8 is 00 08 00 00 in big-endian. Writing it as one 32-bit number would misplace it there.
    u16(data, uint32_t(orientation));
    u16(data, 0); // the rest of the value field
    u32(data, 0); // no next IFD
    return data;
}

std::vector<uint8_t> WithDeclaredSize(const std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
    std::vector<uint8_t> bytes = jpeg;
    for (size_t at = 2; at + 9 < bytes.size() && bytes[at] == 0xFF;) {
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // After marker, length and one precision byte, the frame header stores height before
            // width, high byte first: 300 becomes 01 2C.
            bytes[at + 5] = uint8_t(height >> 8);
            bytes[at + 6] = uint8_t(height);
            bytes[at + 7] = uint8_t(width >> 8);
            bytes[at + 8] = uint8_t(width);
            return bytes;
        }
        at += 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

namespace {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon check stops a name from matching a longer one that begins with it. The kernel
    // gives kB, so "VmRSS: 2048 kB" returns 2097152.
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0 && line[std::strlen(field)] == ':')
            return std::atoll(line.c_str() + std::strlen(field) + 1) * 1024;
    ADD_FAILURE() << "no " << field << " in /proc/self/status";
    return 0;
}

} // namespace

int64_t PeakResidentGrowth(const std::function<void()>& work) {
    {
        // The inner scope closes the stream, so the reset reaches the kernel before the baseline
        // is read.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const int64_t before = StatusBytes("VmRSS");
    work();
    // The peak does not fall when `work` frees memory, so buffers it has already released still
    // count.
    return StatusBytes("VmHWM") - before;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the sanitizer while Clang answers through `__has_feature`; the nested
// test below keeps compilers without that feature from parsing it.
#define TESSARINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARINE_ADDRESS_SANITIZER 1
#endif
#endif

int64_t UnwrittenAllocationCost(uint64_t bytes) {
#ifdef TESSARINE_ADDRESS_SANITIZER
    // AddressSanitizer keeps one shadow byte for eight bytes of memory, so 64 MiB may cost 8 MiB.
    return int64_t(bytes / 8);
#else
    (void)bytes;
    return 0;
#endif
}
