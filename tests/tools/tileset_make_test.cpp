// make: tiles that continue one another exactly along equal edges, deterministic for a seed.
#include "jpeg_fixtures.h"
#include "tileset_figures.h"
#include "tileset_preview.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Runs make on samples generated here, then reads the written sets, sheets and reports back to
// verify them. Samples whose texels encode their own position show where each tile was cut from;
// wave, stripe and JPEG samples serve the tests of repeatability, reports and input formats. Most
// tests follow one path: write a sample into a temporary folder, run the tool, then inspect its
// files or its printed lines. Several pass the result on to check, so the two commands are also
// held to agree with each other.
constexpr uint32_t kTile = 16;

// A sample whose texels name their own place: red is x, green is y. Two tiles then continue
// one piece of the sample across an edge exactly when the texels facing each other across it
// are neighbours in the sample.
std::vector<uint8_t> PlaceNamingPixels(uint32_t width, uint32_t height) {
    // Both sides must be at most 256, since a channel holds one byte and a larger place would wrap
    // round to a small one. The 200 x 120 used below fits.
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 128;
        }
    return pixels;
}

// Runs make at the fixed tile size and reads the written set back. The caller picks the name, so
// sets of several seeds can lie side by side in one folder.
TileSetPicture Make(const TempDir& dir, const std::string& sample, uint64_t seed, const std::string& name) {
    const std::string out = dir.file(name);
    // At scale 1, so that the texels keep naming their places.
    const ToolRun run = RunTileSetTool({"make", "--from", sample, "--tile", std::to_string(kTile), "--scale", "1",
                                        "--seed", std::to_string(seed), "-o", out});
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadTileSetFile(out);
}

// Tries all 16 x 16 ordered pairs of tiles, a tile beside itself included, since a map may place
// any two together whose touching edges have the same colour.
TEST(Make, TilesContinueOnePieceOfTheSampleAcrossEveryEdgeOfEqualColour) {
    TempDir dir;
    const std::string sample = WritePng8File(dir, "places.png", 200, 120, 3, PlaceNamingPixels(200, 120));
    const TileSetPicture tiles = Make(dir, sample, 3, "set.png");
    ASSERT_EQ(tiles.side(), 4 * kTile);
    const uint32_t n = kTile;
    for (int a = 0; a < 16; ++a) {
        for (int b = 0; b < 16; ++b) {
            if (TileSideColour(a, TileSide::Right) == TileSideColour(b, TileSide::Left)) {
                // The whole column, corners included: the vertical edges own them.
                for (uint32_t y = 0; y < n; ++y) {
                    // The facing texels are the last column of the left tile and the first column
                    // of the right one.
                    const uint8_t* left = tiles.texel(a, n - 1, y);
                    const uint8_t* right = tiles.texel(b, 0, y);
                    // One step right in the sample adds one to red and leaves green alone: a left
                    // texel of (57, 30) must face (58, 30). A maker that repeated the edge column
                    // in both tiles would fail here.
                    ASSERT_EQ(int(right[0]), left[0] + 1) << "tiles " << a << " | " << b << ", row " << y;
                    ASSERT_EQ(right[1], left[1]) << "tiles " << a << " | " << b << ", row " << y;
                }
            }
            if (TileSideColour(a, TileSide::Lower) == TileSideColour(b, TileSide::Upper)) {
                // Runs from 1 to 14 for tiles of 16. The corner columns belong to the vertical
                // edges, whose colours may differ between two tiles that match above and below.
                for (uint32_t x = 1; x + 1 < n; ++x) {
                    const uint8_t* upper = tiles.texel(a, x, n - 1);
                    const uint8_t* lower = tiles.texel(b, x, 0);
                    // Across a horizontal edge it is green that grows by one, while red stays the
                    // same.
                    ASSERT_EQ(int(lower[1]), upper[1] + 1)
                        << "tiles " << a << " over " << b << ", column " << x;
                    ASSERT_EQ(lower[0], upper[0]) << "tiles " << a << " over " << b << ", column " << x;
                }
            }
        }
    }
}

