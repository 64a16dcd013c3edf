// The framework's logic that needs no window: command line, statistics text, media search order,
// event translation, dialog routing (focus, capture, hot keys, list-box events), fitting text into
// a control, and the maths.
#include "DXUT.h"
#include "command_line.h"
#include "drop_watch.h"
#include "file_names.h"
#include "font_lookup.h"
#include "frame_stats.h"
#include "input_signature.h"
#include "sdl_messages.h"
#include "test_support.h"
#include "text_fit.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// ---- command line

struct CommandLineCase {
    std::vector<std::string> args;
    // The return value expected from ParseDXUTCommandLine for these arguments.
    bool ok;
    const char* errorPart; // for failures
};

// Adds nothing to the gtest base. The type exists so that the table below can be instantiated on
// it, with each row reaching the test body through GetParam.
class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

// Runs once per table row. The error text is searched only in rows that expect a refusal, so
// accepted rows can leave errorPart as an empty string. It is matched as a part, so the rest of
// the message may be reworded without touching the table.
TEST_P(CommandLineTable, AcceptsOrRejectsWithAReason) {
    const CommandLineCase& c = GetParam();
    DXUTCommandLine parsed;
    std::string error;
    EXPECT_EQ(ParseDXUTCommandLine(c.args, &parsed, &error), c.ok) << error;
    if (!c.ok) {
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

// The rows sit on both sides of each limit: 8192 is taken and 8193 refused, for width and height
// alike. Numbers must be complete, so 12abc fails instead of being read as 12, and a twenty-digit
// height is refused, not wrapped round. The screenshot name is judged by its ending alone,
// ignoring case: out/.png passes although nothing stands before the dot, while frames/ and shot
// fail.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTable,
    ::testing::Values(CommandLineCase{{}, true, ""}, CommandLineCase{{"-width:800", "-height:600"}, true, ""},
                      CommandLineCase{{"-WIDTH:800"}, true, ""}, CommandLineCase{{"/windowed"}, true, ""},
                      CommandLineCase{{"-width:0"}, false, "-width"},
                      CommandLineCase{{"-width:8192", "-height:8192"}, true, ""},
                      CommandLineCase{{"-width:8193"}, false, "from 1 to 8192"},
                      CommandLineCase{{"-height:16384"}, false, "from 1 to 8192"},
                      CommandLineCase{{"-width:-5"}, false, "-width"},
                      CommandLineCase{{"-width:12abc"}, false, "-width"},
                      CommandLineCase{{"-width"}, false, "-width"},
                      CommandLineCase{{"-height:99999999999999999999"}, false, "-height"},
                      CommandLineCase{{"-quitafterframe:0"}, false, "-quitafterframe"},
                      CommandLineCase{{"-forceref:yes"}, false, "takes no value"},
                      CommandLineCase{{"-screenshot:"}, false, "file name"},
                      CommandLineCase{{"-screenshot:shot.PNG"}, true, ""},
                      CommandLineCase{{"-screenshot:shot.jpg"}, false, "must end in .png"},
                      CommandLineCase{{"-screenshot:shot"}, false, "must end in .png"},
                      CommandLineCase{{"-screenshot:out/.png"}, true, ""},
                      CommandLineCase{{"-screenshot:frames/"}, false, "must end in .png"},
                      CommandLineCase{{"-bogus"}, false, "unknown option '-bogus'"},
                      CommandLineCase{{"stray"}, false, "unexpected argument"},
                      CommandLineCase{{"-windowed", "-fullscreen"}, false, "exclude"}));

// One call sets many options at once, which shows that they do not disturb each other. The blank
// in "out dir/f.png" survives because the arguments arrive already split.
TEST(CommandLine, ValuesLandInTheirFields) {
    DXUTCommandLine parsed;
    std::string error;
    ASSERT_TRUE(
        ParseDXUTCommandLine({"-width:800", "-height:600", "-fullscreen", "-forceref", "-quitafterframe:7",
                              "-screenshot:out dir/f.png", "-noerrormsgboxes", "--help"},
                             &parsed, &error));
    EXPECT_EQ(parsed.width, 800);
    EXPECT_EQ(parsed.height, 600);
    EXPECT_TRUE(parsed.fullscreen);
    // Asking for full screen must leave the opposite flag alone. The two are separate fields, and
    // the table above shows that giving both options is an error.
    EXPECT_FALSE(parsed.windowed);
    EXPECT_TRUE(parsed.forceRef);
    EXPECT_EQ(parsed.quitAfterFrame, 7);
    EXPECT_EQ(parsed.screenshot, "out dir/f.png");
    EXPECT_TRUE(parsed.noErrorMsgBoxes);
    // Asking for help does not stop the parse or make it fail: the call still returns true and the
    // other fields are filled.
    EXPECT_TRUE(parsed.help);
}

// Program options are passed to the parser as a list of name, value name and description. Their
// values collect in programValues, apart from the framework's own fields.
TEST(CommandLine, ProgramOptionsRepeatInOrderNeedAValueAndShowInTheUsage) {
    const std::vector<DXUTProgramOption> own = {{"tileset", "FILE", "adds a row"}};
    DXUTCommandLine parsed;
    std::string error;
    // The option comes three times, once with a slash and other capitals, and a framework option
    // stands between them. All three values must end up under the declared spelling "tileset", in
    // the order given, with the repeated a.png kept twice.
    ASSERT_TRUE(ParseDXUTCommandLine({"-tileset:a.png", "-width:800", "/TileSet:dir/b c.png", "-tileset:a.png"},
                                     &parsed, &error, own))
        << error;
    EXPECT_EQ(parsed.programValues["tileset"], (std::vector<std::string>{"a.png", "dir/b c.png", "a.png"}));
    EXPECT_EQ(parsed.width, 800);

    // A missing colon and a colon with nothing after it are the same mistake to the user, so both
    // must give the identical message, built from the option's name and its value name.
    for (const char* bad : {"-tileset", "-tileset:"}) {
        DXUTCommandLine again;
        EXPECT_FALSE(ParseDXUTCommandLine({bad}, &again, &error, own)) << bad;
        EXPECT_EQ(error, "option -tileset needs a FILE after ':', as in -tileset:FILE") << bad;
    }
    // The same argument without the option list is unknown, so nothing about program options is
    // remembered from the earlier calls.
    DXUTCommandLine unknown;
    EXPECT_FALSE(ParseDXUTCommandLine({"-tileset:a.png"}, &unknown, &error));
    EXPECT_EQ(error, "unknown option '-tileset:a.png'");
    // Listed among the options: after the framework's, before --help and the exit codes.
    const std::string usage = DXUTCommandLineUsage(own);
    // An empty list must add no stray heading or blank line: the text equals the one from the call
    // without an argument.
    EXPECT_EQ(DXUTCommandLineUsage(std::vector<DXUTProgramOption>()), DXUTCommandLineUsage());
    // The line end and two blanks in the searched text pin the match to the start of a row. The
    // descriptions line up in one column: "-tileset:FILE" has 13 characters and 7 blanks after it,
    // 20 in all, and "-difference" in the next test has 11 and 9.
    const size_t row = usage.find("\n  -tileset:FILE       adds a row\n");
    ASSERT_NE(row, std::string::npos) << usage;
    // If the framework's row were absent, find would give npos, the largest size_t, and this
    // comparison would fail as well.
    EXPECT_LT(usage.find("\n  -noerrormsgboxes "), row) << usage;
    EXPECT_GT(usage.find("\n  --help "), row) << usage;
    EXPECT_GT(usage.find("Exit codes:"), row) << usage;
}

// A program option without a value name is a flag: -name alone, and a value is refused.
TEST(CommandLine, ProgramFlagsTakeNoValue) {
    const std::vector<DXUTProgramOption> own = {{"difference", "", "shows the difference"},
                                                {"compare", "NAME", "compares"}};
    DXUTCommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseDXUTCommandLine({"-Difference", "-compare:Ground truth"}, &parsed, &error, own)) << error;
    // A flag that was given is stored as one empty string, so the program can tell it from a flag
    // that was not given, which has no values.
    EXPECT_EQ(parsed.programValues["difference"], std::vector<std::string>{""});
    EXPECT_EQ(parsed.programValues["compare"], std::vector<std::string>{"Ground truth"});
    // Even a bare colon counts as a value here. For a flag the colon itself is refused, whereas
    // for an option with a value name it is the missing text after it that is refused.
    for (const char* bad : {"-difference:1", "-difference:"}) {
        DXUTCommandLine again;
        EXPECT_FALSE(ParseDXUTCommandLine({bad}, &again, &error, own)) << bad;
        EXPECT_EQ(error, "option -difference takes no value") << bad;
    }
    const std::string usage = DXUTCommandLineUsage(own);
    EXPECT_NE(usage.find("\n  -difference         shows the difference\n"), std::string::npos) << usage;
}

