// The image library's failure hook: it sees each failure's message, exactly as standard error has
// it, before the process ends.
#include "image_failure.h"
#include "load_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

void EchoToStandardError(const char* message) {
    std::fprintf(stderr, "|hook:%s", message);
}

struct FailureCase {
    const char* name;
    std::function<void(const TempDir& dir)> fail;
    std::string message; // "%s" stands for the test's folder
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// A 2 x 2 PNG with an unknown ancillary chunk after its header that claims nearly 2 GiB: libpng
// warns of it ("chunk data is too large") before the read fails.
std::string PngWithAHugeChunk(const TempDir& dir) {
    const std::string path = WritePng8File(dir, "huge-chunk.png", 2, 2, 3, PatternPixels(2, 2, 3));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    bytes.insert(afterHeader, std::string("\x7f\xff\xff\xf0juNk", 8));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

class ImageFailureHook : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ImageFailureHook, GetsTheMessageThatStandardErrorHasBeforeTheExit) {
    const FailureCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir.file("");
    std::string message = c.message;
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, folder);
    EXPECT_EXIT(
        {
            SetImageFailureHook(EchoToStandardError);
            c.fail(dir);
        },
        ::testing::ExitedWithCode(255), Exactly(message + "|hook:" + message));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ImageFailureHook,
    ::testing::Values(
        FailureCase{"NoExtension", [](const TempDir&) { Image::load("pipes"); },
                    "Image - Cannot determine file type ('pipes')"},
        FailureCase{"UnknownFormat", [](const TempDir&) { Image::load("pipes.bmp"); },
                    "ImageFormatManager - Cannot find any plugin for 'bmp' (unknown format)"},
        FailureCase{"MissingFile", [](const TempDir& dir) { Image::load(dir.file("none.png").c_str()); },
                    "ImageFormat_PNG::load - cannot open %snone.png"},
        FailureCase{"WrongLayout",
                    [](const TempDir& dir) {
                        loadImage<ImageRGB>(WritePng8File(dir, "rgba.png", 2, 2, 4, PatternPixels(2, 2, 4)).c_str());
                    },
                    "loadImage<> - Image format mismatch! (%srgba.png)"},
        // Only the loader's message: none of libpng's own warnings before it.
        FailureCase{"HugeAncillaryChunk", [](const TempDir& dir) { Image::load(PngWithAHugeChunk(dir).c_str()); },
                    "ImageFormat_PNG::load - corrupted PNG file (%shuge-chunk.png): Read Error"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

} // namespace
