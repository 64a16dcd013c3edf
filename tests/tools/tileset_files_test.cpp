// The shipped tile sets keep the format rules and their layout; check catches sets that do not.
#include "tileset_check.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The report line of one tile edge, e.g. "tile  0 right (colour 0)", or "" when missing.
std::string ReportLine(const std::string& report, const std::string& edge) {
    const size_t start = report.find(edge);
    if (start == std::string::npos)
        return "";
    return report.substr(start, report.find('\n', start) - start);
}

const char* const kShippedSets[] = {"pebbles", "leopard", "candies", "peppers",
                                    "pipes",   "towel",   "borders", "flat"};

class ShippedTileSet : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedTileSet, IsAn8BitRgbSquareOfFourPowerOfTwoTilesAtLeast256Wide) {
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(MediaFile(GetParam()), PngConversion::None, &picture, &error)) << error;
    EXPECT_EQ(picture.header.bitDepth, 8);
    EXPECT_EQ(picture.header.colorType, 2) << DescribePngLayout(picture.header);
    EXPECT_FALSE(picture.header.hasTransparency);
    EXPECT_EQ(picture.header.width, picture.header.height);
    EXPECT_GE(picture.header.width, 256u);
    const uint32_t tile = picture.header.width / 4;
    EXPECT_EQ(picture.header.width % 4, 0u);
    EXPECT_EQ(tile & (tile - 1), 0u);
}

TEST_P(ShippedTileSet, PassesCheckWithEveryEdgeMatching) {
    const ToolRun run = RunTileSetTool({"check", MediaFile(GetParam())});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("MISMATCH"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(MediaFile(GetParam()) + ": ok"), std::string::npos) << run.out;
}

TEST_P(ShippedTileSet, FailsCheckWithTwoTilesSwapped) {
    const TileSetPicture shipped = ReadTileSetFile(MediaFile(GetParam()));
    // Tiles 5 (0 1 | 0 1) and 10 (1 1 | 1 1) differ in three of their four edges; 0 and 15 in two.
    for (const auto& [a, b] : {std::pair<int, int>{5, 10}, {0, 15}}) {
        TileSetPicture swapped = shipped;
        for (uint32_t y = 0; y < swapped.tile; ++y)
            std::swap_ranges(swapped.texel(a, 0, y), swapped.texel(a, 0, y) + 3 * swapped.tile,
                             swapped.texel(b, 0, y));
        TempDir dir;
        const ToolRun run = RunTileSetTool({"check", WriteTileSetFile(dir, "swapped.png", swapped)});
        EXPECT_EQ(run.exitCode, 1) << GetParam() << ": tiles " << a << " and " << b << "\n" << run.out;
        EXPECT_NE(run.out.find("FAILED"), std::string::npos) << run.out;
        // Both places hold a tile whose edges differ from the layout's somewhere.
        for (int t : {a, b}) {
            bool reported = false;
            for (const char* side : {"left ", "right", "upper", "lower"}) {
                const std::string edge =
                    std::string("tile ") + (t < 10 ? " " : "") + std::to_string(t) + " " + side;
                reported = reported || ReportLine(run.out, edge).find("MISMATCH") != std::string::npos;
            }
            EXPECT_TRUE(reported) << GetParam() << ": tile " << t << "\n" << run.out;
        }
    }
}

// Not only those two: wherever some two tiles swapped pass the check, it cannot tell that set
// put together wrongly from the right one (the earlier Peppers and Towel had such pairs, since
// the two colours of an edge came out alike where the corner piece covers both strips' ends).
TEST_P(ShippedTileSet, FailsTheEdgeCheckWithAnyTwoTilesSwapped) {
    const TileSetPicture shipped = ReadTileSetFile(MediaFile(GetParam()));
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            TileSetPicture swapped = shipped;
            for (uint32_t y = 0; y < swapped.tile; ++y)
                std::swap_ranges(swapped.texel(a, 0, y), swapped.texel(a, 0, y) + 3 * swapped.tile,
                                 swapped.texel(b, 0, y));
            const std::vector<EdgeReport> edges = CheckTileSetEdges(swapped);
            EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [](const EdgeReport& e) { return !e.ok; }))
                << GetParam() << ": tiles " << a << " and " << b << " swapped pass the check";
        }
}