// A value only the program can judge: its check's reason is the parse's error, and a value it
// takes is kept as any other.
TEST(CommandLine, AProgramOptionsCheckRefusesAValueWithItsReason) {
    std::vector<DXUTProgramOption> own = {{"compare", "NAME", "compares"}};
    // A check answers with an empty string to accept the value and with the complete error message
    // to refuse it.
    own[0].check = [](const std::string& value) {
        return value == "Packing" ? std::string() : "option -compare: no row reads '" + value + "'";
    };
    DXUTCommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseDXUTCommandLine({"-compare:Packing"}, &parsed, &error, own)) << error;
    EXPECT_EQ(parsed.programValues["compare"], std::vector<std::string>{"Packing"});
    DXUTCommandLine refused;
    // The refused value stands between a good one and a good framework option. One refusal fails
    // the whole parse, and the arguments around it must not replace the check's message.
    EXPECT_FALSE(ParseDXUTCommandLine({"-compare:Packing", "-compare:bogus", "-width:800"}, &refused, &error, own));
    EXPECT_EQ(error, "option -compare: no row reads 'bogus'");
}

// In an 8-bit Turkish locale, where the C library lowers 'I' to a dotless i and raises 'i' to a
// dotted capital I: names the framework compares must ignore case with A to Z only.
class InTurkishLocale : public ::testing::Test {
  protected:
    // Skipping or failing in SetUp keeps the test body from running, but gtest still calls
    // TearDown, so the C locale comes back on each of these paths.
    void SetUp() override {
        if (!UseTurkishLocale(m_locales))
            GTEST_SKIP() << "localedef cannot make tr_TR.ISO-8859-9 (Debian package locales)";
        volatile unsigned char upper = 'I', lower = 'i'; // the compiler would fold these as in the C locale
        // These two lines prove that the locale really took hold. In ISO-8859-9 the byte 0xFD is
        // the dotless i and 0xDD the dotted capital I. Under the C locale the tests would pass
        // without testing anything.
        ASSERT_EQ(std::tolower(upper), 0xFD) << "the locale does not show the fault";
        ASSERT_EQ(std::toupper(lower), 0xDD) << "the locale does not show the fault";
    }
    // The locale belongs to the whole process, so leaving the Turkish one set would change how
    // later tests compare and print text.
    void TearDown() override { UseCLocale(); }

  private:
    // Being a member, the folder lives until after TearDown, so the C locale is set again before
    // this object is destroyed.
    TempDir m_locales;
};

// The program parses its command line in the user's locale; option names and the screenshot's
// extension compare with only A to Z lowered, so an 'I' stays an i in Turkish too.
TEST_F(InTurkishLocale, OptionNamesIgnoreCase) {
    const std::vector<DXUTProgramOption> own = {{"tileset", "FILE", "adds a row"}};
    DXUTCommandLine parsed;
    std::string error;
    // The three option names each hold a capital I, the letter that the locale's own tolower would
    // turn into 0xFD and so make unequal to the declared name.
    EXPECT_TRUE(ParseDXUTCommandLine({"-WINDOWED", "-QUITAFTERFRAME:3", "/TILESET:a.png", "-screenshot:f.PNG"},
                                     &parsed, &error, own))
        << error;
    EXPECT_TRUE(parsed.windowed);
    EXPECT_EQ(parsed.quitAfterFrame, 3);
    EXPECT_EQ(parsed.programValues["tileset"], std::vector<std::string>{"a.png"});
}

// Vertex semantics compare without regard to case: "position" must still find POSITION's location.
TEST_F(InTurkishLocale, VertexSemanticsIgnoreCase) {
    EXPECT_EQ(d3d10layer::SemanticLocation("position", 0), 0);
    EXPECT_EQ(d3d10layer::SemanticLocation("TexCoord", 1), 2);
    std::string name;
    // Starts at 9 so that the 0 expected below can come only from SplitSemantic writing it.
    UINT index = 9;
    d3d10layer::SplitSemantic("binormal0", &name, &index);
    EXPECT_EQ(name, "BINORMAL");
    EXPECT_EQ(index, 0u);
}

// A run of blanks and tabs separates only once, and leading ones give no empty argument. Quotes
// are removed even in the middle of a word, so -b:"x y" becomes -b:x y, while a pair with nothing
// between them still yields an empty argument.
TEST(CommandLine, SplitsAtBlanksAndKeepsQuotedGroups) {
    EXPECT_EQ(SplitCommandLine("  -a  \t-b:\"x y\" \"\" -c"),
              (std::vector<std::string>{"-a", "-b:x y", "", "-c"}));
}

