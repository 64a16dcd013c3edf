// The real program, driven with real clicks, when a tile-set file is deleted or damaged while it
// runs: the row's click ends it with the image library's message and exit code -1, never a crash.
#include "program_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The "Flat" row, the last of the tile-set list, in a 1024 x 768 window.
const char kFlatRow[] = "920 405";

using Damage = std::function<void(const std::string& path)>;

struct TileSetCase {
    const char* name;
    Damage damage;
    const char* message; // the start of what the program writes
};

void PrintTo(const TileSetCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> Flat(uint32_t side, int channels) {
    return std::vector<uint8_t>(size_t(side) * side * channels, 128);
}

void Truncate(const std::string& path, size_t keep) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes.resize(std::min(keep, bytes.size()));
    WriteFileBytes(path, bytes);
}

class DamagedTileSet : public ::testing::TestWithParam<TileSetCase> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
    }
};

TEST_P(DamagedTileSet, ClickingItsRowEndsWithTheImageLibrarysMessage) {
    const TileSetCase& c = GetParam();
    ProgramSandbox sandbox;
    sandbox.start({"-width:1024", "-height:768"});
    std::string instead;
    const std::string window = sandbox.window(30, &instead);
    ASSERT_FALSE(window.empty()) << "no window: " << instead;

    // Damaged only now: the start-up built the pipes from a good file, and the flat file was
    // sound when the list was filled.
    c.damage(sandbox.media("4x4.flat.png"));
    // Raised first: a window left over by another program may lie on top. The pointer comes in
    // from elsewhere, as a hand's would.
    ASSERT_TRUE(Xdotool("windowraise " + window + " mousemove --window " + window + " 400 400 sleep 0.1" +
                        " mousemove --window " + window + " " + kFlatRow + " click 1"));

    const ProgramEnd end = sandbox.wait(30);
    ASSERT_FALSE(end.timedOut) << "still running after the click; stderr:\n" << end.err;
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal << "; stderr:\n" << end.err;
    EXPECT_EQ(end.exitCode, 255) << end.err;
    EXPECT_EQ(end.err.rfind(c.message, 0), 0u) << "stderr:\n" << end.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedTileSet,
    ::testing::Values(
        TileSetCase{"Deleted", [](const std::string& path) { std::filesystem::remove(path); },
                    "ImageFormat_PNG::load - cannot open 4x4.flat.png"},
        TileSetCase{"Truncated", [](const std::string& path) { Truncate(path, 200); },
                    "ImageFormat_PNG::load - corrupted PNG file (4x4.flat.png): "},
        TileSetCase{"HeaderOnly", [](const std::string& path) { Truncate(path, 33); },
                    "ImageFormat_PNG::load - corrupted PNG file (4x4.flat.png): "},
        TileSetCase{"Empty", [](const std::string& path) { Truncate(path, 0); },
                    "ImageFormat_PNG::load - corrupted PNG file (4x4.flat.png): "},
        TileSetCase{"NotAPicture", [](const std::string& path) { WriteText(path, "4x4 tiles, honest\n"); },
                    "ImageFormat_PNG::load - corrupted PNG file (4x4.flat.png): "},
        TileSetCase{"AFolder",
                    [](const std::string& path) {
                        std::filesystem::remove(path);
                        std::filesystem::create_directory(path);
                    },
                    "ImageFormat_PNG::load - corrupted PNG file (4x4.flat.png): "},
        TileSetCase{
            "WithAlpha",
            [](const std::string& path) { ASSERT_TRUE(writePng8(path, 256, 256, 4, Flat(256, 4).data())); },
            "loadImage<> - Image format mismatch! (4x4.flat.png)"},
        TileSetCase{"SixteenBit",
                    [](const std::string& path) {
                        PngWriteOptions options;
                        options.width = options.height = 64;
                        options.bitDepth = 16;
                        ASSERT_TRUE(writePng(path, options, Flat(64, 6).data()));
                    },
                    "ImageFormat_PNG::load - unsupported bit depth (16 bit in 4x4.flat.png)"},
        // A header that promises far more than the file holds: refused before the allocation.
        TileSetCase{
            "HugeHeader",
            [](const std::string& path) {
                PngFile png = ParsePng(ReadFileBytes(path));
                WriteBigEndian32(png.chunks.at(0).data.data(), 40000);
                WriteBigEndian32(png.chunks.at(0).data.data() + 4, 40000);
                WriteFileBytes(path, SerializePng(png));
            },
            "ImageFormat_PNG::load - image too large to decode (40000 x 40000 pixels in 4x4.flat.png)"},
        // A chunk whose checksum no longer matches its data.
        TileSetCase{"BadChecksum",
                    [](const std::string& path) {
                        PngFile png = ParsePng(ReadFileBytes(path));
                        for (PngChunk& chunk : png.chunks)
                            if (chunk.type == "IDAT")
                                chunk.crc ^= 0x5A5A5A5Au;
                        WriteFileBytes(path, SerializePng(png, false));
                    },
                    "ImageFormat_PNG::load - corrupted PNG file (4x4.flat.png): "},
        TileSetCase{"NotSquare",
                    [](const std::string& path) {
                        std::vector<uint8_t> pixels(size_t(256) * 128 * 3, 90);
                        ASSERT_TRUE(writePng8(path, 256, 128, 3, pixels.data()));
                    },
                    "TileSet::load - unsupported tile set size (256 x 128 in 4x4.flat.png)"}),
    [](const ::testing::TestParamInfo<TileSetCase>& param) { return std::string(param.param.name); });

} // namespace
