// Bad arguments and unsuitable files: a clear message, the documented exit code, no output file.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Runs the tile set tool with arguments it must refuse and checks how it refuses them. Files lays
// out the inputs in a temporary folder, kCases pairs arguments with an expected exit code and
// message, and Expand turns the "$name" marks of both into real paths just before a run. One loop
// then takes the cases in order over a single Files, so a case must leave the inputs as it found
// them. A file that merely breaks the tile set format is tested apart, since check reports it on
// standard output with code 1. The help tests expect the opposite of a refusal: code 0 and an
// empty standard error.
constexpr int kCheckFailed = 1, kUsage = 2, kBadInput = 3, kCannotWrite = 4;

// Files made once per test: a good set, files that are no tile set, and samples.
struct Files {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // ones below already ask dir for paths or write files into it.
    TempDir dir;
    std::string good = MediaFile("flat");
    // Only a path. Nothing is ever written here, so opening it has to fail.
    std::string missing = dir.file("missing.png");
    // Named .png but filled with plain words by the constructor, so the refusal has to come from
    // the content and not from the name.
    std::string text = dir.file("notes.png");
    std::string truncated = dir.file("truncated.png");
    // Square and with a side that would suit a set, so the alpha channel is the one rule it
    // breaks.
    std::string rgba = WritePng8File(dir, "rgba.png", 64, 64, 4, PatternPixels(64, 64, 4));
    // RGB with two power of two sides, which leaves the unequal sides as the only fault to report.
    std::string oblong = WritePng8File(dir, "oblong.png", 64, 32, 3, PatternPixels(64, 32, 3));
    // Square and divisible by 4, but its tiles would be 24 / 4 = 6 texels wide, which is no power
    // of two.
    std::string side24 = WritePng8File(dir, "side24.png", 24, 24, 3, PatternPixels(24, 24, 3));
    // One texel too narrow: with tiles of 16 the tool asks for 32 x 32, and 31 misses that while
    // the height of 64 is ample.
    std::string smallSample = WritePng8File(dir, "small.png", 31, 64, 3, WavePixels(31, 64));
    std::string sample = WritePng8File(dir, "sample.png", 64, 64, 3, WavePixels(64, 64));
    // Four tiles to a side make each 512 / 4 = 128 texels wide. A preview of 64 cells would be
    // exactly 8192 texels, so the 65 of the case below is the first count over the limit.
    std::string big = WritePng8File(dir, "big.png", 512, 512, 3, PatternPixels(512, 512, 3));
    std::string huge = dir.file("huge.png");
    std::string damagedJpeg = dir.file("damaged.jpg");
    std::string notJpeg = dir.file("notes.jpg");
    // A plain file that cases use as if it were a folder. Nothing can be created below it,
    // whatever rights the user running the tests has, which makes it a dependable unwritable
    // place.
    std::string aFile = dir.file("a-file");
    std::string folder = dir.file("folder");
    // Never created. Unlike aFile, a path below it fails because the parent folder does not exist.
    std::string nowhere = dir.file("nowhere");
    // Not created here either: the test takes its existence after a run as proof that the tool
    // wrote output it should not have.
    std::string out = dir.file("out.png");