// Complements the test above, which a maker would also pass if it cut both colours of an edge from
// one and the same place.
TEST(Make, EdgesOfDifferentColourComeFromDifferentPlaces) {
    TempDir dir;
    const std::string sample = WritePng8File(dir, "places.png", 200, 120, 3, PlaceNamingPixels(200, 120));
    const TileSetPicture tiles = Make(dir, sample, 3, "set.png");
    // Tile 0 has every edge of colour 0, tile 10 every edge of colour 1.
    const uint32_t n = kTile;
    // The middle of each side, for tiles of 16 the texels (0, 8), (15, 8), (8, 0) and (8, 15),
    // well away from the corners.
    for (const auto& [x, y] :
         {std::pair<uint32_t, uint32_t>{0, n / 2}, {n - 1, n / 2}, {n / 2, 0}, {n / 2, n - 1}}) {
        const uint8_t *zero = tiles.texel(0, x, y), *one = tiles.texel(10, x, y);
        // Red and green together name the place, so a difference in either one is enough.
        EXPECT_TRUE(zero[0] != one[0] || zero[1] != one[1]) << "texel " << x << ", " << y;
    }
}

TEST(Make, IsDeterministicForASeedAndItsResultPassesCheck) {
    TempDir dir;
    const std::string sample = WritePng8File(dir, "waves.png", 160, 144, 3, WavePixels(160, 144));
    const TileSetPicture first = Make(dir, sample, 42, "first.png");
    const TileSetPicture again = Make(dir, sample, 42, "again.png");
    const TileSetPicture other = Make(dir, sample, 43, "other.png");
    // Compares the files byte for byte, so the PNG encoding has to be repeatable as well as the
    // texels.
    EXPECT_EQ(ReadFileBytes(dir.file("first.png")), ReadFileBytes(dir.file("again.png")));
    EXPECT_NE(first.rgb, other.rgb);

    // The second set of seed 42 is left out, as it has just been compared with the first.
    for (const char* name : {"first.png", "other.png"}) {
        const ToolRun run = RunTileSetTool({"check", dir.file(name)});
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.out;
    }
}