// ---- statistics text

TEST(FrameStats, NamesApiDriverRendererVsyncSizeFormatSamplesAndRate) {
    // The sample count and quality are not set here, so the "MS1, Q0" in the text comes from the
    // defaults of FrameStatsInput.
    FrameStatsInput in;
    in.driverType = D3D10_DRIVER_TYPE_REFERENCE;
    in.rendererName = "softpipe";
    in.vsync = true;
    in.width = 800;
    in.height = 600;
    in.format = DXGI_FORMAT_R8G8B8A8_UNORM;
    in.includeFps = true;
    // The nearest float to 12.345 lies slightly above it, so two decimals round up to 12.35.
    in.fps = 12.345f;
    EXPECT_EQ(ComposeFrameStats(in),
              L"D3D10 REF (softpipe) vsync on (800x600), R8G8B8A8_UNORM (MS1, Q0), 12.35 fps");
    in.driverType = D3D10_DRIVER_TYPE_HARDWARE;
    // Without the rate the text must end after the sample settings, with no comma left over.
    in.includeFps = false;
    in.vsync = false;
    EXPECT_EQ(ComposeFrameStats(in), L"D3D10 HAL (softpipe) vsync off (800x600), R8G8B8A8_UNORM (MS1, Q0)");
}

TEST(FrameStats, RateIsMeasuredOverWholeSeconds) {
    FrameRateCounter counter;
    counter.start(10.0);
    // Before the first full second is over the counter gives a provisional figure: 1 frame / 0.25
    // s = 4.
    counter.frame(10.25); // one frame in a quarter second so far
    EXPECT_FLOAT_EQ(counter.fps(), 4.0f);
    // The frame at 10.25 was the first, so the loop adds 59 more. At 11.0 that makes 60 frames in
    // one second, which closes the window with a rate of 60.
    for (int i = 2; i <= 60; ++i)
        counter.frame(10.0 + i / 60.0);
    EXPECT_NEAR(counter.fps(), 60.0f, 0.01f);
    // One frame in the half second since 11.0 would read as 2 per second if the provisional figure
    // were still used at this stage.
    counter.frame(11.5); // inside the next window: the last complete figure stays
    EXPECT_NEAR(counter.fps(), 60.0f, 0.01f);
}

// ---- media search

class MediaSearch : public ::testing::Test {
  protected:
    // Builds a small tree with a working folder and a program folder, each apart from the other.
    // The process id in its name keeps test programs running at the same time from sharing it, and
    // remove_all clears what an earlier run with the same id may have left.
    void SetUp() override {
        root = fs::temp_directory_path() / ("media_search_" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* dir : {"work", "prog/bin", "prog/bin/media", "prog/media"})
            fs::create_directories(root / dir);
        // The working directory is itself one of the searched places and is shared by the whole
        // process, so it is remembered before the change and restored afterwards.
        previous = fs::current_path();
        fs::current_path(root / "work");
    }
    // Steps out of the tree before deleting it, since the current directory lies inside it.
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(root);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is on disk
    // before the next search.
    void put(const fs::path& file) { std::ofstream(root / file) << "x"; }
    // Passes prog/bin as the program's folder in place of the test program's real one. The folder
    // list is made anew for each call, so it reflects what exists at that moment.
    std::string find(const std::string& name) {
        return DXUTFindMediaFile(name, DXUTMediaSearchFolders((root / "prog/bin").string()));
    }
    fs::path root, previous;
};

// The files appear from the last place in the order to the first. Each new one must therefore win
// over those already there, which proves the order of all four places with a single name.
TEST_F(MediaSearch, TriesWorkingDirectoryThenProgramFolderThenItsMediaThenParentMedia) {
    put("prog/media/a.fx");
    // The search returns a resolved path, so the expected one goes through canonical too. A plain
    // join would differ wherever the temporary folder is reached through a symbolic link.
    EXPECT_EQ(find("a.fx"), fs::canonical(root / "prog/media/a.fx").string());
    put("prog/bin/media/a.fx");
    EXPECT_EQ(find("a.fx"), fs::canonical(root / "prog/bin/media/a.fx").string());
    put("prog/bin/a.fx");
    EXPECT_EQ(find("a.fx"), fs::canonical(root / "prog/bin/a.fx").string());
    put("work/a.fx");
    EXPECT_EQ(find("a.fx"), fs::canonical(root / "work/a.fx").string());
}

TEST_F(MediaSearch, FoldersAreNotFilesAndMissingNamesAreNotFound) {
    // The folder has the wanted name and stands in the first place searched, so an existence test
    // alone would wrongly accept it.
    fs::create_directories(root / "work/dir.fx");
    EXPECT_EQ(find("dir.fx"), "");
    EXPECT_EQ(find("none.fx"), "");
    // The installed share folder comes last, whatever program folder is given.
    EXPECT_EQ(DXUTMediaSearchFolders("/p").back(), TESSARINE_SHARE_DIR_FOR_TESTS);
}

// A user who started the program in the wrong folder learns where the file should be.
TEST_F(MediaSearch, AFailedSearchNamesEveryFolderInOrder) {
    const std::string text = DXUTDescribeFailedMediaSearch(
        "patchworks.fx", DXUTMediaSearchFolders((root / "prog/bin").string()));
    const std::string bin = fs::canonical(root / "prog/bin").string();
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means
    // "begins with". The final line end and two blanks in the expected text also demand that
    // another folder follows the parent's media folder.
    EXPECT_EQ(text.rfind("DXUT: patchworks.fx is in none of the folders where the program looks for its media "
                         "files:\n  " + fs::canonical(root / "work").string() + " (the working directory)\n  " +
                             bin + "\n  " + bin + "/media\n  " + fs::canonical(root / "prog/media").string() + "\n  ",
                         0),
              0u)
        << text;
    // A folder that does not exist stays in the list and is marked, so the user sees where one
    // could be created.
    fs::remove_all(root / "prog/bin/media");
    EXPECT_NE(DXUTDescribeFailedMediaSearch("a.fx", DXUTMediaSearchFolders(bin)).find(bin + "/media (no such folder)\n"),
              std::string::npos);
}