    // The body runs after the member initialisers, so the sample is already on disk when it is
    // read back here.
    Files() {
        WriteFileBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g', '\n'});
        // Half of a real PNG still starts with the PNG signature. The tool therefore has to call
        // it damaged, where the text file is called no PNG at all.
        std::vector<uint8_t> bytes = ReadFileBytes(sample);
        bytes.resize(bytes.size() / 2);
        WriteFileBytes(truncated, bytes);
        WriteFileBytes(aFile, {'x'});
        WriteFileBytes(notJpeg, {'h', 'e', 'l', 'l', 'o', ' ', 'j', 'p', 'g', '\n'});
        // A JPEG start of image and the first bytes of a header, then nothing.
        WriteFileBytes(damagedJpeg, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
        std::filesystem::create_directory(folder);
        // A small file whose header claims 20000 x 20000 texels.
        PngFile forged = ParsePng(ReadFileBytes(good));
        // The first chunk of a PNG is its header, which opens with the width in bytes 0 to 3 and
        // the height in bytes 4 to 7, both big-endian. The picture data stays that of the good
        // set, so the size can only be refused from what the header says.
        WriteBigEndian32(&forged.chunks[0].data[0], 20000);
        WriteBigEndian32(&forged.chunks[0].data[4], 20000);
        WriteFileBytes(huge, SerializePng(forged));
    }
};

// One run of the tool and what it must answer. The first field only labels a failure; it takes no
// part in the run.
struct Case {
    const char* what;
    std::vector<std::string> args; // "$name" stands for a file of Files
    int exitCode;
    const char* message; // expected in standard error ("$name" again stands for a file)
};

// Works on its own copy of the text and returns it with each mark replaced, so "$aFile/out.png"
// becomes the path of a-file followed by "/out.png". Text without a mark comes back unchanged.
std::string Expand(const Files& f, std::string text) {
    // No name here may be the beginning of another: the shorter one, if listed first, would
    // replace part of the longer. "$sample" and "$smallSample" are fine, since the "$" is part of
    // the match. The pointers refer into f, so nothing is copied until a mark is found.
    const std::pair<const char*, const std::string*> names[] = {{"$good", &f.good},
                                                                {"$missing", &f.missing},
                                                                {"$text", &f.text},
                                                                {"$folder", &f.folder},
                                                                {"$nowhere", &f.nowhere},
                                                                {"$truncated", &f.truncated},
                                                                {"$rgba", &f.rgba},
                                                                {"$oblong", &f.oblong},
                                                                {"$side24", &f.side24},
                                                                {"$smallSample", &f.smallSample},
                                                                {"$sample", &f.sample},
                                                                {"$big", &f.big},
                                                                {"$huge", &f.huge},
                                                                {"$aFile", &f.aFile},
                                                                {"$damagedJpeg", &f.damagedJpeg},
                                                                {"$notJpeg", &f.notJpeg},
                                                                {"$out", &f.out}};
    // Each search starts again from the front, which handles a mark that occurs twice. It ends
    // because a replaced path does not contain its own mark.
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name))
            text.replace(at, std::strlen(name), *value);
    return text;
}

