// dump writes the bytes of the four textures of the first build after start, and preview paints
// the first map. Both run in a child process, whose generator is fresh.
#include "tool_runner.h"

#include "load_image.h"
#include "tile_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Pixels of one dumped texture, rows one after another at four bytes a texel. at() does no range
// check: in a 128 x 128 map, at(127, 127) is byte (127 * 128 + 127) * 4 = 65532, the start of the
// last texel.
struct Rgba {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &bytes[(size_t(y) * width + x) * 4]; }
};

// Reads one dumped file, which must be 8-bit RGBA.
Rgba ReadDumped(const std::string& path) {
    PngPicture probe;
    std::string error;
    // These are EXPECTs because a function that returns a value cannot use ASSERT, so reading goes
    // on after a mismatch. The probe asks for no conversion, which makes the depth and colour type
    // checked here those of the file; type 6 is RGBA.
    EXPECT_TRUE(ReadPng(path, PngConversion::None, &probe, &error)) << error;
    EXPECT_EQ(probe.header.bitDepth, 8) << path;
    EXPECT_EQ(probe.header.colorType, 6) << path << " is " << DescribePngLayout(probe.header);
    std::unique_ptr<ImageRGBA> image(loadImage<ImageRGBA>(path.c_str()));
    Rgba out;
    out.width = image->getWidth();
    out.height = image->getHeight();
    // Copied, since the image and its buffer are freed when this function returns.
    out.bytes.assign(image->getData(), image->getData() + size_t(out.width) * out.height * 4);
    return out;
}

// The tool runs once for the whole suite and the tests share its output folder, so they must only
// read from it.
class DumpOfPipes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const ToolRun run = RunTileSetTool({"dump", MediaFile("pipes"), s_dir->file("out")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        // Cleared so that no dangling pointer stays behind between repeated runs of the suite.
        s_dir = nullptr;
    }
    // The "out" folder here must match the one given to the tool in SetUpTestSuite.
    static std::string File(const std::string& name) { return s_dir->file("out/" + name + ".png"); }
    static TempDir* s_dir;
};
TempDir* DumpOfPipes::s_dir = nullptr;

// Compares complete sorted name lists, so a missing file and an extra one both fail: 1 + 7 + 16 *
// 7 + 9 = 129 names.
TEST_F(DumpOfPipes, WritesEveryLevelOfEveryTextureAndNothingMore) {
    std::vector<std::string> expected = {"tilemap"};
    for (int l = 0; l < 7; ++l)
        expected.push_back("packed-" + std::to_string(l));
    for (int t = 0; t < 16; ++t)
        for (int l = 0; l < 7; ++l)
            expected.push_back("array-" + std::to_string(t) + "-" + std::to_string(l));
    for (int l = 0; l < 9; ++l)
        expected.push_back("prefiltered-" + std::to_string(l));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(s_dir->file("out")))
        written.push_back(entry.path().stem().string());
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
}

// Halving gives 256 down to 4 for the packed levels, where a tile is one texel, 64 down to 1 for
// the slices, and 256 down to 1 for the nine pre-filtered levels.
TEST_F(DumpOfPipes, LevelsHaveTheSizesOfA256Set) {
    for (int l = 0; l < 7; ++l) {
        const Rgba packed = ReadDumped(File("packed-" + std::to_string(l)));
        EXPECT_EQ(packed.width, 256u >> l);
        EXPECT_EQ(packed.height, 256u >> l);
        for (int t : {0, 9, 15}) {
            const Rgba slice = ReadDumped(File("array-" + std::to_string(t) + "-" + std::to_string(l)));
            EXPECT_EQ(slice.width, 64u >> l);
            EXPECT_EQ(slice.height, 64u >> l);
        }
    }
    for (int l = 0; l < 9; ++l) {
        const Rgba level = ReadDumped(File("prefiltered-" + std::to_string(l)));
        EXPECT_EQ(level.width, 256u >> l);
        EXPECT_EQ(level.height, 256u >> l);
    }
    const Rgba map = ReadDumped(File("tilemap"));
    EXPECT_EQ(map.width, 128u);
    EXPECT_EQ(map.height, 128u);
}