// The box names the folders too, each path short enough for a box on the screen.
TEST_F(MediaSearch, TheBoxNamesTheFoldersOfTheRunningProgramInShortLines) {
    const std::string text = DXUTDescribeMediaSearchForBox("patchworks.fx");
    EXPECT_EQ(text.rfind("patchworks.fx is in none of the folders", 0), 0u) << text;
    EXPECT_NE(text.find(" (the working directory)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(TESSARINE_SHARE_DIR_FOR_TESTS), std::string::npos) << text;
    size_t lines = 0;
    // Starts after the heading and steps from line to line, so that lines ends as the number of
    // folders named.
    for (size_t start = text.find('\n') + 1; start < text.size(); start = text.find('\n', start) + 1, ++lines) {
        const std::string line = text.substr(start, text.find('\n', start) - start);
        // The limit is 2 characters of indent, 60 of path and 24 for the remark on the working
        // directory, 86 in all. Characters are counted instead of bytes because a shortened path
        // holds an ellipsis of three bytes.
        EXPECT_LE(CharacterCount(line), 2u + 60u + std::strlen(" (the working directory)")) << line;
    }
    // Shortening may cut paths but must not drop a folder: there is one line for each folder of
    // the real search list.
    EXPECT_EQ(lines, DXUTMediaSearchFolders(DXUTGetProgramFolder()).size());
}

struct ShortenedPath {
    const char* path;
    // Counted in characters, not bytes.
    size_t limit;
    const char* shown;
};

TEST(ShortenPath, KeepsTheFirstFolderAndTheLastWholePartsThatFit) {
    // In the second row "/usr/…/tessarine" has 16 characters, and keeping "share" as well would
    // make 22, over the limit of 20. The fourth row fills its 20 exactly: 9 + 1 + 10. Where whole
    // parts cannot fit, the limit less the ellipsis is shared between start and end: 20 gives 10
    // and 9, and 7 gives 3 and 3.
    const ShortenedPath cases[] = {
        {"/usr/local/share/tessarine", 30, "/usr/local/share/tessarine"},
        {"/usr/local/share/tessarine", 20, "/usr/\xE2\x80\xA6/tessarine"},
        {"/tmp/work/a-long-folder-name/deeper/bin/media", 30, "/tmp/\xE2\x80\xA6/deeper/bin/media"},
        {"relative/a/b/c/d/e/f/g/h/i/j/k/l/m", 20, "relative/\xE2\x80\xA6/i/j/k/l/m"},
        // No folder to keep, or a name too long by itself: its start and end, never a cut sequence.
        {"a-name-without-any-folder-at-all.png", 20, "a-name-wit\xE2\x80\xA6" "t-all.png"},
        {"/home/x/\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", 7,
         "/ho\xE2\x80\xA6\xC3\xB3\xC5\x82\xC4\x87"},
    };
    for (const ShortenedPath& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShortenPath(c.path, c.limit), c.shown);
        EXPECT_LE(CharacterCount(ShortenPath(c.path, c.limit)), c.limit);
    }
}

TEST_F(MediaSearch, WideEntryReportsNotFoundAndTooSmallBuffers) {
    put("work/b.fx");
    WCHAR path[MAX_PATH];
    ASSERT_EQ(DXUTFindDXSDKMediaFileCch(path, MAX_PATH, L"b.fx"), S_OK);
    EXPECT_EQ(WideToUtf8(path), fs::canonical(root / "work/b.fx").string());
    EXPECT_EQ(DXUTFindDXSDKMediaFileCch(path, MAX_PATH, L"missing.fx"), HRESULT_FILE_NOT_FOUND);
    // After a failed search the buffer holds the name that was asked for, so a caller can still
    // show or try it.
    EXPECT_EQ(std::wstring(path), L"missing.fx");
    // Even the bare name needs five places with its closing zero. A result that does not fit must
    // leave an empty string, not a path cut short that might name another file.
    WCHAR tiny[4];
    EXPECT_EQ(DXUTFindDXSDKMediaFileCch(tiny, 4, L"b.fx"), E_INVALIDARG);
    EXPECT_EQ(tiny[0], 0);
    EXPECT_EQ(DXUTFindDXSDKMediaFileCch(nullptr, MAX_PATH, L"b.fx"), E_INVALIDARG);
    EXPECT_EQ(DXUTFindDXSDKMediaFileCch(path, MAX_PATH, L""), E_INVALIDARG);
}

// This test uses the real folder beside the test program's own, outside the temporary tree, so
// TearDown does not clean up after it and it must do so itself.
TEST_F(MediaSearch, TheRunningProgramsParentMediaFolderIsSearchedFromAnywhere) {
    const fs::path media = fs::path(DXUTGetProgramFolder()).parent_path() / "media";
    const std::string name = "media_search_probe_" + std::to_string(::getpid()) + ".fx";
    // Remembered before the folder is created, so that only a folder made by this test is removed.
    const bool hadMedia = fs::exists(media);
    fs::create_directories(media);
    std::ofstream(media / name) << "x";
    WCHAR path[MAX_PATH];
    const std::wstring wide(name.begin(), name.end());
    // The result and the expected path are both taken while the probe file exists, since canonical
    // fails on a missing file. The assertions wait until after the removal, so a failure cannot
    // leave the probe behind.
    const HRESULT hr = DXUTFindDXSDKMediaFileCch(path, MAX_PATH, wide.c_str()); // from root/work
    const std::string expected = fs::canonical(media / name).string();
    fs::remove(media / name);
    std::error_code ignored;
    if (!hadMedia)
        fs::remove(media, ignored); // only if still empty

    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(WideToUtf8(path), expected);
}

// ---- SDL events to window messages

TEST(EventTranslation, MouseButtonsCarryStateAndSignedPositions) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.clicks = 1;
    // A position left of the window, as happens in a drag that leaves it. Win32 packs each
    // coordinate into 16 bits, so reading it back without its sign would give 65506 in place of
    // -30.
    down.button.x = -30;
    down.button.y = 12;
    auto m = TranslateSdlEvent(down);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    MouseReport r = MouseReportFor(m[0]);
    EXPECT_TRUE(r.left);
    EXPECT_FALSE(r.right);
    EXPECT_EQ(r.x, -30);
    EXPECT_EQ(r.y, 12);

    SDL_Event second = down;
    // The second press arrives as a double click in place of a button-down message, so code that
    // handles presses has to handle both.
    second.button.clicks = 2;
    EXPECT_EQ(TranslateSdlEvent(second)[0].message, static_cast<UINT>(WM_LBUTTONDBLCLK));

    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    m = TranslateSdlEvent(up);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_FALSE(MouseReportFor(m[0]).left); // the state after the release
}