// Apart from the fault under test the arguments of a case should be valid, or another check may
// answer first. The message need only be a part of standard error, so a case can quote just the
// words that matter. Where the order of checks is the point, two faults are combined on purpose
// and the expected code tells which one must win.
const Case kCases[] = {
    {"no command", {}, kUsage, "no command given"},
    {"unknown command", {"frobnicate"}, kUsage, "unknown command 'frobnicate'"},
    {"check without file", {"check"}, kUsage, "check takes one file"},
    {"check with two files", {"check", "$good", "$good"}, kUsage, "check takes one file"},
    {"missing file", {"check", "$missing"}, kBadInput, "$missing: cannot open"},
    {"not a PNG", {"check", "$text"}, kBadInput, "$text: not a PNG file"},
    {"damaged PNG", {"check", "$truncated"}, kBadInput, "$truncated: damaged PNG file"},
    {"dump of RGBA", {"dump", "$rgba", "$out"}, kBadInput, "$rgba: not a tile set:\n  is 8-bit RGBA"},
    {"dump of oblong", {"dump", "$oblong", "$out"}, kBadInput, "is 64 x 32 texels; a tile set is square"},
    {"dump of side 24", {"dump", "$side24", "$out"}, kBadInput, "has a side of 24 texels"},
    {"check of huge", {"check", "$huge"}, kBadInput, "$huge: too large (20000 x 20000 texels"},
    {"make from huge",
     {"make", "--from", "$huge", "--tile", "16", "-o", "$out"},
     kBadInput,
     "$huge: too large"},
    {"dump of missing", {"dump", "$missing", "$out"}, kBadInput, "$missing: cannot open"},
    {"dump into a file",
     {"dump", "$good", "$aFile/sub"},
     kCannotWrite,
     "$aFile/sub: cannot create the folder"},
    {"dump without folder", {"dump", "$good"}, kUsage, "dump takes a file and a folder"},
    {"preview of damaged", {"preview", "$truncated", "$out"}, kBadInput, "damaged PNG file"},
    {"preview without output", {"preview", "$good"}, kUsage, "preview takes a tile set and an output file"},
    {"preview of 0 cells",
     {"preview", "$good", "$out", "--cells", "0"},
     kUsage,
     "--cells takes a number from 1 to 128"},
    {"preview of 129 cells",
     {"preview", "$good", "$out", "--cells", "129"},
     kUsage,
     "--cells takes a number"},
    {"preview of x cells", {"preview", "$good", "$out", "--cells", "x"}, kUsage, "--cells takes a number"},
    // 65 cells of 128 texels would be a picture 8320 texels wide.
    {"preview too large",
     {"preview", "$big", "$out", "--cells", "65"},
     kUsage,
     "65 cells of 128 texels exceed 8192"},
    {"preview into nowhere",
     {"preview", "$good", "$aFile/out.png"},
     kCannotWrite,
     "$aFile/out.png: cannot write"},
    {"make without sample", {"make", "--tile", "16", "-o", "$out"}, kUsage, "make needs --from SAMPLE.png"},
    {"make without tile", {"make", "--from", "$sample", "-o", "$out"}, kUsage, "make needs"},
    {"make into a .jpg",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$aFile.jpg"},
     kUsage,
     "make: -o writes a PNG file: its name must end in .png, as in -o set.png, not '$aFile.jpg'"},
    {"make with a sheet named .jpg",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$out", "--sheet", "$aFile.JPG"},
     kUsage,
     "--sheet writes a PNG file"},
    {"make with tile 12",
     {"make", "--from", "$sample", "--tile", "12", "-o", "$out"},
     kUsage,
     "power of two"},
    {"make with tile 2", {"make", "--from", "$sample", "--tile", "2", "-o", "$out"}, kUsage, "power of two"},
    {"make with tile 1024",
     {"make", "--from", "$sample", "--tile", "1024", "-o", "$out"},
     kUsage,
     "power of two"},
    {"make with bad seed",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$out", "--seed", "-1"},
     kUsage,
     "--seed takes a non-negative integer"},
    {"make with value missing", {"make", "--from", "$sample", "--tile"}, kUsage, "--tile needs a value"},
    {"make with stray word",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$out", "extra"},
     kUsage,
     "unexpected argument 'extra'"},
    {"make from small sample",
     {"make", "--from", "$smallSample", "--tile", "16", "-o", "$out"},
     kBadInput,
     "need at least 32 x 32"},
    {"make from damaged JPEG",
     {"make", "--from", "$damagedJpeg", "--tile", "16", "-o", "$out"},
     kBadInput,
     "corrupted JPEG file ($damagedJpeg)"},
    {"make from text",
     {"make", "--from", "$text", "--tile", "16", "-o", "$out"},
     kBadInput,
     "not a PNG file"},
    {"make from a .jpg that holds text",
     {"make", "--from", "$notJpeg", "--tile", "16", "-o", "$out"},
     kBadInput,
     "$notJpeg: not a JPEG file"},
    {"make from damaged",
     {"make", "--from", "$truncated", "--tile", "16", "-o", "$out"},
     kBadInput,
     "damaged"},
    {"make with a repeated option",
     {"make", "--from", "$sample", "--tile", "16", "--tile", "32", "-o", "$out"},
     kUsage,
     "make: --tile is given twice"},
    {"make with bad threads",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$out", "--threads", "x"},
     kUsage,
     "--threads takes a number"},
    {"make from a folder",
     {"make", "--from", "$folder", "--tile", "16", "-o", "$out"},
     kBadInput,
     "$folder: is a folder"},
    {"check of a folder", {"check", "$folder"}, kBadInput, "$folder: is a folder"},
    {"check with an unknown option",
     {"check", "$good", "--loose"},
     kUsage,
     "check: unexpected option '--loose'"},
    // Refused before the sample is even read: the huge sample would fail as bad input.
    {"make into a missing folder",
     {"make", "--from", "$huge", "--tile", "16", "-o", "$nowhere/out.png"},
     kCannotWrite,
     "$nowhere/out.png: cannot write"},
    {"make into a folder",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$folder"},
     kCannotWrite,
     "$folder: cannot write (it is a folder)"},
    {"make into nowhere",
     {"make", "--from", "$sample", "--tile", "16", "-o", "$aFile/out.png"},
     kCannotWrite,
     "$aFile/out.png: cannot write"},
    {"make with its sheet into a folder",
     {"make", "--from", "$huge", "--tile", "16", "-o", "$out", "--sheet", "$folder"},
     kCannotWrite,
     "$folder: cannot write (it is a folder)"},
    {"check with its sheet into nowhere", {"check", "$good", "--sheet", "$aFile/map.png"}, kCannotWrite,
     "$aFile/map.png: cannot write"},
    {"check against a missing sample", {"check", "$good", "--sample", "$missing"}, kBadInput,
     "$missing: cannot open"},
    {"check against a damaged sample", {"check", "$good", "--sample", "$truncated"}, kBadInput, "damaged"},
    {"check with --sample twice", {"check", "$good", "--sample", "$sample", "--sample", "$sample"}, kUsage,
     "check: --sample is given twice"},
    {"check with --sheet and no value", {"check", "$good", "--sheet"}, kUsage, "check: --sheet needs a value"},
};

