// The JPEG decoder under the plug-in: decoding at a reduced size, stopping on the caller's flag,
// memory that follows the data, the warnings real photographs carry, EXIF orientation and CMYK.
#include "exif_orientation.h"
#include "image.h"
#include "jpeg_decode.h"
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A target as simple as it gets: the whole picture at reserve.
class BufferTarget final : public DecodeTarget {
  public:
    bool reserve(uint32_t w, uint32_t h) override {
        width = w;
        height = h;
        pixels.assign(size_t(w) * h * 3, 0);
        return true;
    }
    uint8_t* rowsUpTo(uint32_t) override { return pixels.data(); }

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

struct Decoded {
    DecodeStatus status = DecodeStatus::Refused;
    std::string message;
    JpegDecodeFacts facts;
    BufferTarget target;
};

Decoded Decode(const std::string& path, const JpegDecodeOptions& options = {}) {
    Decoded out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr)
        return out;
    out.status = DecodeJpeg(file, path.c_str(), options, &out.target, &out.message, &out.facts);
    std::fclose(file);
    return out;
}

} // namespace

void PrintTo(DecodeStatus status, std::ostream* out) {
    *out << (status == DecodeStatus::Decoded     ? "Decoded"
             : status == DecodeStatus::Cancelled ? "Cancelled"
                                                 : "Refused");
}