TEST(EventTranslation, KeysBecomeVirtualKeysWithWin32Bits) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F3;
    auto m = TranslateSdlEvent(key);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>(VK_F3));
    // Bit 30 of a Win32 key message says that the key was already down. It is clear for a first
    // press and set for a repeat, and the hot keys of the dialogs depend on it.
    EXPECT_EQ(static_cast<uintptr_t>(m[0].lParam) & (1u << 30), 0u);

    key.key.repeat = 1;
    EXPECT_NE(static_cast<uintptr_t>(TranslateSdlEvent(key)[0].lParam) & (1u << 30), 0u);

    key.key.repeat = 0;
    key.key.keysym.sym = SDLK_RETURN;
    // With Alt held, a key arrives as a system key message with bit 29 set, so Alt+Enter can be
    // told from a plain Enter.
    key.key.keysym.mod = KMOD_LALT;
    m = TranslateSdlEvent(key);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_NE(static_cast<uintptr_t>(m[0].lParam) & (1u << 29), 0u);

    key.type = SDL_KEYUP;
    key.key.keysym.mod = KMOD_NONE;
    key.key.keysym.sym = SDLK_ESCAPE;
    m = TranslateSdlEvent(key);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>(VK_ESCAPE));

    key.key.keysym.sym = SDLK_CAPSLOCK; // no virtual key of ours: nothing
    EXPECT_TRUE(TranslateSdlEvent(key).empty());
}

TEST(EventTranslation, WheelReportsDeltaInWheelUnits) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // SDL counts notches while Win32 counts 120 units to a notch, so two notches towards the user
    // become -240.
    wheel.wheel.y = -2;
    wheel.wheel.mouseX = 5;
    wheel.wheel.mouseY = 6;
    auto m = TranslateSdlEvent(wheel);
    ASSERT_EQ(m.size(), 1u);
    const MouseReport r = MouseReportFor(m[0]);
    EXPECT_EQ(r.wheelDelta, -2 * WHEEL_DELTA);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 6);
}

// ---- dialogs, buttons, list boxes

struct RecordedEvent {
    UINT event;
    int id;
};
// The dialog's callback is a plain function, so what it records goes into a global. The fixture
// empties it before each test.
std::vector<RecordedEvent> g_Events;
void CALLBACK record(UINT nEvent, int nControlID, CDXUTControl*, void*) {
    g_Events.push_back({nEvent, nControlID});
}

class Dialogs : public ::testing::Test {
  protected:
    // Sets up one dialog with two buttons and a list of eight rows. Keyboard focus is cleared
    // through a static function, shared by dialogs, so focus left by an earlier test cannot steer
    // keys here.
    void SetUp() override {
        g_Events.clear();
        CDXUTDialog::ClearFocus();
        dialog.Init(&manager, true);
        dialog.SetCallback(record);
        dialog.SetLocation(854, 0);
        dialog.SetSize(170, 170);
        dialog.AddButton(2, L"Toggle REF (F3)", 35, 34, 125, 22, VK_F3, false);
        dialog.AddButton(4, L"Reload shader (F5)", 35, 58, 125, 22, VK_F5, false);
        dialog.AddListBox(6, 35, 298, 125, 120, 0, &list);
        // Each row's data pointer is its own text literal, which lives as long as the program. The
        // cast only removes const to fit the untyped pointer.
        for (const wchar_t* text :
             {L"Pebbles", L"Leopard", L"Candies", L"Peppers", L"Pipes", L"Towel", L"Borders", L"Flat"})
            list->AddItem(text, const_cast<wchar_t*>(text));
    }
    // Takes window coordinates. With the dialog at x = 854, the x = 900 used by the tests is 46
    // inside it, within the controls that span 35 to 160.
    bool send(UINT message, int x, int y) {
        return dialog.MsgProc(nullptr, message, MK_LBUTTON, MAKELPARAM(x, y));
    }
    // The lParam of 1 is a repeat count of one with bit 30 clear, which makes it a fresh press.
    bool key(UINT message, UINT vk) { return dialog.MsgProc(nullptr, message, vk, 1); }
    // Window coordinates of row r of the list (the dialog sits at x = 854).
    int rowY(int r) const { return 298 + 2 + r * list->GetRowHeight() + 3; }

    CDXUTDialogResourceManager manager;
    CDXUTDialog dialog;
    CDXUTListBox* list = nullptr;
};

// The three controls come from SetUp, and the refused button must not raise their count. Looking
// up id 6 as a button gives null because the typed getters check the kind of control as well as
// the id.
TEST_F(Dialogs, RegistersWithTheManagerAndRefusesDuplicateIds) {
    EXPECT_EQ(manager.GetDialogCount(), 1);
    EXPECT_EQ(dialog.AddButton(2, L"again", 0, 0, 10, 10), E_INVALIDARG);
    EXPECT_EQ(dialog.GetControlCount(), 3);
    EXPECT_EQ(dialog.GetListBox(6), list);
    EXPECT_EQ(dialog.GetButton(6), nullptr);
}

TEST_F(Dialogs, TextAndProgressBarsTakeNoInputAndHiddenButtonsNoHotKeys) {
    CDXUTStatic* text = nullptr;
    CDXUTProgressBar* bar = nullptr;
    CDXUTButton* cancel = nullptr;
    // The text and the bar both cover the first row: the click lands at y = 303, inside 298 to 328
    // and 300 to 316.
    ASSERT_EQ(dialog.AddStatic(20, "over the first row", 35, 298, 125, 30, &text), S_OK);
    ASSERT_EQ(dialog.AddProgressBar(21, 35, 300, 125, 16, &bar), S_OK);
    ASSERT_EQ(dialog.AddButton(22, "Cancel", 35, 500, 125, 22, VK_ESCAPE, false, &cancel), S_OK);
    // Progress is a fraction of the whole, and a value above 1 is held at 1.
    bar->SetValue(1.5f);
    EXPECT_EQ(bar->GetValue(), 1.0f);
    // A click through both still picks the row under them.
    send(WM_LBUTTONDOWN, 900, rowY(0));
    send(WM_LBUTTONUP, 900, rowY(0));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    cancel->SetVisible(false);
    // Hidden, the button leaves Escape unhandled, so the key stays free for others. Shown again,
    // the same key clicks it.
    EXPECT_FALSE(key(WM_KEYDOWN, VK_ESCAPE));
    cancel->SetVisible(true);
    EXPECT_TRUE(key(WM_KEYDOWN, VK_ESCAPE));
    ASSERT_FALSE(g_Events.empty());
    EXPECT_EQ(g_Events.back().id, 22);
}