// Uses EXPECT throughout, so one wrong case is reported by its label and the remaining ones still
// run.
TEST(BadInput, GivesAClearMessageTheDocumentedExitCodeAndNoOutput) {
    Files files;
    for (const Case& c : kCases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(Expand(files, a));
        const ToolRun run = RunTileSetTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(Expand(files, c.message)), std::string::npos) << c.what << "\n" << run.err;
        // Wrong arguments must also bring up the usage text. For the other codes its presence is
        // not tested.
        if (c.exitCode == kUsage) {
            EXPECT_NE(run.err.find("usage: tessarine-tileset"), std::string::npos) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(files.out)) << c.what;
        // Clears what a failing case left behind, so that it is not blamed on the cases after it.
        // The output may be a folder, as dump makes one, hence remove_all, which also accepts a
        // path that does not exist.
        std::filesystem::remove_all(files.out);
    }
}

// The table above expects code 3 when dump is given these same files. check can read them and
// judges them instead: the broken rule goes to standard output as a FORMAT line and the code is 1.
TEST(BadInput, CheckReportsEachBrokenFormatRuleAndFails) {
    Files files;
    struct FormatCase {
        std::string file;
        const char* rule;
    };
    // The type is spelled out on each element because a range-for cannot deduce a list of bare
    // braces.
    for (const FormatCase& c : {FormatCase{files.rgba, "is 8-bit RGBA; a tile set is RGB without alpha"},
                                FormatCase{files.oblong, "is 64 x 32 texels; a tile set is square"},
                                FormatCase{files.side24, "has a side of 24 texels"}}) {
        const ToolRun run = RunTileSetTool({"check", c.file});
        EXPECT_EQ(run.exitCode, kCheckFailed) << c.file << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find(std::string("FORMAT: ") + c.rule), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("FAILED: breaks"), std::string::npos) << run.out;
    }
}

// Looks for pieces of the general help, including the spacing of an exit code line, and wants it
// on standard output alone.
TEST(Help, ShowsTheCommandsAndTheExitCodes) {
    const ToolRun run = RunTileSetTool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* text :
         {"make --from SAMPLE.png --tile N -o OUT.png [--seed S]", "check FILE", "dump FILE DIR",
          "preview FILE OUT.png [--cells N]", "exit codes:", "  3  an input file"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    EXPECT_TRUE(run.err.empty());
}

// Help has to win over the other arguments. "make --tile 64 -h" lacks --from and -o, and "check
// missing.png --help" names a file that is not there, yet both must end with code 0 and print no
// error.
TEST(Help, EachCommandShowsItsOwnTextWhateverElseIsGiven) {
    struct HelpCase {
        std::vector<std::string> args;
        const char* own;   // in the command's text
        const char* other; // another command's, not shown
    };
    for (const HelpCase& c :
         {HelpCase{{"make", "--help"}, "make --from SAMPLE.png", "dump FILE DIR"},
          HelpCase{{"make", "--tile", "64", "-h"}, "make --from SAMPLE.png", "check FILE"},
          HelpCase{{"check", "--help"}, "check FILE [--strict", "make --from"},
          HelpCase{{"check", "missing.png", "--help"}, "check FILE [--strict", "preview FILE"},
          HelpCase{{"dump", "--help"}, "dump FILE DIR", "check FILE"},
          HelpCase{{"preview", "-h"}, "preview FILE OUT.png", "make --from"}}) {
        const ToolRun run = RunTileSetTool(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args[0] << "\n" << run.err;
        EXPECT_NE(run.out.find(c.own), std::string::npos) << run.out;
        // Finding another command's line would mean that the general help was shown in place of
        // the command's own.
        EXPECT_EQ(run.out.find(c.other), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("exit codes:"), std::string::npos) << run.out;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    // The measures and their targets are explained where they are printed.
    for (const char* command : {"make", "check"})
        EXPECT_NE(RunTileSetTool({command, "--help"}).out.find("seam score"), std::string::npos) << command;
}

} // namespace
