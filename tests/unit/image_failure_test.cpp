// The image library's failure hook: it sees each failure's message, exactly as standard error has
// it, before the process ends.
#include "image_failure.h"
#include "load_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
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
                    "loadImage<> - Image format mismatch! (%srgba.png)"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

} // namespace