// 8-bit texts (file names) in rows, messages, progress and buttons: UTF-8 where it is; a byte that
// starts no valid sequence (a Latin-1 name, an overlong form, a surrogate) stands for itself and
// swallows none of the bytes after it ("caf\xe9.jpg" once drew as "caf?pg").
TEST_F(Dialogs, EightBitTextsAreUtf8AndOtherBytesStandForThemselves) {
    // The last three rows are an overlong slash, a surrogate and a code point above U+10FFFF,
    // forms that UTF-8 forbids. "\x9f" and "e" are separate literals because a hex escape would
    // otherwise take the e as another digit.
    struct Case {
        const char* text;
        const wchar_t* shown;
    } cases[] = {{"Stra\xc3\x9f" "e \xe2\x82\xac", L"Stra\u00dfe \u20ac"},
                 {"cut \xc3 and \xff", L"cut \u00c3 and \u00ff"},
                 {"caf\xe9.jpg", L"caf\u00e9.jpg"},
                 {"over\xc0\xaflong", L"over\u00c0\u00aflong"},
                 {"half \xed\xa0\x80", L"half \u00ed\u00a0\u0080"},
                 {"big \xf4\x90\x80\x80", L"big \u00f4\u0090\u0080\u0080"}};
    CDXUTStatic* text = nullptr;
    CDXUTProgressBar* bar = nullptr;
    CDXUTButton* button = nullptr;
    ASSERT_EQ(dialog.AddStatic(20, "", 35, 430, 125, 30, &text), S_OK);
    ASSERT_EQ(dialog.AddProgressBar(21, 35, 470, 125, 16, &bar), S_OK);
    ASSERT_EQ(dialog.AddButton(22, "", 35, 500, 125, 22, 0, false, &button), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list->AddItem(c.text, nullptr);
        // A new row goes to the end of the list, so the last index is the one just added.
        EXPECT_EQ(std::wstring(list->GetItem(list->GetSize() - 1)->strText), c.shown);
        const std::string utf8 = WideToUtf8(c.shown);
        EXPECT_EQ(ValidUtf8(c.text), utf8);
        text->SetText(c.text);
        EXPECT_EQ(text->GetTextUtf8(), utf8);
    }
}

// A list made shorter keeps its selected row in view, and one made taller shows no empty rows
// below its last while rows above wait out of view.
TEST_F(Dialogs, AListResizedKeepsItsSelectedRowInView) {
    // With room for three rows, showing row 7 at the bottom puts row 5 on top. With room for six,
    // the first row shown moves up to 8 - 6 = 2, so the eight rows fill the list.
    list->SelectItem(7);
    list->SetSize(125, list->GetHeightForRows(3));
    list->KeepSelectedInView();
    EXPECT_EQ(list->GetScrollPosition(), 5);
    list->SetSize(125, list->GetHeightForRows(6));
    list->KeepSelectedInView();
    EXPECT_EQ(list->GetScrollPosition(), 2);
    // With no selection and room for all eight rows, nothing may stay scrolled out of view.
    list->SelectItem(-1);
    list->SetSize(125, 120);
    list->KeepSelectedInView();
    EXPECT_EQ(list->GetScrollPosition(), 0);
}

TEST_F(Dialogs, HotKeysClickTheirButtonsOnKeyDownButNotOnRepeat) {
    EXPECT_TRUE(key(WM_KEYDOWN, VK_F3));
    EXPECT_TRUE(key(WM_KEYDOWN, VK_F5));
    // Bit 30 marks the key as already down. Without that test, holding F5 would click the button
    // again at each repeat.
    EXPECT_FALSE(dialog.MsgProc(nullptr, WM_KEYDOWN, VK_F5, 1 | (1 << 30))); // held down
    EXPECT_FALSE(key(WM_KEYUP, VK_F3));
    EXPECT_FALSE(key(WM_KEYDOWN, VK_F6));
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[0].event, static_cast<UINT>(EVENT_BUTTON_CLICKED));
    EXPECT_EQ(g_Events[0].id, 2);
    EXPECT_EQ(g_Events[1].id, 4);
}

TEST_F(Dialogs, AClickOnARowReportsSelectionThenEndAndADoubleClickToo) {
    // The list reaches far below the dialog's 170 pixels: it still takes input there.
    EXPECT_TRUE(send(WM_LBUTTONDOWN, 900, rowY(7)));
    EXPECT_EQ(list->GetSelectedIndex(), 7);
    EXPECT_TRUE(send(WM_LBUTTONUP, 900, rowY(7)));
    EXPECT_TRUE(send(WM_LBUTTONDBLCLK, 900, rowY(7)));
    EXPECT_TRUE(send(WM_LBUTTONUP, 900, rowY(7)));
    std::vector<UINT> kinds;
    for (const RecordedEvent& e : g_Events) {
        kinds.push_back(e.event);
        EXPECT_EQ(e.id, 6);
    }
    // The second press comes as a double-click message, so it reports a double click and no second
    // selection. Each release adds its own end event, which is why the end appears twice.
    EXPECT_EQ(kinds, (std::vector<UINT>{EVENT_LISTBOX_SELECTION, EVENT_LISTBOX_SELECTION_END,
                                        EVENT_LISTBOX_ITEM_DBLCLK, EVENT_LISTBOX_SELECTION_END}));
    ASSERT_NE(list->GetSelectedItem(), nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetSelectedItem()->pData)), L"Flat");
}

TEST_F(Dialogs, ABelowTheRowsOrOutsideClickSelectsNothing) {
    // With the last of the eight rows gone, rowY(7) points at empty space that is still inside the
    // list. The list takes the click but selects nothing.
    list->RemoveItem(7);
    EXPECT_TRUE(send(WM_LBUTTONDOWN, 900, rowY(7))); // inside the list, under the last row
    EXPECT_FALSE(send(WM_LBUTTONDOWN, 10, 10));      // not on any control
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
}

// The click on row 2 also gives the list the keyboard focus, and its events are cleared so that
// only those of the keys count. Down moves the selection to row 3. F5 means nothing to the list
// and goes on to the button with that hot key.
TEST_F(Dialogs, AFocusedListTakesArrowKeysAndLeavesHotKeysToTheButtons) {
    send(WM_LBUTTONDOWN, 900, rowY(2));
    send(WM_LBUTTONUP, 900, rowY(2));
    g_Events.clear();
    EXPECT_TRUE(key(WM_KEYDOWN, VK_DOWN));
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_TRUE(key(WM_KEYDOWN, VK_F5));
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[0].event, static_cast<UINT>(EVENT_LISTBOX_SELECTION));
    EXPECT_EQ(g_Events[1].id, 4);
}

TEST_F(Dialogs, ButtonClicksOnReleaseInsideAndACapturedDragLeavingCancels) {
    // The press at y = 40 falls in the first button, which spans 34 to 56. Pressing reports
    // nothing; the click comes with the release.
    EXPECT_TRUE(send(WM_LBUTTONDOWN, 900, 40));
    EXPECT_TRUE(g_Events.empty());
    EXPECT_TRUE(send(WM_LBUTTONUP, 900, 40));
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].id, 2);

    // The second button spans 58 to 80, so y = 64 presses it. It takes the move and the release
    // outside its area too, but a release there is no click, so the count stays at 1.
    EXPECT_TRUE(send(WM_LBUTTONDOWN, 900, 64));
    EXPECT_TRUE(send(WM_MOUSEMOVE, -50, 700)); // held: the button keeps the mouse, even outside
    EXPECT_TRUE(send(WM_LBUTTONUP, -50, 700));
    EXPECT_EQ(g_Events.size(), 1u);
}

