// The PNG plug-in and typed loading: what is accepted, and how every rejection ends.
#include "image.h"
#include "load_image.h"
#include "png_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ::testing::ExitedWithCode;

// GoogleTest builds a new fixture for each test, so each one writes into its own directory and
// file names may repeat between tests.
class PngFormat : public ::testing::Test {
  protected:
    TempDir dir;
};

// The concrete class behind the Image pointer tells how many channels were loaded. A row is 13 * 3
// = 39 bytes, not a multiple of four, so row padding or a flipped row order would break the flat
// comparison.
TEST_F(PngFormat, Rgb8GivesThreeChannelsTopRowFirst) {
    const auto pixels = PatternPixels(13, 5, 3);
    const std::string path = WritePng8File(dir, "rgb.png", 13, 5, 3, pixels);
    std::unique_ptr<Image> image(Image::load(path.c_str()));
    ASSERT_NE(dynamic_cast<ImageRGB*>(image.get()), nullptr);
    ASSERT_EQ(image->getWidth(), 13u);
    ASSERT_EQ(image->getHeight(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + pixels.size()), pixels);
}

TEST_F(PngFormat, Rgba8KeepsTheFilesAlpha) {
    const auto pixels = PatternPixels(6, 9, 4);
    const std::string path = WritePng8File(dir, "rgba.png", 6, 9, 4, pixels);
    std::unique_ptr<Image> image(Image::load(path.c_str()));
    ASSERT_NE(dynamic_cast<ImageRGBA*>(image.get()), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + pixels.size()), pixels);
}

TEST_F(PngFormat, TransparencyChunkAddsNoAlpha) {
    const auto pixels = PatternPixels(4, 4, 3);
    PngWriteOptions options;
    options.width = options.height = 4;
    // For an RGB file this chunk holds one colour as three 16-bit big-endian samples. It names the
    // first pixel's colour, so at least one pixel matches and would turn transparent if the chunk
    // were applied.
    options.transparency = {0, pixels[0], 0, pixels[1], 0, pixels[2]};
    const std::string path = WritePngFile(dir, "trns.png", options, pixels);
    std::unique_ptr<Image> image(Image::load(path.c_str()));
    ASSERT_NE(dynamic_cast<ImageRGB*>(image.get()), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + pixels.size()), pixels);
}

// Adam7 stores the image in seven passes over an 8 x 8 grid. 17 and 11 are not multiples of 8, so
// the passes end in partial cells that must still land on the right pixels.
TEST_F(PngFormat, InterlacedFileGivesTheSamePixels) {
    const auto pixels = PatternPixels(17, 11, 3);
    PngWriteOptions options;
    options.width = 17;
    options.height = 11;
    options.interlaced = true;
    const std::string path = WritePngFile(dir, "adam7.png", options, pixels);
    std::unique_ptr<Image> image(Image::load(path.c_str()));
    ASSERT_NE(dynamic_cast<ImageRGB*>(image.get()), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + pixels.size()), pixels);
}

TEST_F(PngFormat, ExtensionCaseDoesNotMatter) {
    const auto pixels = PatternPixels(2, 2, 3);
    for (const char* name : {"upper.PNG", "mixed.Png"}) {
        const std::string path = WritePng8File(dir, name, 2, 2, 3, pixels);
        std::unique_ptr<Image> image(Image::load(path.c_str()));
        EXPECT_NE(dynamic_cast<ImageRGB*>(image.get()), nullptr) << name;
    }
}

// Files the plug-in rejects with a message of its own, checked in this order: bit depth before
// palette, components only after the whole image has been decoded.
struct RejectCase {
    // Doubles as the file name and as the test name suffix, so it must be unique and hold just
    // letters and digits.
    const char* label;
    // PNG's own codes: 0 is grey, 2 is RGB, 3 is palette and 4 is grey with alpha.
    int colorType;
    int bitDepth;
    // Used as a snprintf format with the path as its one argument, so it must contain exactly one
    // %s and no other conversion.
    const char* messageFormat; // %s is the file name
};

// GoogleTest finds this overload by argument lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.label;
}

class PngFormatRejects : public ::testing::TestWithParam<RejectCase> {};