TEST_F(DumpOfPipes, TileMapIsTheFirstMapAfterStart) {
    const Rgba map = ReadDumped(File("tilemap"));
    // A map texel holds its own tile, then the tiles to the right, below, and diagonally below
    // right: 0, 12, 4, 5 in the first corner.
    EXPECT_EQ(std::vector<uint8_t>(map.at(0, 0), map.at(0, 0) + 4), (std::vector<uint8_t>{0, 12, 4, 5}));
    const int row0[8] = {0, 12, 9, 2, 2, 15, 12, 4};
    for (uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(map.at(x, 0)[0], row0[x]) << "T(" << x << ", 0)";
    // The last corner has no neighbours on those sides, and its three neighbour bytes are 0. Its
    // own tile is not checked.
    EXPECT_EQ(std::vector<uint8_t>(map.at(127, 127) + 1, map.at(127, 127) + 4),
              (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(DumpOfPipes, BytesAreThoseOfTheCpuBuild) {
    // The tile map, and the pre-filtered map painted from it, are those of the first build
    // after start only in a process that has not drawn a map before; a repeated run of this
    // test in one process compares the rest.
    static int s_builds = 0;
    // True on the first run of this test in the process. The counter does not see maps drawn
    // elsewhere, so tests that run earlier in this process must not draw one.
    const bool firstBuild = s_builds++ == 0;
    TileSetBuild build = BuildTileSetCpu(LoadTileSetRGBA(MediaFile("pipes").c_str()));
    // The dumped size sets how many bytes are compared, so the built buffer must be at least that
    // long.
    auto same = [](const Rgba& dumped, const uint8_t* bytes, const std::string& what) {
        EXPECT_TRUE(std::equal(dumped.bytes.begin(), dumped.bytes.end(), bytes)) << what;
    };
    for (size_t l = 0; l < build.packed.size(); ++l)
        same(ReadDumped(File("packed-" + std::to_string(l))), build.packed[l]->getData(),
             "packed " + std::to_string(l));
    for (int t = 0; t < 16; ++t)
        for (int l = 0; l < build.array.levels; ++l)
            same(ReadDumped(File("array-" + std::to_string(t) + "-" + std::to_string(l))),
                 build.array.level(t, l), "array " + std::to_string(t) + " " + std::to_string(l));
    // What follows depends on the random map, which a later build in the same process draws
    // differently from the child's first.
    if (!firstBuild)
        return;
    same(ReadDumped(File("tilemap")), build.tileMap.data(), "tilemap");
    for (size_t l = 0; l < build.preFiltered.levels.size(); ++l)
        same(ReadDumped(File("prefiltered-" + std::to_string(l))), build.preFiltered.levels[l]->getData(),
             "prefiltered " + std::to_string(l));
}

TEST_F(DumpOfPipes, TexturesFollowTheirOwnRules) {
    // "Packed" level 0 is the picture with alpha 0.
    const TileSetPicture picture = ReadTileSetFile(MediaFile("pipes"));
    const Rgba packed = ReadDumped(File("packed-0"));
    // Texel i starts at byte 3 * i in the picture and 4 * i in the dump, so this also pins the row
    // order as unflipped.
    for (uint32_t i = 0; i < 256 * 256; ++i) {
        ASSERT_EQ(packed.bytes[4 * i + 3], 0) << i;
        ASSERT_TRUE(
            std::equal(picture.rgb.begin() + 3 * i, picture.rgb.begin() + 3 * i + 3, &packed.bytes[4 * i]));
    }
    // Slice 6 is column 2, row 1 of the picture; alpha is 255 but in the one-texel level.
    const Rgba slice6 = ReadDumped(File("array-6-0"));
    // Tiles are numbered along rows of four, 1 * 4 + 2 = 6, so this slice covers x 128 to 191 and
    // y 64 to 127 of the picture.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            ASSERT_TRUE(std::equal(slice6.at(x, y), slice6.at(x, y) + 3, picture.texel(6, x, y)));
            ASSERT_EQ(slice6.at(x, y)[3], 255);
        }
    EXPECT_EQ(ReadDumped(File("array-6-6")).at(0, 0)[3], 0);
    // "PreFiltered": two texels per map cell in its tile's colour, alpha 255 only in level 0.
    const Rgba pf = ReadDumped(File("prefiltered-0"));
    // Level 6 of a slice is a single texel, which serves as the tile's colour.
    const Rgba tile0 = ReadDumped(File("array-0-6")), tile12 = ReadDumped(File("array-12-6"));
    // Texels 1 and 2 lie on either side of the border between the first two cells, whose tiles are
    // 0 and 12; a shift by one texel would show.
    for (uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(std::vector<uint8_t>(pf.at(1, y), pf.at(1, y) + 4),
                  (std::vector<uint8_t>{tile0.at(0, 0)[0], tile0.at(0, 0)[1], tile0.at(0, 0)[2], 255}));
        EXPECT_EQ(std::vector<uint8_t>(pf.at(2, y), pf.at(2, y) + 4),
                  (std::vector<uint8_t>{tile12.at(0, 0)[0], tile12.at(0, 0)[1], tile12.at(0, 0)[2], 255}));
    }
    EXPECT_EQ(ReadDumped(File("prefiltered-1")).at(0, 0)[3], 0);
    EXPECT_EQ(ReadDumped(File("prefiltered-8")).at(0, 0)[3], 0);
}

// With one texel per tile, the only level is also the one-texel level, hence alpha 0. The red
// value 16 * t differs for each tile and fits a byte up to 240; slice 9 must show 16 * 9 = 144.
TEST(Dump, OfA4x4SetWritesOneLevelEach) {
    TempDir dir;
    TileSetPicture tiny(1);
    for (int t = 0; t < 16; ++t)
        tiny.texel(t, 0, 0)[0] = uint8_t(16 * t);
    const ToolRun run = RunTileSetTool({"dump", WriteTileSetFile(dir, "tiny.png", tiny), dir.file("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/packed-0.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/packed-1.png")));
    const Rgba slice = ReadDumped(dir.file("out/array-9-0.png"));
    EXPECT_EQ(slice.width, 1u);
    EXPECT_EQ(std::vector<uint8_t>(slice.at(0, 0), slice.at(0, 0) + 4), (std::vector<uint8_t>{144, 0, 0, 0}));
}

TEST(Preview, PaintsTheCellsOfTheFirstMapFromTheirTiles) {
    TempDir dir;
    const std::string out = dir.file("preview.png");
    const ToolRun run = RunTileSetTool({"preview", MediaFile("flat"), out, "--cells", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TileSetPicture tiles = ReadTileSetFile(MediaFile("flat"));
    PngPicture preview;
    std::string error;
    ASSERT_TRUE(ReadPng(out, PngConversion::None, &preview, &error)) << error;
    // The preview keeps tiles at full size, three a side; the offsets computed below rely on these
    // dimensions.
    ASSERT_EQ(preview.width, 3 * tiles.tile);
    ASSERT_EQ(preview.height, 3 * tiles.tile);
    // The first map: T(0..2, 0) = 0, 12, 9; T(0..2, 1) = 4, 5, 11; T(0, 2) = 9.
    const int cells[3][3] = {{0, 12, 9}, {4, 5, 11}, {9, -1, -1}};
    for (uint32_t cy = 0; cy < 3; ++cy)
        for (uint32_t cx = 0; cx < 3; ++cx) {
            if (cells[cy][cx] < 0)
                continue;
            // Compares one tile row at a time, as a row is contiguous in both pictures. With
            // 64-texel tiles, row 2 of cell (1, 1) would start at byte ((64 + 2) * 192 + 64) * 3 =
            // 38208 of the preview.
            for (uint32_t y = 0; y < tiles.tile; ++y)
                ASSERT_TRUE(std::equal(
                    tiles.texel(cells[cy][cx], 0, y), tiles.texel(cells[cy][cx], 0, y) + 3 * tiles.tile,
                    &preview.rgb[((cy * tiles.tile + y) * preview.width + cx * tiles.tile) * 3]))
                    << "cell " << cx << ", " << cy << " row " << y;
        }
}

} // namespace
