// The JPEG decoder under the plug-in: decoding at a reduced size, stopping on the caller's flag,
// memory that follows the data, the warnings real photographs carry, EXIF orientation and CMYK.
#include "image.h"
#include "jpeg_decode.h"
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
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

} // namespace