TEST(Make, ReportsTheGridScoresAndTheWorstCutAndDrawsNoBarIntoAFile) {
    TempDir dir;
    const std::string sample = WritePng8File(dir, "waves.png", 160, 144, 3, WavePixels(160, 144));
    const ToolRun run = RunTileSetTool({"make", "--from", sample, "--tile", "16", "-o", dir.file("set.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the fixed words are looked for, because the numbers between them depend on the sample.
    for (const char* text : {"grid score ", "; the sample's ", "; difference ", "worst cut inside a tile: across ",
                             "limit ", "suggested tile size for this sample: "})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // Standard error is a file here, not a terminal: no progress bar.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    // The bar is drawn with a carriage return and a percentage, as the terminal test below
    // expects, so neither character may turn up here.
    EXPECT_EQ(run.err.find('%'), std::string::npos) << run.err;
}

// A photograph decoded smaller than its file: the first line names the file's own size, upright
// as it is shown, the next the size it was decoded at.
TEST(Make, NamesTheFilesOwnSizeThenTheSizeItWasDecodedAt) {
    TempDir dir;
    const std::string plain = MakeJpeg(dir, "photo.jpg", 256, 144, "-quality 90");
    const std::string turned = dir.file("turned.jpg");
    // Marker 0xE1 is the segment that carries Exif data. Orientation 6 means the picture is shown
    // turned by a quarter, so the stored 256 x 144 has to be reported as 144 x 256.
    WriteFileBytes(turned, WithSegmentAfterStart(ReadFileBytes(plain), 0xE1, ExifWithOrientation(6, true)));
    struct Case {
        std::string sample, file, decoded;
    };
    // The shorter side decides the scale: 144 x 4/8 = 72 still reaches 64, while 3/8 would give
    // only 54. The turned file must give the same numbers with the sides exchanged.
    for (const Case& c : {Case{plain, "256 x 144", "128 x 72"}, Case{turned, "144 x 256", "72 x 128"}}) {
        SCOPED_TRACE(c.sample);
        const std::string out = dir.file("set.png");
        // Tiles of 4 need a shorter side of 64: the file is decoded at 4/8.
        const ToolRun run = RunTileSetTool({"make", "--from", c.sample, "--tile", "4", "-o", out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The first line is compared whole. The set is 16 x 16 because it holds four tiles of 4
        // texels each way.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
                  out + ": 16 x 16, tiles of 4 texels, from " + c.sample + " (" + c.file + ")")
            << run.out;
        EXPECT_NE(run.out.find("\n  decoded at 4/8 of the file's size, " + c.decoded + " (libjpeg's DCT scaling)"),
                  std::string::npos)
            << run.out;
    }
}

TEST(Make, DrawsAProgressBarOnATerminal) {
    // script(1) gives the tool a terminal of its own and copies what it draws.
    TempDir dir;
    const std::string sample = WritePng8File(dir, "waves.png", 160, 144, 3, WavePixels(160, 144));
    // The option -e makes script return the tool's exit code in place of its own, which the check
    // of pclose relies on, and /dev/null takes the transcript. The command stands unescaped in
    // single quotes, so the paths must contain no quotes or blanks.
    const std::string command = std::string("script -qec '") + TESSARINE_TILESET_TOOL + " make --from " + sample +
                                " --tile 16 -o " + dir.file("set.png") + "' /dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string shown;
    char buffer[4096];
    // Reads until the pipe ends before closing it, so the tool is never stopped by a full or a
    // closed pipe.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        shown.append(buffer, got);
    // The result is a wait status, and zero means a normal exit with code 0.
    ASSERT_EQ(pclose(pipe), 0) << shown;
    // A carriage return directly before the bracket shows the bar being redrawn on its own line.
    EXPECT_NE(shown.find("\r["), std::string::npos) << shown;
    EXPECT_NE(shown.find("] 100%  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("grid score "), std::string::npos) << shown;
}

// Derives three samples from one RGB picture, and each must give a set that check accepts.
TEST(Make, TakesGreyPaletteAndAlphaSamplesAsRgb) {
    TempDir dir;
    const uint32_t w = 64, h = 48;
    const std::vector<uint8_t> rgb = WavePixels(w, h);
    std::vector<uint8_t> grey(size_t(w) * h), rgba(size_t(w) * h * 4), indices(size_t(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) {
        grey[i] = rgb[3 * i];
        for (int c = 0; c < 3; ++c)
            rgba[4 * i + size_t(c)] = rgb[3 * i + size_t(c)];
        // Alpha runs through 0 to 255 again and again, so the sample holds fully transparent, half
        // transparent and opaque texels.
        rgba[4 * i + 3] = uint8_t(i);
        // Keeps the upper four bits, which gives an index from 0 to 15 to match the 16 palette
        // entries: a red of 200 becomes 12.
        indices[i] = uint8_t(rgb[3 * i] >> 4);
    }
    PngWriteOptions greyOptions;
    greyOptions.width = w;
    greyOptions.height = h;
    greyOptions.colorType = 0;
    // Copied after the size is set, so only the colour type and the palette remain to be filled
    // in.
    PngWriteOptions paletteOptions = greyOptions;
    paletteOptions.colorType = 3;
    for (int i = 0; i < 16; ++i)
        paletteOptions.palette.insert(paletteOptions.palette.end(),
                                      {uint8_t(16 * i), uint8_t(255 - 16 * i), 90});
    // The grey sample must stay first, as the last check of this test picks its set by index 0.
    const std::string samples[] = {WritePngFile(dir, "grey.png", greyOptions, grey),
                                   WritePng8File(dir, "rgba.png", w, h, 4, rgba),
                                   WritePngFile(dir, "palette.png", paletteOptions, indices)};
    for (const std::string& sample : samples) {
        // The added ending keeps the sets apart and ends in .png, which make demands of its output
        // name.
        const std::string out = sample + ".set.png";
        const ToolRun run = RunTileSetTool({"make", "--from", sample, "--tile", "16", "-o", out});
        ASSERT_EQ(run.exitCode, 0) << sample << "\n" << run.err;
        const ToolRun check = RunTileSetTool({"check", out});
        EXPECT_EQ(check.exitCode, 0) << sample << "\n" << check.out;
    }
    // Grey stays grey: every texel's three channels are equal.
    const TileSetPicture fromGrey = ReadTileSetFile(samples[0] + ".set.png");
    for (size_t i = 0; i < fromGrey.rgb.size(); i += 3)
        ASSERT_TRUE(fromGrey.rgb[i] == fromGrey.rgb[i + 1] && fromGrey.rgb[i] == fromGrey.rgb[i + 2])
            << i / 3;
}

TEST(Sheet, ShowsTheSampleAsUsedBesideTheFirstMeasuredMapAtOneToOne) {
    TempDir dir;
    const std::string sample = WritePng8File(dir, "waves.png", 160, 144, 3, WavePixels(160, 144));
    const std::string set = dir.file("set.png"), sheet = dir.file("sheet.png"), mapOnly = dir.file("map.png");
    const ToolRun make = RunTileSetTool({"make", "--from", sample, "--tile", "16", "-o", set, "--sheet", sheet});
    ASSERT_EQ(make.exitCode, 0) << make.err;
    unsigned usedWidth = 0, usedHeight = 0;
    const size_t at = make.out.find("the sample as used (");
    ASSERT_NE(at, std::string::npos) << make.out;
    // The size is taken from the report because make may scale the sample to fit a repeating
    // pattern to the tile. Both numbers must be read for the layout checks below to mean anything.
    ASSERT_EQ(std::sscanf(make.out.c_str() + at, "the sample as used (%u x %u)", &usedWidth, &usedHeight), 2);

    const TileSetPicture tiles = ReadTileSetFile(set);
    const uint32_t side = kMeasureCells * tiles.tile;
    // Paints the expected map here from the finished set and the first measuring seed. The sheet
    // must then match it exactly, which ties the picture to the map that was measured.
    const std::vector<uint8_t> map = PaintTileMap(tiles, RandomTileMap(kMeasureCells, kMeasureMapSeeds[0]), kMeasureCells);
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(sheet, PngConversion::None, &picture, &error)) << error;
    // The sheet holds the sample, a gap of 16 texels and the map, from left to right. With a used
    // width of 160 the map would start at column 176.
    ASSERT_EQ(picture.width, usedWidth + 16 + side);
    ASSERT_EQ(picture.height, std::max(usedHeight, side));
    // Goes row by row, since a row of the sheet is longer than one of the map.
    for (uint32_t y = 0; y < side; ++y)
        ASSERT_EQ(std::memcmp(&picture.rgb[(size_t(y) * picture.width + usedWidth + 16) * 3], &map[size_t(y) * side * 3],
                              size_t(side) * 3),
                  0)
            << "map row " << y;
    // Without a scale the maker uses the sample as it is.
    PngPicture original;
    ASSERT_TRUE(ReadPng(sample, PngConversion::None, &original, &error)) << error;
    // If the sample was scaled, the original has no texels to compare with the sheet, and this
    // part is skipped.
    if (usedWidth == original.width && usedHeight == original.height) {
        for (uint32_t y = 0; y < usedHeight; ++y)
            ASSERT_EQ(std::memcmp(&picture.rgb[size_t(y) * picture.width * 3], &original.rgb[size_t(y) * usedWidth * 3],
                                  size_t(usedWidth) * 3),
                      0)
                << "sample row " << y;
    }

    // check draws the same map alone.
    const ToolRun check = RunTileSetTool({"check", set, "--sheet", mapOnly});
    ASSERT_EQ(check.exitCode, 0) << check.out << check.err;
    PngPicture alone;
    ASSERT_TRUE(ReadPng(mapOnly, PngConversion::None, &alone, &error)) << error;
    EXPECT_EQ(alone.width, side);
    EXPECT_EQ(alone.rgb, map);

    // A sheet that cannot be written is refused before the work, and no set is written.
    const ToolRun refused = RunTileSetTool(
        {"make", "--from", sample, "--tile", "16", "-o", dir.file("other.png"), "--sheet", dir.file("no/sheet.png")});
    // Code 4 stands for an output that cannot be written; the folder "no" was never made.
    EXPECT_EQ(refused.exitCode, 4) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.png")));
}

// The report lines of the measures, in order.
std::vector<std::string> MeasureLines(const std::string& report) {
    // Returns one entry for each start looked for, empty when the report lacks that line. Two
    // reports can therefore be compared entry by entry, and a line missing from just one of them
    // shows as a difference.
    std::vector<std::string> lines;
    for (const char* start : {"  grid score ", "  seam score, sharp ", "  seam score, blurred ",
                              "  the sample's structure ", "  contrast kept ", "  luminance mean "}) {
        const size_t at = report.find(start);
        lines.push_back(at == std::string::npos ? "" : report.substr(at, report.find('\n', at) - at));
    }
    return lines;
}

// Light stripes every 24 texels on a noisy ground: a period that a make fits to the tile by
// scaling the sample.
std::vector<uint8_t> StripePixels(uint32_t side) {
    // The ground lies between 60 and 100, and the first 4 of each 24 columns are 120 lighter, so
    // the sum stays at or below 220 and fits a byte. At row 0, column 0 gives 180 and column 4
    // gives 60 + 28 = 88.
    std::vector<uint8_t> pixels(size_t(side) * side * 3);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            std::fill_n(&pixels[(size_t(y) * side + x) * 3], 3,
                        uint8_t(60 + (x * 7 + y * 13 + x * y) % 41 + (x % 24 < 4 ? 120 : 0)));
    return pixels;
}

// Makes a set, then has check measure it against the same sample with the same options, and wants
// identical lines. The four cases cover a plain sample, a given scale, flattened light, and
// stripes whose period of 24 does not fit the tile of 32.
TEST(Check, GivenTheSampleMeasuresAsMakeDid) {
    TempDir dir;
    const std::string waves = WritePng8File(dir, "waves.png", 256, 192, 3, WavePixels(256, 192));
    const std::string stripes = WritePng8File(dir, "stripes.png", 320, 320, 3, StripePixels(320));
    struct How {
        std::string sample, tile;
        std::vector<std::string> options;
    };
    for (const How& how : {How{waves, "16", {}}, How{waves, "16", {"--scale", "0.5"}},
                           How{waves, "16", {"--flatten-light"}}, How{stripes, "32", {}}}) {
        const std::string& sample = how.sample;
        std::vector<std::string> make = {"make", "--from", sample, "--tile", how.tile, "-o", dir.file("set.png")};
        make.insert(make.end(), how.options.begin(), how.options.end());
        const ToolRun made = RunTileSetTool(make);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        std::vector<std::string> check = {"check", dir.file("set.png"), "--sample", sample};
        check.insert(check.end(), how.options.begin(), how.options.end());
        const ToolRun checked = RunTileSetTool(check);
        // A verdict of 0 or 1 is accepted, because only the measures matter here. A higher code
        // would mean that check refused its arguments or could not read a file.
        EXPECT_LE(checked.exitCode, 1) << checked.err;
        EXPECT_EQ(MeasureLines(checked.out), MeasureLines(made.out)) << sample << ::testing::PrintToString(how.options);
        // Guards the comparison above: if both reports lacked the line, two empty strings would
        // count as equal.
        EXPECT_EQ(MeasureLines(made.out).back().find("  luminance mean "), 0u) << made.out;
    }
    // How the sample was taken means nothing without it.
    EXPECT_EQ(RunTileSetTool({"check", dir.file("set.png"), "--scale", "0.5"}).exitCode, 2);
    // Here the sample is given, so it is the scale of 2 itself that must be refused as wrong
    // usage.
    EXPECT_EQ(RunTileSetTool({"check", dir.file("set.png"), "--sample", waves, "--scale", "2"}).exitCode, 2);
}

} // namespace
