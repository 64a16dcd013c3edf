// The JPEG plug-in: registration, pixels equal to ImageMagick's decoder, and how every
// rejection ends; tryLoad hands back the message that load prints.
#include "exif_orientation.h"
#include "hostile_sweep.h"
#include "image.h"
#include "jpeg_fixtures.h"
#include "jpeg_format.h"
#include "load_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using ::testing::ExitedWithCode;

class JpegFormat : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(JpegFormat, RegisteredUnderJpgAndJpegInAnyCase) {
    for (const char* extension : {"jpg", "jpeg", "JPG", "Jpeg"}) {
        ImageFormat_plugin* plugin = ImageFormatManager::getInstance()->getPlugin(extension);
        // The cast gives null both for a missing plug-in and for one of another type, so either
        // fails here without a crash.
        EXPECT_NE(dynamic_cast<ImageFormat_JPEG*>(plugin), nullptr) << extension;
    }
    // Each spelling must report itself, so a single plug-in with one fixed extension answering for
    // both would fail.
    EXPECT_STREQ(ImageFormatManager::getInstance()->getPlugin("jpg")->getExtension(), "jpg");
    EXPECT_STREQ(ImageFormatManager::getInstance()->getPlugin("jpeg")->getExtension(), "jpeg");
}

// `options` goes to `MakeJpeg` as it stands, and the extension in `name` picks the plug-in that
// loads the file.
struct ReferenceCase {
    const char* name;
    uint32_t width, height;
    const char* options;
};

// Baseline and progressive, every chroma subsampling, grey files, and sizes that are no multiple
// of the 8 x 8 (or 16 x 16) blocks: the same bytes as ImageMagick's decoder, as 8-bit RGB.
TEST_F(JpegFormat, PixelsEqualImageMagicksDecoder) {
    // The one-row and one-column cases are smaller than a block in one direction, so nearly all of
    // each block there is padding that must not show in the result.
    const ReferenceCase cases[] = {
        {"baseline-420.jpg", 64, 48, "-quality 85 -sampling-factor 2x2"},
        {"baseline-444.jpeg", 40, 40, "-quality 95 -sampling-factor 1x1"},
        {"baseline-422.jpg", 48, 32, "-quality 75 -sampling-factor 2x1"},
        {"progressive.jpg", 64, 64, "-quality 85 -interlace Plane"},
        {"progressive-odd.jpg", 37, 23, "-quality 80 -interlace Plane -sampling-factor 2x2"},
        {"odd.jpg", 17, 11, "-quality 90"},
        {"one-row.jpg", 29, 1, "-quality 90"},
        {"one-column.jpg", 1, 19, "-quality 90"},
        {"optimised.jpg", 31, 45, "-quality 70 -define jpeg:optimize-coding=true"},
        {"grey.jpg", 33, 21, "-colorspace Gray -quality 90"},
        {"grey-progressive.jpg", 21, 33, "-colorspace Gray -interlace Plane"},
    };
    for (const ReferenceCase& c : cases) {
        const std::string path = MakeJpeg(dir, c.name, c.width, c.height, c.options);
        std::unique_ptr<Image> image(Image::load(path.c_str()));
        // Grey files must arrive as RGB too. This is an assertion because the lines below
        // dereference the image.
        ASSERT_NE(dynamic_cast<ImageRGB*>(image.get()), nullptr) << c.name;
        ASSERT_EQ(image->getWidth(), c.width) << c.name;
        ASSERT_EQ(image->getHeight(), c.height) << c.name;
        const std::vector<uint8_t> reference = DecodedByImageMagick(dir, path);
        // The size is settled before the comparison, because `std::equal` reads as many bytes from
        // the image as the reference holds: 17 x 11 pixels make 561. The comparison also requires
        // rows without padding.
        ASSERT_EQ(reference.size(), size_t(c.width) * c.height * 3) << c.name;
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), image->getData())) << c.name;
    }
}

TEST_F(JpegFormat, TypedLoadingTakesItAsRgb) {
    const std::string path = MakeJpeg(dir, "typed.jpg", 16, 16, "-quality 90");
    std::unique_ptr<ImageRGB> image(loadImage<ImageRGB>(path.c_str()));
    EXPECT_EQ(image->getWidth(), 16u);
}

