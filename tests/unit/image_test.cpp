// The image containers, the RGB-to-RGBA conversion and the format registry.
#include "format_registry.h"
#include "image.h"
#include "png_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Checks the pixel containers, the conversion from RGB to RGBA, and the choice of a plug-in by
// file extension. The registry is a single object shared by these tests, and plug-ins registered
// in one remain there for the next, so the recording plug-ins are static and use extensions of
// their own, except where a clash is the point. Names that match no plug-in end the process, so
// they are tried in death tests.
TEST(ImageContainers, NewImagesAreZeroAndReportTheirShape) {
    ImageRGB rgb(5, 3);
    ImageRGBA rgba(3, 5);
    EXPECT_EQ(rgb.getWidth(), 5u);
    EXPECT_EQ(rgb.getHeight(), 3u);
    EXPECT_EQ(rgb.getNumComponents(), 3);
    EXPECT_EQ(rgba.getNumComponents(), 4);
    EXPECT_EQ(rgb.getData(), rgb.getRawData());
    EXPECT_TRUE(std::all_of(rgb.getData(), rgb.getData() + 5 * 3 * 3, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(rgba.getData(), rgba.getData() + 3 * 5 * 4, [](uint8_t b) { return b == 0; }));
}

TEST(ImageContainers, PixelsAreRowMajorWithoutGaps) {
    ImageRGBA image(2, 2);
    uint8_t* data = image.getData();
    // Column 1 of row 0 starts at byte 4, column 0 of row 1 at byte 8.
    data[4] = 7;
    data[8] = 9;
    EXPECT_EQ(data[(0 * 2 + 1) * 4], 7);
    EXPECT_EQ(data[(1 * 2 + 0) * 4], 9);
}

TEST(ConvertToRGBA, CopiesColourInPlaceAndLeavesAlphaZero) {
    // Seven RGB pixels take 21 bytes, not a multiple of 4, so a conversion that assumed padded
    // rows would go wrong from the second row on.
    const uint32_t w = 7, h = 3;
    ImageRGB source(w, h);
    const auto pixels = PatternPixels(w, h, 3);
    std::copy(pixels.begin(), pixels.end(), source.getData());

    std::unique_ptr<ImageRGBA> converted(source.convertToRGBA());
    ASSERT_EQ(converted->getWidth(), w);
    ASSERT_EQ(converted->getHeight(), h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The same pixel index is scaled by 3 in the source and by 4 in the result: x = 2, y =
            // 1 is pixel 9, at byte 27 and byte 36.
            const uint8_t* s = &pixels[(y * w + x) * 3];
            const uint8_t* d = converted->getData() + (y * w + x) * 4;
            ASSERT_EQ(d[0], s[0]);
            ASSERT_EQ(d[1], s[1]);
            ASSERT_EQ(d[2], s[2]);
            ASSERT_EQ(d[3], 0) << "alpha of a converted image is 0, not 255";
        }
    }
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), source.getData())) << "the source is unchanged";
}

TEST(ConvertToRGBA, ResultOutlivesTheSource) {
    auto* source = new ImageRGB(1, 1);
    source->getData()[0] = 10;
    source->getData()[1] = 20;
    source->getData()[2] = 30;
    std::unique_ptr<ImageRGBA> converted(source->convertToRGBA());
    // Deleting through the base class relies on Image having a virtual destructor. The result must
    // own its pixels, since it is read after the source is gone.
    delete static_cast<Image*>(source);
    const uint8_t* d = converted->getData();
    EXPECT_EQ(std::vector<uint8_t>(d, d + 4), (std::vector<uint8_t>{10, 20, 30, 0}));
}

// A plug-in that records the name it was asked to read.
class RecordingPlugin : public ImageFormat_plugin {
  public:
    explicit RecordingPlugin(const char* extension) : m_extension(extension) {}
    void save(const char*, Image*) override {}
    Image* load(const char* fileName) override {
        lastName = fileName;
        // The caller owns the new image; the tests put it in a unique_ptr.
        return new ImageRGB(1, 1);
    }
    const char* getExtension() override { return m_extension; }
    std::string lastName;

  private:
    // Only the pointer is kept, so the string must outlive the plug-in; the tests pass literals.
    const char* m_extension;
};