TEST_F(Dialogs, DraggingThroughTheListFollowsTheRows) {
    send(WM_LBUTTONDOWN, 900, rowY(1));
    send(WM_MOUSEMOVE, 900, rowY(4));
    // While the drag lasts the list keeps the mouse and picks the row from the height alone. The
    // four events are selections of rows 1, 4 and 5 and one end at the release.
    send(WM_MOUSEMOVE, 2000, rowY(5)); // beside the list, still dragging
    send(WM_LBUTTONUP, 2000, rowY(5));
    EXPECT_EQ(list->GetSelectedIndex(), 5);
    ASSERT_EQ(g_Events.size(), 4u);
    EXPECT_EQ(g_Events.back().event, static_cast<UINT>(EVENT_LISTBOX_SELECTION_END));
}

// The button is still held when the rows go, so the list is emptied in the middle of a drag and
// must not keep index 3.
TEST_F(Dialogs, RemoveAllItemsClearsTheSelection) {
    send(WM_LBUTTONDOWN, 900, rowY(3));
    list->RemoveAllItems();
    EXPECT_EQ(list->GetSize(), 0);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
}

TEST_F(Dialogs, AHiddenDialogTakesNothing) {
    dialog.SetVisible(false);
    EXPECT_FALSE(key(WM_KEYDOWN, VK_F3));
    EXPECT_FALSE(send(WM_LBUTTONDOWN, 900, 40));
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(dialog.OnRender(0.0f), E_FAIL); // and without a device nothing is drawn
}

// What SDL reports of a drop, and the note the watch makes of it: none for a drop with files, the
// kind of thing it held for one without, none for a drop's end with no drop before it twice.
TEST(DropWatch, ADropWithoutFilesIsWordedAndOneWithFilesIsNot) {
    // The event is zeroed apart from its type, so it carries no file name or text. The note
    // therefore depends on the kinds of events alone.
    auto event = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    // The last case mixes text with a file: one file is enough to make the drop a good one. The
    // third has an end without a beginning, which still earns a note.
    struct Case {
        std::vector<Uint32> events;
        const char* noteStart; // of the note at the drop's end; null for none
    } cases[] = {{{SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPFILE, SDL_DROPCOMPLETE}, nullptr},
                 {{SDL_DROPBEGIN, SDL_DROPTEXT, SDL_DROPCOMPLETE}, "The drop held text, not files"},
                 {{SDL_DROPCOMPLETE}, "The drop held no file the demo can open"},
                 {{SDL_DROPBEGIN, SDL_DROPTEXT, SDL_DROPFILE, SDL_DROPCOMPLETE}, nullptr}};
    for (const Case& c : cases) {
        framework_core::DropWatch watch;
        // Notes from all events are joined, so one given too early, before the drop's end, would
        // show up as well.
        std::string note;
        for (Uint32 type : c.events)
            note += watch.event(event(type), 1.0);
        if (c.noteStart)
            EXPECT_EQ(note.rfind(c.noteStart, 0), 0u) << note;
        else
            EXPECT_EQ(note, "");
        // Nothing was awaited from the window system: no late note either.
        EXPECT_EQ(watch.tick(1.0 + 2 * framework_core::DropWatch::kDataSeconds), "");
    }
}

// A file SDL reports dropped that is no file's full path is refused with a word; a full path is not.
TEST(DropWatch, ANameThatIsNotAFullPathIsRefused) {
    framework_core::DropWatch watch;
    // The three names are empty, relative, and led by a control character. What they share is that
    // none begins with a slash.
    for (const char* name : {"", "photo.png", "\x01photo.png"})
        EXPECT_EQ(watch.refusal(name).rfind("A dropped item is not a file's full path", 0), 0u) << name;
    // A null name must be answered like an empty one and not read.
    EXPECT_EQ(watch.refusal(nullptr).rfind("A dropped item", 0), 0u);
    EXPECT_EQ(watch.refusal("/tmp/photo.png"), "");
}

// ---- maths

TEST(Math, PerspectiveFovRHMatchesTheRowVectorFormula) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovRH(&m, 0.785f, 1024.0f / 768.0f, 0.01f, 100.0f);
    // The scale for the height is the cotangent of half the field of view; the width's is that
    // divided by the aspect ratio of 1024 to 768.
    const float h = 1.0f / std::tan(0.785f / 2);
    EXPECT_FLOAT_EQ(m._11, h * 768.0f / 1024.0f);
    EXPECT_FLOAT_EQ(m._22, h);
    // Depth runs from 0 to 1 for z from -0.01 to -100, because a right-handed view looks along
    // negative z. At the near plane _33 * z + _43 is 0, and at the far plane it is 100, which
    // divided by w = 100 gives 1. The w comes from _34 = -1, which puts -z there.
    EXPECT_FLOAT_EQ(m._33, 100.0f / (0.01f - 100.0f));
    EXPECT_FLOAT_EQ(m._34, -1.0f);
    EXPECT_FLOAT_EQ(m._43, 0.01f * 100.0f / (0.01f - 100.0f));
    EXPECT_FLOAT_EQ(m._44, 0.0f);
    EXPECT_FLOAT_EQ(m._12 + m._13 + m._14 + m._21 + m._23 + m._24 + m._31 + m._32 + m._41 + m._42, 0.0f);
}

TEST(Math, TransposeInPlaceAndProduct) {
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Source and target are the same matrix, so a transpose that wrote straight into its target
    // would read values it had already replaced.
    D3DXMatrixTranspose(&m, &m);
    EXPECT_EQ(m, D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    const float* row = m;
    EXPECT_EQ(row[1], 5.0f); // row by row in memory
    D3DXMATRIX identity, product;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixMultiply(&product, &m, &identity);
    EXPECT_EQ(product, m);
    // Before the call product equals m, so its first element becomes row (1, 5, 9, 13) times
    // column (1, 2, 3, 4), which is 90. All inputs must be read before the first result is stored.
    D3DXMatrixMultiply(&product, &product, &product); // aliasing both operands
    EXPECT_FLOAT_EQ(product._11, 1 * 1 + 5 * 2 + 9 * 3 + 13 * 4);
}

// ---- fitting text into a control's width, on the controls' own font

class TextFit : public ::testing::Test {
  protected:
    // Needs a real font file but no window or device, since the atlas is built in memory. Without
    // the font the tests are skipped, not failed.
    void SetUp() override {
        const std::string file = FindFontFile("Arial", 400, false);
        if (file.empty())
            GTEST_SKIP() << "no outline font for Arial (Debian package fonts-liberation2)";
        // Static because ImGui keeps the pointer and reads the ranges only when the atlas is
        // built. They are pairs closed by a zero: the first covers Latin letters up to the Polish
        // ones used below, the second holds the ellipsis U+2026.
        static const ImWchar ranges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0};
        font = atlas.AddFontFromFileTTF(file.c_str(), kSize, nullptr, ranges);
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(atlas.Build());
    }
    // The huge maximum width and the wrap width of 0 make ImGui measure the text as one unbroken
    // line.
    float width(const std::string& text) { return font->CalcTextSizeA(kSize, 1e9f, 0.0f, text.c_str()).x; }
    static constexpr float kSize = 13.0f;
    ImFontAtlas atlas;
    // Belongs to the atlas, which frees it.
    ImFont* font = nullptr;
};

