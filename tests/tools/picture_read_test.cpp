// Reading pictures for the maker: JPEG straight into the maker's picture (reduced, turned,
// held once), PNG a row at a time, both stoppable, and the refusals by content and name.
#include "image.h"
#include "image_picture.h"
#include "jpeg_fixtures.h"
#include "png_input.h"
#include "png_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

class PictureRead : public ::testing::Test {
  protected:
    TempDir dir;
};

// The maker gets what the plug-in decodes: upright, reduced when asked, with the file's facts.
TEST_F(PictureRead, JpegGivesThePluginsPixelsTurnedAndReduced) {
    const std::string plain = MakeJpeg(dir, "plain.jpg", 48, 32, "-quality 90");
    const std::string path = dir.file("turned.jpg");
    WriteFileBytes(path, WithSegmentAfterStart(ReadFileBytes(plain), 0xE1, ExifWithOrientation(6, true)));
    std::unique_ptr<Image> image(Image::load(path.c_str()));

    RgbPicture picture;
    std::string error;
    PictureFacts facts;
    ASSERT_EQ(ReadPicture(path, {}, &picture, &error, &facts), ReadStatus::Read) << error;
    EXPECT_EQ(picture.width, 32u);
    EXPECT_EQ(picture.height, 48u);
    EXPECT_TRUE(std::equal(picture.rgb.begin(), picture.rgb.end(), image->getData()));
    EXPECT_EQ(facts.orientation, 6);
    EXPECT_EQ(facts.fileWidth, 48u);
    EXPECT_FALSE(facts.isPng);

    PictureReadOptions quarter;
    quarter.minSide = 8;
    ASSERT_EQ(ReadPicture(path, quarter, &picture, &error, &facts), ReadStatus::Read) << error;
    EXPECT_EQ(facts.scaleEighths, 2u);
    EXPECT_EQ(picture.width, 8u);
    EXPECT_EQ(picture.height, 12u);
    EXPECT_EQ(picture.rgb, DecodedByImageMagick(dir, path, "-define jpeg:size=12x8", "-auto-orient"));

    RgbPicture again;
    ASSERT_TRUE(LoadPictureThroughImageLibrary(path, &again, &error)) << error;
    EXPECT_TRUE(std::equal(again.rgb.begin(), again.rgb.end(), image->getData()));
}

// A photograph's pixels are held once: the peak rises by the picture, not by two of it.
TEST_F(PictureRead, HoldsAJpegPictureOnce) {
    const uint32_t width = 2400, height = 1600;
    const double pictureBytes = 3.0 * width * height;
    const std::string path = MakeJpeg(dir, "photo.jpg", width, height, "-quality 80");
    std::string error;
    for (bool throughLibrary : {false, true}) {
        RgbPicture picture;
        const int64_t growth = PeakResidentGrowth([&] {
            if (throughLibrary)
                ASSERT_TRUE(LoadPictureThroughImageLibrary(path, &picture, &error)) << error;
            else
                ASSERT_EQ(ReadPicture(path, {}, &picture, &error), ReadStatus::Read) << error;
        });
        EXPECT_EQ(picture.rgb.size(), size_t(pictureBytes));
        EXPECT_LT(double(growth), 1.25 * pictureBytes)
            << (throughLibrary ? "through the library" : "ReadPicture");
    }
}

// Files that declare a large picture and then end take memory for what they hold.
TEST_F(PictureRead, ASmallFileThatDeclaresAHugePictureTakesLittleMemory) {
    const std::string jpeg = dir.file("huge.jpg");
    WriteFileBytes(jpeg, WithDeclaredSize(ReadFileBytes(MakeJpeg(dir, "small.jpg", 16, 16, "-quality 50")),
                                          18900, 18900));
    // 8000 x 8000 texels of RGB (192 MB) in a few hundred bytes.
    const std::string png = dir.file("huge.png");
    PngFile forged =
        ParsePng(ReadFileBytes(WritePng8File(dir, "small.png", 16, 16, 3, PatternPixels(16, 16, 3))));
    for (int at : {0, 4}) {
        forged.chunks[0].data[at + 2] = 8000 >> 8;
        forged.chunks[0].data[at + 3] = 8000 & 0xFF;
    }
    WriteFileBytes(png, SerializePng(forged));
    for (const std::string& path : {jpeg, png}) {
        RgbPicture picture;
        std::string error;
        const int64_t growth = PeakResidentGrowth(
            [&] { EXPECT_EQ(ReadPicture(path, {}, &picture, &error), ReadStatus::Failed) << path; });
        EXPECT_NE(error, "") << path;
        EXPECT_TRUE(picture.rgb.empty());
        EXPECT_LT(growth, (int64_t(32) << 20) + UnwrittenAllocationCost(uint64_t(1) << 30))
            << path << ": " << error;
    }
}