TEST(FormatRegistry, ChoosesThePluginByTheLastDotAndPassesTheWholeName) {
    static RecordingPlugin plugin("tst");
    ImageFormatManager::getInstance()->registerPlugin(&plugin);
    // The names cover an earlier dot in the file name, a dot in the folder name, and capitals. The
    // plug-in must receive each name as written, not in lower case.
    for (const char* name : {"a.b.tst", "dir.x/picture.TST", "plain.Tst"}) {
        std::unique_ptr<Image> image(Image::load(name));
        EXPECT_EQ(plugin.lastName, name);
    }
}

TEST(FormatRegistry, FirstRegistrationOfAnExtensionStays) {
    ImageFormatManager* registry = ImageFormatManager::getInstance();
    static RecordingPlugin intruder("png");
    registry->registerPlugin(&intruder);
    // The cast gives null for a RecordingPlugin, so it would expose the intruder having replaced
    // the PNG plug-in, in any of the three spellings.
    EXPECT_NE(dynamic_cast<ImageFormat_PNG*>(registry->getPlugin("png")), nullptr);
    EXPECT_NE(dynamic_cast<ImageFormat_PNG*>(registry->getPlugin("PNG")), nullptr);
    EXPECT_NE(dynamic_cast<ImageFormat_PNG*>(registry->getPlugin("Png")), nullptr);
}

// The program runs in the user's locale. In an 8-bit Turkish one the C library lower-cases 'I' to
// the dotless i (0xFD) and 'É' to 'é'; the registry changes A to Z only.
TEST(FormatRegistry, LowerCasesOnlyAToZWhateverTheLocale) {
    TempDir locales;
    if (!UseTurkishLocale(locales))
        GTEST_SKIP() << "localedef cannot make tr_TR.ISO-8859-9 (Debian package locales)";
    volatile unsigned char upper = 'I'; // the compiler would fold tolower('I') as in the C locale
    // Checks the test's own premise: if this locale lower-cased 'I' to 'i', the lookups below
    // would prove nothing.
    EXPECT_EQ(std::tolower(upper), 0xFD) << "the locale does not show the fault";
    static RecordingPlugin tif("tif"), accented("\xC9");
    ImageFormatManager::getInstance()->registerPlugin(&tif);
    ImageFormatManager::getInstance()->registerPlugin(&accented);
    // Lower-casing by the locale would turn TIF into a name with a dotless i, which does not match
    // the registered "tif".
    for (auto [file, plugin] : {std::pair{"picture.TIF", &tif}, std::pair{"picture.\xC9", &accented}}) {
        std::unique_ptr<Image> image(Image::load(file));
        EXPECT_EQ(plugin->lastName, file);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    UseCLocale();
}

struct NameCase {
    const char* name;
    const char* message;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class FormatRegistryFailure : public ::testing::TestWithParam<NameCase> {};

// EXPECT_EXIT runs the load in a child process, so the test program survives it. The cases show
// two stages: without a dot Image itself refuses the name, and with one the manager does, quoting
// the extension as typed ('BMP') although its lookup ignores case.
TEST_P(FormatRegistryFailure, EndsTheProcessWithItsMessage) {
    const NameCase& c = GetParam();
    EXPECT_EXIT(Image::load(c.name), ::testing::ExitedWithCode(255), Exactly(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FormatRegistryFailure,
    ::testing::Values(
        NameCase{"pipes", "Image - Cannot determine file type ('pipes')"},
        NameCase{"tiles/4x4", "Image - Cannot determine file type ('tiles/4x4')"},
        NameCase{"picture.", "ImageFormatManager - Cannot find any plugin for '' (unknown format)"},
        NameCase{"picture.bmp", "ImageFormatManager - Cannot find any plugin for 'bmp' (unknown format)"},
        NameCase{"picture.BMP", "ImageFormatManager - Cannot find any plugin for 'BMP' (unknown format)"},
        // The last dot may lie in a folder name; the extension is then the rest of the path.
        NameCase{"sets.v2/pipes",
                 "ImageFormatManager - Cannot find any plugin for 'v2/pipes' (unknown format)"}));

} // namespace