// Each file that load ends the process for: the exact message and exit -1, and tryLoad returns
// null with the same message.
struct RefusalCase {
    // `name` only labels a failure. `message` is the expected start of the refusal, not always the
    // whole of it.
    const char* name;
    std::string path;
    std::string message;
};

TEST_F(JpegFormat, RefusalsEndWithTheMessageOrReportIt) {
    const std::string good = MakeJpeg(dir, "good.jpg", 32, 32, "-quality 90");
    const std::vector<uint8_t> bytes = ReadFileBytes(good);
    const std::string truncated = dir.file("truncated.jpg");
    // Half of the file keeps the start marker, so it is still recognised as a JPEG, but the data
    // runs out before the end marker.
    WriteFileBytes(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    const std::string garbage = dir.file("garbage.jpeg");
    // These 64 bytes do not begin with a JPEG start marker; the expected text below stops at "0x"
    // so that it does not depend on what they are.
    WriteFileBytes(garbage, PatternPixels(64, 1, 1));
    const std::string empty = dir.file("empty.jpg");
    WriteFileBytes(empty, {});
    const std::string png = WritePng8File(dir, "picture.png", 4, 4, 4, PatternPixels(4, 4, 4));
    const std::string missing = dir.file("missing.jpg");

    // The last two cases use names of files the test does not create: the refusal expected there
    // concerns the name alone, before any file matters.
    const RefusalCase cases[] = {
        {"missing", missing, "ImageFormat_JPEG::load - cannot open " + missing},
        {"truncated", truncated,
         "ImageFormat_JPEG::load - corrupted JPEG file (" + truncated + "): Premature end of JPEG file"},
        {"garbage", garbage,
         "ImageFormat_JPEG::load - corrupted JPEG file (" + garbage + "): Not a JPEG file: starts with 0x"},
        {"empty", empty, "ImageFormat_JPEG::load - corrupted JPEG file (" + empty + "): Empty input file"},
        {"no dot", "nodot", "Image - Cannot determine file type ('nodot')"},
        {"unknown extension", "picture.bmp",
         "ImageFormatManager - Cannot find any plugin for 'bmp' (unknown format)"},
    };
    for (const RefusalCase& c : cases) {
        std::string message;
        EXPECT_EQ(Image::tryLoad(c.path.c_str(), &message), nullptr) << c.name;
        // Where libjpeg's description follows, only its start is fixed here.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
        // `load` runs in a child process, so its exit does not end the test. Here the whole text
        // that `tryLoad` returned is required, not just its start. An exit code of -1 is seen as
        // 255, since only the low eight bits survive.
        EXPECT_EXIT(Image::load(c.path.c_str()), ExitedWithCode(255), Exactly(message)) << c.name;
    }
    std::string message;
    // This file is a valid PNG with four channels, so the refusal comes from the requested image
    // type and not from decoding.
    EXPECT_EQ(tryLoadImage<ImageRGB>(png.c_str(), &message), nullptr);
    EXPECT_EQ(message, "loadImage<> - Image format mismatch! (" + png + ")");
}

// Refusals name the file whole, however long its path: both plug-ins, a file that cannot be
// opened and one that is damaged, in a folder path of some 1,800 bytes.
TEST_F(JpegFormat, RefusalsNameLongPathsWhole) {
    std::string folder = dir.path();
    // Nine levels of a slash and 200 characters add 1809 bytes. Each name stays below the usual
    // limit of 255 bytes per path component, and the folders are made one by one because
    // `create_directory` adds only the last level.
    for (int level = 0; level < 9; ++level) {
        folder += "/" + std::string(200, char('a' + level));
        ASSERT_TRUE(std::filesystem::create_directory(folder)) << folder.size();
    }
    const std::vector<uint8_t> garbage = PatternPixels(64, 1, 1);
    const std::string png = folder + "/damaged.png", jpeg = folder + "/damaged.jpg";
    WriteFileBytes(png, garbage);
    WriteFileBytes(jpeg, garbage);
    const std::string missing = folder + "/missing.png";
    const RefusalCase cases[] = {
        {"missing", missing, "ImageFormat_PNG::load - cannot open " + missing},
        {"PNG", png, "ImageFormat_PNG::load - corrupted PNG file (" + png + ")"},
        {"JPEG", jpeg, "ImageFormat_JPEG::load - corrupted JPEG file (" + jpeg + "): Not a JPEG file"},
    };
    for (const RefusalCase& c : cases) {
        // This guards the test itself: if the folder names were shortened, the cases would no
        // longer cover long paths.
        ASSERT_GT(c.message.size(), 1800u);
        std::string message;
        EXPECT_EQ(Image::tryLoad(c.path.c_str(), &message), nullptr) << c.name;
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
    }
}

// The size in the first start-of-frame segment, found the way the decoder walks the markers,
// its sides swapped when an Exif segment before it turns the picture a quarter.
DeclaredSize JpegDeclaredSize(const std::vector<uint8_t>& bytes) {
    size_t at = 2;
    int orientation = 1;
    // The walk starts after the two-byte start marker and needs ten bytes left, enough for the
    // size fields read below. It ends without a size at the first byte that is not a marker.
    while (at + 9 < bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // Only while the orientation is still 1 is an Exif segment read, so the first one that
        // says otherwise wins. The length checks keep `length - 2` from wrapping and the segment's
        // data inside the file.
        if (marker == 0xE1 && orientation == 1 && length >= 2 && at + 2 + length <= bytes.size())
            orientation = ExifOrientation(bytes.data() + at + 4, length - 2);
        // C4, C8 and CC lie within the range of frame markers but do not start a frame; C4, for
        // instance, holds Huffman tables.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const uint32_t width = uint32_t(bytes[at + 7]) << 8 | bytes[at + 8];
            const uint32_t height = uint32_t(bytes[at + 5]) << 8 | bytes[at + 6];
            // With orientation 8, a frame of 17 x 11 is reported as 11 wide and 17 high, the size
            // of the picture after turning.
            return SwapsSides(orientation) ? DeclaredSize{true, height, width}
                                           : DeclaredSize{true, width, height};
        }
        // Even a damaged length of 0 moves the walk on by two bytes, so it always ends.
        at += 2 + length;
    }
    return {};
}