// A flag already set stops the read before any pixel, for both formats, with no message.
// Alpha is dropped, and whether any texel was transparent is known: for an alpha channel (8 or
// 16 bits, interlaced or not) and for a transparency chunk; RGB and grey are the same either way.
TEST_F(PictureRead, DropsAlphaAndFindsTransparentTexels) {
    const uint32_t w = 5, h = 3;
    struct Case {
        const char* name;
        int colorType, bitDepth;
        bool interlaced, oneTransparent;
    };
    const Case cases[] = {{"rgba", 6, 8, false, false},      {"rgba-see-through", 6, 8, false, true},
                          {"rgba-interlaced", 6, 8, true, true}, {"rgba-interlaced-opaque", 6, 8, true, false},
                          {"rgba16", 6, 16, false, false},   {"rgba16-see-through", 6, 16, false, true},
                          {"grey-alpha", 4, 8, false, true},  {"rgb", 2, 8, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colorType == 6 ? 4 : c.colorType == 4 ? 2 : 3;
        const int bytes = c.bitDepth / 8;
        std::vector<uint8_t> samples(size_t(w) * h * channels * bytes, 0);
        std::vector<uint8_t> expected;
        for (uint32_t i = 0; i < w * h; ++i) {
            for (int k = 0; k < channels; ++k) {
                const bool alpha = (channels == 4 && k == 3) || (channels == 2 && k == 1);
                const uint8_t value = alpha ? (c.oneTransparent && i == 7 ? 0x80 : 0xFF) : uint8_t(i * 13 + k * 50);
                for (int b = 0; b < bytes; ++b)
                    samples[(size_t(i) * channels + k) * bytes + b] = value;
            }
            for (int k = 0; k < 3; ++k)
                expected.push_back(uint8_t(i * 13 + (channels == 2 ? 0 : k) * 50));
        }
        PngWriteOptions options;
        options.width = w;
        options.height = h;
        options.colorType = c.colorType;
        options.bitDepth = c.bitDepth;
        options.interlaced = c.interlaced;
        const std::string path = WritePngFile(dir, std::string(c.name) + ".png", options, samples);
        PngPicture png;
        std::string error;
        ASSERT_TRUE(ReadPng(path, PngConversion::ToRgb8, &png, &error)) << error;
        EXPECT_EQ(png.opaque, !c.oneTransparent);
        EXPECT_EQ(png.rgb, expected);
    }
    // A palette entry made transparent by the chunk, used by one texel, and the same chunk unused.
    PngWriteOptions palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = 3;
    palette.palette = {10, 20, 30, 40, 50, 60};
    palette.transparency = {255, 0};
    for (const auto& [indices, opaque] : {std::pair<std::vector<uint8_t>, bool>{{0, 1}, false}, {{0, 0}, true}}) {
        const std::string path = WritePngFile(dir, "palette.png", palette, indices);
        PngPicture png;
        std::string error;
        ASSERT_TRUE(ReadPng(path, PngConversion::ToRgb8, &png, &error)) << error;
        EXPECT_EQ(png.opaque, opaque);
        EXPECT_EQ(png.rgb[0], 10);
    }
}

TEST_F(PictureRead, StopsWhenCancelledWithoutAMessage) {
    const std::string jpeg = MakeJpeg(dir, "photo.jpg", 64, 64, "-quality 80");
    const std::string png = WritePng8File(dir, "photo.png", 64, 64, 3, PatternPixels(64, 64, 3));
    PngWriteOptions interlacedOptions;
    interlacedOptions.width = interlacedOptions.height = 64;
    interlacedOptions.interlaced = true;
    const std::string interlaced =
        WritePngFile(dir, "interlaced.png", interlacedOptions, PatternPixels(64, 64, 3));
    std::atomic<bool> cancel{true};
    PictureReadOptions options;
    options.cancel = &cancel;
    for (const std::string& path : {jpeg, png, interlaced}) {
        RgbPicture picture;
        std::string error;
        EXPECT_EQ(ReadPicture(path, options, &picture, &error), ReadStatus::Cancelled) << path;
        EXPECT_EQ(error, "") << path;
        EXPECT_TRUE(picture.rgb.empty()) << path;
        cancel = false;
        EXPECT_EQ(ReadPicture(path, options, &picture, &error), ReadStatus::Read) << path << ": " << error;
        EXPECT_EQ(picture.rgb.size(), 64u * 64 * 3);
        cancel = true;
    }
}

// The contents decide the reader; a .jpg that holds no JPEG says so, other names keep the
// readers' and the registry's own words.
TEST_F(PictureRead, RefusesByContentAndName) {
    const std::string text = "hello\n";
    struct Case {
        std::string name, message;
    };
    const Case cases[] = {
        {"notes.jpg", "$: not a JPEG file"},
        {"notes.JPEG", "$: not a JPEG file"},
        {"notes.png", "$: not a PNG file"},
        {"notes.txt", "ImageFormatManager - Cannot find any plugin for 'txt' (unknown format)"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        std::string expected = c.message;
        if (expected[0] == '$')
            expected.replace(0, 1, path);
        RgbPicture picture;
        std::string error;
        EXPECT_EQ(ReadPicture(path, {}, &picture, &error), ReadStatus::Failed) << c.name;
        EXPECT_EQ(error, expected);
    }
    // A PNG file named .jpg is still a picture.
    const std::string png = WritePng8File(dir, "really-png.jpg", 8, 8, 3, PatternPixels(8, 8, 3));
    RgbPicture picture;
    std::string error;
    PictureFacts facts;
    EXPECT_EQ(ReadPicture(png, {}, &picture, &error, &facts), ReadStatus::Read) << error;
    EXPECT_TRUE(facts.isPng);
    EXPECT_EQ(picture.rgb, PatternPixels(8, 8, 3));
}

// Only regular files are read, and refusing the others never waits: opening a FIFO for
// reading would block until some other process writes to it. Each read runs in a child that an
// alarm ends, so a read that blocks fails the test instead of hanging it.
TEST_F(PictureRead, RefusesWhatIsNotARegularFileAtOnce) {
    const std::string fifo = dir.file("pic.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoPng = dir.file("pic.png");
    ASSERT_EQ(::mkfifo(fifoPng.c_str(), 0600), 0);
    const std::string folder = dir.file("album.jpg");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {fifo, fifo + ": is not a regular file (a FIFO, a device or a socket), not a picture file"},
        {fifoPng, fifoPng + ": is not a regular file (a FIFO, a device or a socket), not a picture file"},
        {"/dev/zero", "/dev/zero: is not a regular file (a FIFO, a device or a socket), not a picture file"},
        {folder, folder + ": is a folder, not a picture file"},
        {dir.file("missing.jpg"), dir.file("missing.jpg") + ": cannot open (No such file or directory)"},
    };
    for (const Case& c : cases) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(5);
            RgbPicture picture;
            std::string error;
            const bool refused =
                ReadPicture(c.path, {}, &picture, &error) == ReadStatus::Failed && error == c.message;
            RgbPicture again;
            std::string libraryError;
            const bool libraryRefused = !LoadPictureThroughImageLibrary(c.path, &again, &libraryError);
            std::_Exit(refused && libraryRefused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.path << (WIFSIGNALED(status) ? ": the read blocked" : ": another message than " + c.message);
    }
}

} // namespace