TEST_F(TextFit, ALineTooLongEndsInAnEllipsisAndKeepsAllThatFits) {
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        std::string text;
        EllipsisAt where;
    };
    const Case cases[] = {
        {"Stochastic (by example)", EllipsisAt::End},
        {"rock-from-the-north-face-of-the-quarry.jpg", EllipsisAt::Middle},
        {"\xC5\xBB\xC3\xB3\xC5\x82w \xC5\xBC\xC3\xB3\xC5\x82ty na \xC5\x82\xC4\x85" "ce", EllipsisAt::End}, // "Żółw żółty na łące"
        {"\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87", EllipsisAt::Middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Sixty percent of the full width forces a cut whatever the font's exact measures are.
        const float limit = std::floor(width(c.text) * 0.6f);
        const std::string fitted = FitText(font, kSize, c.text, limit, c.where);
        EXPECT_LE(width(fitted), limit);
        const size_t mark = fitted.find(ellipsis);
        ASSERT_NE(mark, std::string::npos) << fitted;
        const std::string head = fitted.substr(0, mark), tail = fitted.substr(mark + ellipsis.size());
        EXPECT_EQ(c.text.compare(0, head.size(), head), 0) << "the start is kept as it is";
        EXPECT_EQ(c.text.compare(c.text.size() - tail.size(), tail.size(), tail), 0) << "so is the end";
        // Cutting at the end leaves nothing after the ellipsis, while cutting in the middle must
        // keep some of the end, such as a file's extension.
        EXPECT_EQ(tail.empty(), c.where == EllipsisAt::End);
        // No sequence is cut: every piece decodes as UTF-8 on its own.
        for (const std::string& piece : {head, tail})
            EXPECT_TRUE(piece.empty() || (static_cast<unsigned char>(piece[0]) & 0xC0) != 0x80) << piece;
        // The last byte of the head must not be the lead byte of a sequence whose remaining bytes
        // were cut away.
        EXPECT_TRUE(head.empty() || (static_cast<unsigned char>(head.back()) & 0xC0) != 0xC0) << head;
        // The most that fits: one more character of the start does not.
        const size_t next = head.size() + 1 + (c.text[head.size()] & 0x80 ? 1 : 0);
        EXPECT_GT(width(c.text.substr(0, next) + ellipsis + tail), limit);
    }
    // A text that already fits comes back unchanged, with no ellipsis.
    EXPECT_EQ(FitText(font, kSize, "Pipes", 100.0f), "Pipes");
}

TEST_F(TextFit, WrappingKeepsWordsWholeUnlessOneIsWiderThanALine) {
    // The line is exactly as wide as the text up to the middle dot, so that much fits and "Pipes"
    // must move down. The blank at the break disappears, and the dot, the full stop and the
    // brackets offer no break.
    const float line = width("Interpolation (cond.) \xC2\xB7");
    // Spaces and line ends break; nothing else does.
    const std::vector<std::string> lines =
        WrapText(font, kSize, "Interpolation (cond.) \xC2\xB7 Pipes\nsecond", line, LongWords::Break);
    EXPECT_EQ(lines, (std::vector<std::string>{"Interpolation (cond.) \xC2\xB7", "Pipes", "second"}));
    // A path wider than a line: broken after its separators, every name whole, the first folder
    // still beside the word before it; only a name wider than a line loses its middle.
    const std::string path = "/tmp/some-folder/with-a-long-name/pictures/damaged.jpg";
    const std::vector<std::string> broken = WrapText(font, kSize, "at " + path, 100.0f, LongWords::Break);
    std::string joined;
    for (const std::string& piece : broken) {
        EXPECT_LE(width(piece), 100.0f) << piece;
        // Comparing addresses singles out the last piece, the one that may end without a slash.
        EXPECT_TRUE(&piece == &broken.back() || piece.back() == '/') << piece << ": cut inside a name";
        joined += piece;
    }
    EXPECT_EQ(broken.front(), "at /tmp/");
    // Joining the pieces gives back the very same text, so breaking a path neither loses nor adds
    // a character.
    EXPECT_EQ(joined, "at " + path);
    const std::string longName = "/tmp/a-folder-whose-name-is-far-wider-than-any-line/x.jpg";
    const std::vector<std::string> shortenedName = WrapText(font, kSize, longName, 100.0f, LongWords::Break);
    ASSERT_EQ(shortenedName.size(), 3u) << ::testing::PrintToString(shortenedName);
    EXPECT_EQ(shortenedName[0], "/tmp/");
    // The middle name is wider than 100 pixels by itself, so it is shortened on a line of its own.
    // It keeps its closing slash and the names around it stay whole.
    EXPECT_NE(shortenedName[1].find("\xE2\x80\xA6"), std::string::npos) << shortenedName[1];
    EXPECT_EQ(shortenedName[1].back(), '/');
    EXPECT_EQ(shortenedName[2], "x.jpg");
    // In this mode the word that is too wide is not spread over lines but loses its middle. The
    // colon counts as part of the word, so the kept end reads ".jpg:", and the words after it wrap
    // as usual.
    const std::vector<std::string> shortened =
        WrapText(font, kSize, "damaged-photograph-of-rock.jpg: reading the picture", 100.0f, LongWords::Shorten);
    ASSERT_GE(shortened.size(), 2u);
    EXPECT_LE(width(shortened[0]), 100.0f);
    EXPECT_EQ(shortened[0].substr(0, 4), "dama");
    EXPECT_EQ(shortened[0].substr(shortened[0].size() - 5), ".jpg:");
    EXPECT_EQ(shortened.back().find("picture") != std::string::npos, true);
    // Without a font (no device yet) the paragraphs stand as they are.
    EXPECT_EQ(WrapText(nullptr, kSize, "a b\nc", 1.0f, LongWords::Break), (std::vector<std::string>{"a b", "c"}));
}