// The prefix is the one the refusals above begin with; a change to the plug-in's messages has to
// be made here as well.
const HostileFormat kJpeg{"jpg", "ImageFormat_JPEG::load - ", JpegDeclaredSize};

// The valid files every mutation starts from.
std::vector<std::vector<uint8_t>> JpegSeeds(const TempDir& dir) {
    LibjpegWrite ycck;
    ycck.width = 13;
    ycck.height = 9;
    ycck.colours = LibjpegWrite::Ycck;
    // Most sizes are no multiple of 8, so mutations also meet partly filled blocks. The last seed
    // carries an Exif segment with orientation 8, which brings the swapped sides in
    // `JpegDeclaredSize` into play.
    return {ReadFileBytes(MakeJpeg(dir, "seed-baseline.jpg", 24, 16, "-quality 80")),
            ReadFileBytes(MakeJpeg(dir, "seed-progressive.jpg", 19, 13, "-quality 80 -interlace Plane")),
            ReadFileBytes(MakeJpeg(dir, "seed-444.jpg", 16, 16, "-quality 90 -sampling-factor 1x1")),
            ReadFileBytes(MakeJpeg(dir, "seed-grey.jpg", 9, 9, "-colorspace Gray")),
            ReadFileBytes(MakeJpeg(dir, "seed-cmyk.jpg", 10, 7, "-colorspace CMYK")),
            ReadFileBytes(WriteJpegWithLibjpeg(dir.file("seed-ycck.jpg"), ycck)),
            WithSegmentAfterStart(ReadFileBytes(MakeJpeg(dir, "seed-turned.jpg", 17, 11, "-quality 80")),
                                  0xE1, ExifWithOrientation(8, true))};
}

// The offsets of every marker segment after SOI, for mutations that aim at their fields.
std::vector<size_t> Segments(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> at;
    // The walk stops at the start-of-scan marker, because compressed data without a length follows
    // its header. That segment is therefore not in the list, nor is anything after it, such as the
    // later scans of a progressive file.
    for (size_t p = 2; p + 4 <= bytes.size() && bytes[p] == 0xFF && bytes[p + 1] != 0xDA;
         p += 2 + (size_t(bytes[p + 2]) << 8 | bytes[p + 3]))
        at.push_back(p);
    return at;
}