namespace {

class JpegDecode : public ::testing::Test {
  protected:
    TempDir dir;
};

// The smallest n/8 whose shorter side keeps minSide pixels, on a 200 x 120 file.
TEST_F(JpegDecode, MinSideChoosesTheSmallestScaleThatKeepsIt) {
    const std::string path = MakeJpeg(dir, "wide.jpg", 200, 120, "-quality 90");
    struct Case {
        uint32_t minSide, eighths, width, height;
    };
    const Case cases[] = {
        {0, 8, 200, 120}, {1, 1, 25, 15},   {15, 1, 25, 15},    {16, 2, 50, 30},    {45, 3, 75, 45},
        {46, 4, 100, 60}, {61, 5, 125, 75}, {106, 8, 200, 120}, {120, 8, 200, 120}, {5000, 8, 200, 120},
    };
    for (const Case& c : cases) {
        JpegDecodeOptions options;
        options.minSide = c.minSide;
        const Decoded d = Decode(path, options);
        ASSERT_EQ(d.status, DecodeStatus::Decoded) << c.minSide << ": " << d.message;
        EXPECT_EQ(d.facts.scaleEighths, c.eighths) << c.minSide;
        EXPECT_EQ(d.target.width, c.width) << c.minSide;
        EXPECT_EQ(d.target.height, c.height) << c.minSide;
        EXPECT_EQ(d.facts.fileWidth, 200u);
        EXPECT_EQ(d.facts.fileHeight, 120u);
    }
}

// The reduction is libjpeg's DCT scaling, as ImageMagick asks for it with jpeg:size: the same
// pixels at 1/2, 1/4 and 1/8, baseline and progressive; and the full size is the plug-in's.
TEST_F(JpegDecode, ReducedPicturesEqualImageMagicksReducedDecode) {
    const std::string baseline = MakeJpeg(dir, "base.jpg", 96, 64, "-quality 85 -sampling-factor 2x2");
    const std::string progressive = MakeJpeg(dir, "prog.jpg", 96, 64, "-quality 85 -interlace Plane");
    for (const std::string& path : {baseline, progressive})
        for (uint32_t denominator : {2u, 4u, 8u}) {
            JpegDecodeOptions options;
            options.minSide = 64 / denominator;
            const Decoded d = Decode(path, options);
            ASSERT_EQ(d.status, DecodeStatus::Decoded) << d.message;
            ASSERT_EQ(d.target.width, 96 / denominator);
            const std::string size =
                std::to_string(96 / denominator) + "x" + std::to_string(64 / denominator);
            const std::vector<uint8_t> reference =
                DecodedByImageMagick(dir, path, "-define jpeg:size=" + size);
            EXPECT_EQ(d.target.pixels, reference) << path << " at 1/" << denominator;
        }
    const Decoded whole = Decode(baseline);
    std::unique_ptr<Image> image(Image::load(baseline.c_str()));
    EXPECT_TRUE(std::equal(whole.target.pixels.begin(), whole.target.pixels.end(), image->getData()));
}

// Harmless warnings pass, as in other decoders, and give the pixels of the clean file; data that
// ends early or runs into a marker stays refused.
TEST_F(JpegDecode, TakesTheWarningsOfRealPhotographsAndRefusesDamage) {
    LibjpegWrite how;
    how.width = 40;
    how.height = 24;
    const std::string clean = WriteJpegWithLibjpeg(dir.file("clean.jpg"), how);
    how.jfifMajor = 2;
    const std::string revision = WriteJpegWithLibjpeg(dir.file("jfif2.jpg"), how);
    const std::vector<uint8_t> bytes = ReadFileBytes(clean);
    // Three stray bytes between the JFIF segment (SOI, then APP0 of 16 bytes) and the next marker.
    std::vector<uint8_t> stray = bytes;
    stray.insert(stray.begin() + 2 + 2 + 16, {0x00, 0x17, 0x2A});
    const std::string extraneous = dir.file("stray.jpg");
    WriteFileBytes(extraneous, stray);
    const std::string truncated = dir.file("truncated.jpg");
    WriteFileBytes(truncated, std::vector<uint8_t>(bytes.begin(), bytes.end() - 40));
    // A marker where the scan's data should go on: the rest of the picture is missing.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 40);
    cut.insert(cut.end(), {0xFF, 0xD9});
    const std::string interrupted = dir.file("interrupted.jpg");
    WriteFileBytes(interrupted, cut);

    const Decoded reference = Decode(clean);
    ASSERT_EQ(reference.status, DecodeStatus::Decoded) << reference.message;
    for (const std::string& accepted : {revision, extraneous}) {
        const Decoded d = Decode(accepted);
        EXPECT_EQ(d.status, DecodeStatus::Decoded) << accepted << ": " << d.message;
        EXPECT_EQ(d.target.pixels, reference.target.pixels) << accepted;
    }
    struct Refused {
        std::string path, description;
    };
    for (const Refused& r : {Refused{truncated, "Premature end of JPEG file"},
                             Refused{interrupted, "Corrupt JPEG data: premature end of data segment"}}) {
        const Decoded d = Decode(r.path);
        EXPECT_EQ(d.status, DecodeStatus::Refused) << r.path;
        EXPECT_EQ(d.message,
                  "ImageFormat_JPEG::load - corrupted JPEG file (" + r.path + "): " + r.description);
    }
}

// After the picture's last row the decoder looks for the file's end marker: a file whose data goes
// on without one (a gigabyte of zeros) is damaged, said after a few megabytes, not after the
// whole; data after the end marker (a video a phone appends) is never read and the file is used.
TEST_F(JpegDecode, AFileThatNeverEndsIsDamagedAndDataAfterItsEndIsLeftUnread) {
    LibjpegWrite how;
    how.width = 40;
    how.height = 24;
    const std::string clean = WriteJpegWithLibjpeg(dir.file("clean.jpg"), how);
    const std::vector<uint8_t> bytes = ReadFileBytes(clean);
    ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
    ASSERT_EQ(bytes[bytes.size() - 1], 0xD9);
    const uint64_t gigabyte = uint64_t(1) << 30;
    auto sparse = [&](const std::string& name, std::vector<uint8_t> start) {
        const std::string path = dir.file(name);
        WriteFileBytes(path, start);
        EXPECT_EQ(::truncate(path.c_str(), off_t(start.size() + gigabyte)), 0);
        return path;
    };
    const std::string endless = sparse("endless.jpg", std::vector<uint8_t>(bytes.begin(), bytes.end() - 2));
    const std::string appended = sparse("appended.jpg", bytes);

    const Decoded reference = Decode(clean);
    ASSERT_EQ(reference.status, DecodeStatus::Decoded) << reference.message;
    const Decoded used = Decode(appended);
    EXPECT_EQ(used.status, DecodeStatus::Decoded) << used.message;
    EXPECT_EQ(used.target.pixels, reference.target.pixels);
    const Decoded refused = Decode(endless);
    EXPECT_EQ(refused.status, DecodeStatus::Refused);
    EXPECT_EQ(refused.message, "ImageFormat_JPEG::load - corrupted JPEG file (" + endless +
                                   "): no end marker within 16 MiB after the picture's data");
}

// Every orientation in both byte orders turns the picture as ImageMagick's -auto-orient does,
// through the decoder and through the plug-in; at a reduced size too.
TEST_F(JpegDecode, TurnsThePictureByEachExifOrientation) {
    const std::string plain = MakeJpeg(dir, "plain.jpg", 24, 16, "-quality 95 -sampling-factor 1x1");
    const std::vector<uint8_t> bytes = ReadFileBytes(plain);
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (bool bigEndian : {false, true}) {
            const std::string name = "o" + std::to_string(orientation) + (bigEndian ? "MM" : "II");
            const std::string path = dir.file(name + ".jpg");
            WriteFileBytes(path,
                           WithSegmentAfterStart(bytes, 0xE1, ExifWithOrientation(orientation, bigEndian)));
            const Decoded d = Decode(path);
            ASSERT_EQ(d.status, DecodeStatus::Decoded) << name << ": " << d.message;
            EXPECT_EQ(d.facts.orientation, orientation) << name;
            EXPECT_EQ(d.target.width, SwapsSides(orientation) ? 16u : 24u) << name;
            EXPECT_EQ(d.target.pixels, DecodedByImageMagick(dir, path, "", "-auto-orient")) << name;

            std::unique_ptr<Image> image(Image::load(path.c_str()));
            EXPECT_TRUE(std::equal(d.target.pixels.begin(), d.target.pixels.end(), image->getData())) << name;

            JpegDecodeOptions half;
            half.minSide = 8;
            const Decoded reduced = Decode(path, half);
            EXPECT_EQ(reduced.target.pixels,
                      DecodedByImageMagick(dir, path, "-define jpeg:size=12x8", "-auto-orient"))
                << name << " at 1/2";
        }
}

// What is not a well-formed orientation tag leaves the picture upright, and nothing outside
// the segment is read (the sanitizer build watches).
TEST(ExifOrientation, IsUprightForAnythingButAWellFormedTag) {
    const std::vector<uint8_t> good = ExifWithOrientation(6, false);
    ASSERT_EQ(ExifOrientation(good.data(), good.size()), 6);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> data = good;
        data[at] = value;
        return data;
    };
    const std::vector<Case> cases = {
        {"no Exif header", with(0, 'e')},
        {"unknown byte order", with(6, 'X')},
        {"not TIFF", with(8, 43)},
        {"IFD beyond the end", with(10, 200)},
        {"no entries", with(14, 0)},
        {"another tag", with(16, 0x13)},
        {"not a SHORT", with(18, 4)},
        {"two values", with(20, 2)},
        {"value 0", with(24, 0)},
        {"value 9", with(24, 9)},
        {"cut in the entry", std::vector<uint8_t>(good.begin(), good.begin() + 22)},
        {"only the header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[c.data.size() + 1]);
        std::copy(c.data.begin(), c.data.end(), exact.get());
        EXPECT_EQ(ExifOrientation(exact.get(), c.data.size()), 1) << c.what;
    }
}

// CMYK and YCCK files come out as RGB, Adobe's inverted samples included, as ImageMagick
// decodes them (to within one level of rounding).
TEST_F(JpegDecode, ConvertsCmykAndYcckToRgb) {
    LibjpegWrite how;
    how.width = 20;
    how.height = 12;
    how.colours = LibjpegWrite::Ycck;
    const std::string ycck = WriteJpegWithLibjpeg(dir.file("ycck.jpg"), how);
    how.colours = LibjpegWrite::Cmyk;
    const std::string adobe = WriteJpegWithLibjpeg(dir.file("adobe.jpg"), how);
    const std::string magick = MakeJpeg(dir, "magick.jpg", 20, 12, "-colorspace CMYK -quality 95");
    for (const std::string& path : {ycck, adobe, magick}) {
        const Decoded d = Decode(path);
        ASSERT_EQ(d.status, DecodeStatus::Decoded) << path << ": " << d.message;
        EXPECT_TRUE(d.facts.fromCmyk);
        const std::vector<uint8_t> reference = DecodedByImageMagick(dir, path);
        ASSERT_EQ(d.target.pixels.size(), reference.size()) << path;
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_LE(std::abs(int(d.target.pixels[i]) - int(reference[i])), 1) << path << " byte " << i;
    }
    // The ImageMagick file came from the test picture: its colours survive the CMYK round trip.
    const Decoded d = Decode(magick);
    const std::vector<uint8_t> original = TestPicture(20, 12);
    double error = 0;
    for (size_t i = 0; i < original.size(); ++i)
        error += std::abs(int(d.target.pixels[i]) - int(original[i]));
    EXPECT_LT(error / double(original.size()), 12.0);

    // Without Adobe's marker the samples are the ink itself: a file of no ink at all is white.
    how.adobeMarker = false;
    how.width = how.height = 8;
    const std::string plain =
        WriteJpegWithLibjpeg(dir.file("plain-cmyk.jpg"), how, std::vector<uint8_t>(8 * 8 * 4, 0));
    const Decoded white = Decode(plain);
    ASSERT_EQ(white.status, DecodeStatus::Decoded) << white.message;
    for (uint8_t v : white.target.pixels)
        ASSERT_GE(v, 254);
}

// Small files whose headers declare 18900 x 18900 pixels and whose data ends after a few
// hundred bytes: refused, having taken memory for what they held, not for what they declared
// (a whole picture is 1 GiB, and so are a progressive file's coefficients).
TEST_F(JpegDecode, ASmallFileThatDeclaresAHugePictureTakesLittleMemory) {
    struct Case {
        const char* name;
        std::string options;
    };
    const Case cases[] = {
        {"baseline.jpg", "-quality 50"},
        {"grey-progressive.jpg", "-quality 50 -colorspace Gray -interlace Plane"},
        {"colour-progressive.jpg", "-quality 50 -interlace Plane"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string("huge-") + c.name);
        WriteFileBytes(
            path, WithDeclaredSize(ReadFileBytes(MakeJpeg(dir, c.name, 16, 16, c.options)), 18900, 18900));
        const std::string expected = "ImageFormat_JPEG::load - corrupted JPEG file (" + path +
                                     "): Corrupt JPEG data: premature end of data segment";
        std::string message;
        const int64_t growth = PeakResidentGrowth([&] {
            std::unique_ptr<Image> image(Image::tryLoad(path.c_str(), &message));
            EXPECT_EQ(image, nullptr) << c.name;
        });
        EXPECT_EQ(message, expected);
        // The picture and a progressive file's coefficients: about 1 GiB each, never written.
        EXPECT_LT(growth, (int64_t(48) << 20) + UnwrittenAllocationCost(uint64_t(2) << 30)) << c.name;
    }
}

// Each scan is a pass over the whole picture: up to the limit a file decodes, beyond it the
// file is taken for a hostile one.
TEST_F(JpegDecode, RefusesMoreScansThanTheLimit) {
    LibjpegWrite how;
    how.colours = LibjpegWrite::Grey;
    how.scans = 500;
    const Decoded most = Decode(WriteJpegWithLibjpeg(dir.file("500.jpg"), how));
    EXPECT_EQ(most.status, DecodeStatus::Decoded) << most.message;
    how.scans = 501;
    const std::string path = WriteJpegWithLibjpeg(dir.file("501.jpg"), how);
    const Decoded beyond = Decode(path);
    EXPECT_EQ(beyond.status, DecodeStatus::Refused);
    EXPECT_EQ(beyond.message,
              "ImageFormat_JPEG::load - corrupted JPEG file (" + path + "): more than 500 scans");
}

// A progressive grey file of 499 scans: each scan is a pass over the whole picture, so its
// decode is long; the flag stops it within moments, before or during the decode.
TEST_F(JpegDecode, StopsPromptlyWhenTheCallerCancels) {
    LibjpegWrite how;
    how.width = how.height = 1536;
    how.colours = LibjpegWrite::Grey;
    how.scans = 499;
    const std::string path = WriteJpegWithLibjpeg(dir.file("scans.jpg"), how);

    std::atomic<bool> cancel{true};
    JpegDecodeOptions options;
    options.cancel = &cancel;
    Decoded before = Decode(path, options);
    EXPECT_EQ(before.status, DecodeStatus::Cancelled);
    EXPECT_EQ(before.message, "");

    // The decode looks at the flag every row of blocks of every scan, a tiny part of the whole;
    // one that never looked would run on for about three quarters of it. Half of the whole
    // tells the two apart by a wide margin. A loaded machine can still stall one try (the whole
    // timed in a quiet moment, the cancelled one preempted): a fault fails every try, so three
    // are given.
    using Clock = std::chrono::steady_clock;
    double wholeSeconds = 0, afterCancel = 0;
    Decoded during;
    for (int attempt = 0; attempt < 3; ++attempt) {
        cancel = false;
        const Clock::time_point start = Clock::now();
        Decoded whole = Decode(path, options);
        wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        ASSERT_EQ(whole.status, DecodeStatus::Decoded) << whole.message;

        Clock::time_point cancelledAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(wholeSeconds / 4));
            cancelledAt = Clock::now();
            cancel = true;
        });
        during = Decode(path, options);
        const Clock::time_point ended = Clock::now();
        canceller.join();
        afterCancel = std::chrono::duration<double>(ended - cancelledAt).count();
        if (during.status == DecodeStatus::Cancelled && afterCancel < wholeSeconds / 2)
            break;
    }
    EXPECT_EQ(during.status, DecodeStatus::Cancelled);
    EXPECT_EQ(during.message, "");
    EXPECT_LT(afterCancel, wholeSeconds / 2) << "a decode of " << wholeSeconds << " s";
}

} // namespace