INSTANTIATE_TEST_SUITE_P(Media, ShippedTileSet, ::testing::ValuesIn(kShippedSets));

TEST(CheckReport, NamesEachEdgeOfEachTileWithItsColour) {
    const ToolRun run = RunTileSetTool({"check", MediaFile("flat")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Tile 6 is column 2 (1 1), row 1 (0 1); tile 15 is column 3 (1 0), row 3 (1 0).
    for (const char* line :
         {"tile  6 left  (colour 1)", "tile  6 right (colour 1)", "tile  6 upper (colour 0)",
          "tile  6 lower (colour 1)", "tile 15 right (colour 0)", "tile 15 upper (colour 1)"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // The header, the rule, one line per edge, the measures (a heading, grid, two seam scores, two
    // block scores, no contrast without the sample) and the verdict.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 2 + 64 + 7 + 1) << run.out;
}

TEST(CheckReport, GivesTheMeasuresAndFailsAMissedTargetOnlyWhenStrict) {
    // Of the drawn sets only Flat hides its grid: Pipes and Borders are designs on it. The
    // made sets show seams or the grid on maps their make never saw.
    struct Case {
        const char* set;
        bool missed;
    };
    for (const Case& c :
         {Case{"pebbles", true}, Case{"leopard", true}, Case{"candies", true}, Case{"peppers", true},
          Case{"towel", true}, Case{"flat", false}, Case{"pipes", true}, Case{"borders", true}}) {
        const ToolRun plain = RunTileSetTool({"check", MediaFile(c.set)});
        EXPECT_EQ(plain.exitCode, 0) << c.set << "\n" << plain.out;
        for (const char* line : {"  grid score ", "  seam score, sharp ", "  seam score, blurred ", "  block score, tone ",
                                 "  block score, hue "})
            EXPECT_NE(plain.out.find(line), std::string::npos) << line << "\n" << plain.out;
        EXPECT_EQ(plain.out.find("MISSED") != std::string::npos, c.missed) << c.set << "\n" << plain.out;
        const ToolRun strict = RunTileSetTool({"check", "--strict", MediaFile(c.set)});
        EXPECT_EQ(strict.exitCode, c.missed ? 1 : 0) << c.set << "\n" << strict.out;
        EXPECT_EQ(strict.out.find("FAILED (--strict): ") != std::string::npos, c.missed) << strict.out;
    }
}

TEST(CheckReport, ARunOfWrongTexelsAlongAnEdgeFailsButTheCornerTexelDoesNot) {
    // Four tiles meet at a corner texel and no edge colour decides it, so check leaves it out.
    const TileSetPicture flat = ReadTileSetFile(MediaFile("flat"));
    const uint32_t n = flat.tile;
    TempDir dir;
    struct Case {
        uint32_t firstRow, rows;
        int exitCode;
    };
    for (const Case& c : {Case{n / 2, n / 8, 1}, Case{0, 1, 0}, Case{n - 1, 1, 0}}) {
        TileSetPicture changed = flat;
        for (uint32_t y = c.firstRow; y < c.firstRow + c.rows; ++y)
            std::memset(changed.texel(0, n - 1, y), 255, 3);
        const ToolRun run = RunTileSetTool({"check", WriteTileSetFile(dir, "changed.png", changed)});
        EXPECT_EQ(run.exitCode, c.exitCode) << "rows from " << c.firstRow << "\n" << run.out;
        const std::string line = ReportLine(run.out, "tile  0 right (colour 0)");
        EXPECT_EQ(line.find("MISMATCH") != std::string::npos, c.exitCode == 1) << line;
    }
}

} // namespace