// The load ends the process, so EXPECT_EXIT runs it in a child. An exit status keeps the low eight
// bits, which is why exit(-1) is seen as 255.
TEST_P(PngFormatRejects, EndsWithItsMessage) {
    const RejectCase& c = GetParam();
    TempDir dir;
    PngWriteOptions options;
    options.width = 5;
    options.height = 3;
    options.colorType = c.colorType;
    options.bitDepth = c.bitDepth;
    // PNG requires a palette chunk for colour type 3. Two entries are enough because each index
    // written below is 0.
    if (c.colorType == 3)
        options.palette = {0, 0, 0, 255, 255, 255};
    // Eight bytes is the widest PNG pixel, four 16-bit samples. The widest case here, rgb16, needs
    // 5 * 3 * 6 = 90 of these 120 bytes.
    std::vector<uint8_t> rows(5 * 3 * 8, 0); // zero samples: valid for every depth and palette
    const std::string path = WritePngFile(dir, std::string(c.label) + ".png", options, rows);
    char message[512];
    std::snprintf(message, sizeof message, c.messageFormat, path.c_str());
    EXPECT_EXIT(Image::load(path.c_str()), ExitedWithCode(255), Exactly(message));
}

// palette4 breaks both the depth and the palette rule and expects the depth message, which pins
// the order of those checks. palette8 has an accepted depth and so reaches the palette check.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngFormatRejects,
    ::testing::Values(
        RejectCase{"rgb16", 2, 16, "ImageFormat_PNG::load - unsupported bit depth (16 bit in %s)"},
        RejectCase{"palette4", 3, 4, "ImageFormat_PNG::load - unsupported bit depth (4 bit in %s)"},
        RejectCase{"grey1", 0, 1, "ImageFormat_PNG::load - unsupported bit depth (1 bit in %s)"},
        RejectCase{"palette8", 3, 8, "ImageFormat_PNG::load - palette not supported (%s)"},
        RejectCase{"grey8", 0, 8,
                   "ImageFormat_PNG::load - unsupported number of components (1 components in %s)"},
        RejectCase{"greyalpha8", 4, 8,
                   "ImageFormat_PNG::load - unsupported number of components (2 components in %s)"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(PngFormat, MissingFileCannotBeOpened) {
    const std::string path = dir.file("absent.png");
    EXPECT_EXIT(Image::load(path.c_str()), ExitedWithCode(255),
                Exactly("ImageFormat_PNG::load - cannot open " + path));
}

// Saving ends the process just as a failed load does, so it too needs a child process. The plug-in
// is fetched by its extension and called directly.
TEST_F(PngFormat, SaveIsNotImplemented) {
    ImageRGB image(1, 1);
    EXPECT_EXIT(ImageFormatManager::getInstance()->getPlugin("png")->save("x.png", &image),
                ExitedWithCode(255), Exactly("ImageFormat_PNG::save - NYI"));
}

// Damaged files end through libpng's error path with the file name and libpng's reason; any
// warnings libpng prints come before the message, nothing after it.
std::string CorruptedMessage(const std::string& path) {
    // Dropping the first and last character of Exactly(path) lets the path pattern sit inside a
    // longer one. There is no anchor in front, so earlier warnings are allowed, while the tail
    // takes any reason that fills the rest of one line.
    return "ImageFormat_PNG::load - corrupted PNG file \\(" +
           Exactly(path).substr(1, Exactly(path).size() - 2) + "\\): [^\n]+$";
}

TEST_F(PngFormat, DamagedFilesEndWithTheCorruptedMessage) {
    const auto valid = ReadFileBytes(WritePng8File(dir, "valid.png", 8, 8, 3, PatternPixels(8, 8, 3)));

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    damaged.push_back({"empty.png", {}});
    damaged.push_back({"text.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', '\n'}});
    damaged.push_back(
        {"truncated.png", std::vector<uint8_t>(valid.begin(), valid.begin() + long(valid.size() / 2))});
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // CRC. The file stops cleanly between chunks but has no image data.
    damaged.push_back({"header-only.png", std::vector<uint8_t>(valid.begin(), valid.begin() + 33)});
    auto badCrc = valid;
    // The CRC starts at 8 + 4 + 4 + 13 = 29. Inverting a byte always changes it, so the stored
    // value cannot match by chance.
    badCrc[29] ^= 0xFF; // the CRC of IHDR
    damaged.push_back({"bad-crc.png", badCrc});
    // Going through ParsePng and SerializePng keeps the chunk structure intact, so the zero width
    // is what gets tested and not a broken layout.
    PngFile zeroWidth = ParsePng(valid);
    WriteBigEndian32(zeroWidth.chunks[0].data.data(), 0);
    damaged.push_back({"zero-width.png", SerializePng(zeroWidth)});
    PngFile badData = ParsePng(valid);
    // Starting at byte 2 keeps the zlib header, so the failure comes from the compressed data
    // behind it. The formula changes every byte it touches: it adds 30 * x + 7, which is odd and
    // so never 0 modulo 256.
    for (PngChunk& chunk : badData.chunks)
        if (chunk.type == "IDAT")
            for (size_t i = 2; i < chunk.data.size(); ++i)
                chunk.data[i] = uint8_t(chunk.data[i] * 31 + 7);
    damaged.push_back({"bad-deflate.png", SerializePng(badData)});

    // EXPECT_EXIT is not fatal, so one failing file does not keep the rest from running; the name
    // in the output tells which one it was.
    for (const auto& [name, bytes] : damaged) {
        const std::string path = dir.file(name);
        WriteFileBytes(path, bytes);
        EXPECT_EXIT(Image::load(path.c_str()), ExitedWithCode(255), CorruptedMessage(path)) << name;
    }
}

TEST_F(PngFormat, HugeDeclaredSizeEndsBeforeAllocating) {
    PngFile file = ParsePng(ReadFileBytes(WritePng8File(dir, "small.png", 4, 4, 3, PatternPixels(4, 4, 3))));
    // IHDR data begins with width and then height, four big-endian bytes each. 60000 x 60000 x 3
    // is 10.8 billion bytes, more than 32 bits can count, yet each side is below libpng's default
    // limit of a million, so the loader's own message is expected.
    WriteBigEndian32(file.chunks[0].data.data(), 60000);
    WriteBigEndian32(file.chunks[0].data.data() + 4, 60000);
    const std::string path = dir.file("huge.png");
    WriteFileBytes(path, SerializePng(file));
    EXPECT_EXIT(
        Image::load(path.c_str()), ExitedWithCode(255),
        Exactly("ImageFormat_PNG::load - image too large to decode (60000 x 60000 pixels in " + path + ")"));
}

TEST_F(PngFormat, LoadImageReturnsTheRequestedClass) {
    const auto pixels = PatternPixels(3, 2, 3);
    const std::string path = WritePng8File(dir, "rgb.png", 3, 2, 3, pixels);
    std::unique_ptr<ImageRGB> image(loadImage<ImageRGB>(path.c_str()));
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + pixels.size()), pixels);
}

// The RGBA file loads without complaint, so the mismatch is found afterwards, when the loaded
// class is compared with the requested one.
TEST_F(PngFormat, LoadImageRejectsAnotherClass) {
    const std::string rgba = WritePng8File(dir, "rgba.png", 3, 2, 4, PatternPixels(3, 2, 4));
    EXPECT_EXIT(loadImage<ImageRGB>(rgba.c_str()), ExitedWithCode(255),
                Exactly("loadImage<> - Image format mismatch! (" + rgba + ")"));

    // The plug-in rejects grey files first, so their message is its own.
    PngWriteOptions grey;
    grey.width = grey.height = 2;
    grey.colorType = 0;
    const std::string greyPath = WritePngFile(dir, "grey.png", grey, std::vector<uint8_t>(4, 9));
    EXPECT_EXIT(loadImage<ImageRGB>(greyPath.c_str()), ExitedWithCode(255),
                Exactly("ImageFormat_PNG::load - unsupported number of components (1 components in " +
                        greyPath + ")"));
    // Without an extension no plug-in can be chosen, so this ends in Image with a message that
    // names neither the plug-in nor loadImage.
    EXPECT_EXIT(loadImage<ImageRGB>("no-extension"), ExitedWithCode(255),
                Exactly("Image - Cannot determine file type ('no-extension')"));
}

} // namespace