class JpegHostile : public ::testing::Test {
  protected:
    // Every sweep builds the seeds afresh in its own test's folder, so no sweep depends on another
    // having run.
    void Sweep(const char* kind, int perSeed, const Mutation& mutate) {
        HostileSweep(kJpeg, kind, JpegSeeds(dir), perSeed, mutate);
    }
    TempDir dir;
};

TEST_F(JpegHostile, BitFlips) {
    Sweep("bit flips", 120, FlipBits);
}

TEST_F(JpegHostile, Truncations) {
    Sweep("truncations", 80, Truncate);
}

TEST_F(JpegHostile, SegmentLengths) {
    Sweep("segment lengths", 80, [](const std::vector<uint8_t>& seed, Mutator& random) {
        auto bytes = seed;
        const std::vector<size_t> segments = Segments(bytes);
        // The offset points at the high byte of the length, just past the marker. The list must
        // not be empty here, which holds because the seeds are valid files with tables before
        // their scan.
        const size_t at = segments[random.below(uint32_t(segments.size()))] + 2;
        const uint32_t length = uint32_t(bytes[at]) << 8 | bytes[at + 1];
        // A length counts its own two bytes, so 0 and 1 are impossible and 2 means an empty
        // segment. The others miss the next marker by one byte, claim the largest length, or
        // overshoot by 1 to 64 bytes. The last is computed whichever entry is picked, so each
        // mutation draws the same number of random values.
        const uint32_t choices[] = {0, 1, 2, length + 1, length - 1, 0xFFFF, length + 1 + random.below(64)};
        const uint32_t value = choices[random.below(7)];
        // Only the declared length changes; the file keeps its size and its other bytes.
        bytes[at] = uint8_t(value >> 8);
        bytes[at + 1] = uint8_t(value);
        return bytes;
    });
}

// The fields of the frame, quantisation and Huffman tables: sizes, component counts, sampling
// factors and table ids, set to values at and beyond their limits.
TEST_F(JpegHostile, SegmentFields) {
    Sweep("segment fields", 120, [](const std::vector<uint8_t>& seed, Mutator& random) {
        auto bytes = seed;
        const std::vector<size_t> segments = Segments(bytes);
        const size_t at = segments[random.below(uint32_t(segments.size()))];
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // The data starts four bytes after the marker's first byte and is `length - 2` long: a
        // length of 17 gives 15 candidates. An empty segment still offers one position, the byte
        // just after it, which is why the bounds are checked before writing.
        const size_t field = at + 4 + random.below(uint32_t(length > 2 ? length - 2 : 1));
        // Sampling factors are packed as two half-bytes, so 0x11, 0x22 and 0x44 read as 1, 2 and 4
        // in both directions, 4 being the largest allowed.
        const uint8_t values[] = {0, 1, 2, 4, 0x11, 0x22, 0x44, 0x7F, 0x80, 0xFF};
        if (field < bytes.size())
            bytes[field] = values[random.below(10)];
        return bytes;
    });
}

TEST_F(JpegHostile, SegmentsDroppedOrRepeated) {
    Sweep("segment order", 40, [](const std::vector<uint8_t>& seed, Mutator& random) {
        const std::vector<size_t> segments = Segments(seed);
        const size_t pick = random.below(uint32_t(segments.size()));
        const size_t begin = segments[pick];
        // `end` is one past the segment: one at offset 20 with length 16 ends at 38, as the
        // marker's two bytes are not counted in the length.
        const size_t end = begin + 2 + (size_t(seed[begin + 2]) << 8 | seed[begin + 3]);
        std::vector<uint8_t> bytes(seed.begin(), seed.begin() + long(begin));
        // The count is 0 or 2, never 1, which would rebuild the seed unchanged. For an 18-byte
        // segment the file becomes 18 bytes shorter or 18 longer.
        for (uint32_t copies = random.below(2) * 2; copies > 0; --copies)
            bytes.insert(bytes.end(), seed.begin() + long(begin), seed.begin() + long(end));
        bytes.insert(bytes.end(), seed.begin() + long(end), seed.end());
        return bytes;
    });
}

} // namespace
