// tessarine-tileset: makes, checks, dumps and previews tile sets.
#include "file_names.h"
#include "light_flattening.h"
#include "png_input.h"
#include "png_output.h"
#include "sample_input.h"
#include "terminal_progress.h"
#include "tileset_check.h"
#include "tileset_dump.h"
#include "tileset_maker.h"
#include "tileset_measures.h"
#include "tileset_preview.h"
#include "tileset_sheet.h"
#include "work_crew.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Runs one command per process: main picks it, and its Run function reads the arguments, does the
// work through the other modules and returns the exit code. Failures travel the same way:
// UsageError and Fail print a message and hand back a code, while OptionReader and ReadTileSet
// return false and leave the code for their caller to return. Reports, check's verdicts among
// them, go to standard output; errors and warnings go to standard error. The values here are the
// ones kExitCodes lists for the user, so the two must change together.
enum ExitCode {
    kExitOk = 0,
    kExitCheckFailed = 1,
    kExitUsage = 2,
    kExitBadInput = 3,
    kExitCannotWrite = 4,
};

// The help is kept in pieces because Usage joins them differently for each command: check gets
// this one, make does not, and only those two get kMeasures.
const char kAbout[] =
    "A tile set is an 8-bit RGB PNG picture without alpha, square, with a side of 4 x 2^k\n"
    "texels: 4 x 4 tiles whose left/right and upper/lower edge colours (0 or 1) follow the\n"
    "column and row of each tile: column (or row) 0 is 0/0, 1 is 0/1, 2 is 1/1, 3 is 1/0.\n";

const char kMakeHelp[] =
    "  make --from SAMPLE.png --tile N -o OUT.png [--seed S] [--threads T] [--flatten-light]\n"
    "       [--sheet SHEET.png] [--scale F]\n"
    "      Makes a tile set of N x N-texel tiles (N a power of two, 4 to 512) from a sample\n"
    "      texture of at least 2N x 2N texels: a PNG of any layout (grey, palette, 16-bit and\n"
    "      alpha are converted to 8-bit RGB) or, where the image library has a JPEG plug-in, a\n"
    "      .jpg/.jpeg file. The sample is first shrunk (area-averaged) just enough that its\n"
    "      features fit the tile, keeping at least about 8 x 8 tiles of picture; --scale F sets\n"
    "      the factor (0 < F <= 1), --scale 1 keeps the sample as it is.\n"
    "      Each tile gets its own piece of the sample; only narrow bands along\n"
    "      the edges are shared. The same sample and seed (default 1) give the same file, on\n"
    "      any number of threads (T, default 0: one per core). --flatten-light first evens out\n"
    "      light and shade larger than a tile (photographs). Prints the set's measures (below)\n"
    "      against the sample's and the worst cut inside a tile, and warns when a target is\n"
    "      missed, a cut may show, the sample's features are large for the tile (with a\n"
    "      tile size that suits it), or no candidate keeps the two colours of an edge apart\n"
    "      (two tiles swapped would then pass check). --sheet writes the sample as the maker\n"
    "      used it beside 16 x 16 cells of the first map the set is measured on, at 1:1: look\n"
    "      at it before using the set. The output folders are checked before the work starts; on a\n"
    "      terminal a progress bar shows on standard error.\n";

const char kCheckHelp[] =
    "  check FILE [--strict] [--sheet SHEET.png] [--sample SAMPLE.png [--scale F] [--flatten-light]]\n"
    "      Checks the format rules and the edge layout: for each edge of each tile, the\n"
    "      difference across it to every tile that may meet it there, against the difference\n"
    "      between neighbouring texel rows inside the tiles. Then the set's measures (below):\n"
    "      against the sample with --sample, taken as make took it (the same default scale,\n"
    "      or --scale F and --flatten-light as given to make); without it, the seams against\n"
    "      the same maps measured off the tile grid (at odd periods near 3/4 and 5/4 of a\n"
    "      tile), and contrast and mean not known. A missed target is a warning; with\n"
    "      --strict, a failure. --sheet writes 16 x 16 cells of the first map the set is\n"
    "      measured on, at 1:1, beside the sample as used when it is given.\n";

const char kDumpHelp[] =
    "  dump FILE DIR\n"
    "      Runs the demo's CPU build of the tile textures, as the first build after start\n"
    "      does, and writes their bytes as 8-bit RGBA PNG files: DIR/packed-L.png for each\n"
    "      level L, DIR/array-T-L.png for each slice T and level L, DIR/tilemap.png (the\n"
    "      128 x 128 tile map, four bytes per texel) and DIR/prefiltered-L.png. Level 0 is 0.\n";

const char kPreviewHelp[] =
    "  preview FILE OUT.png [--cells N]\n"
    "      Draws the upper-left N x N cells (default 8, at most 128) of the first tile map\n"
    "      the demo draws after its start, from the tile set, as an 8-bit RGB PNG.\n";

// The targets are written out as plain text here, while PrintMeasures prints the constants it
// judges by. A changed constant therefore needs the same change in this text.
const char kMeasures[] =
    "measures (make, check): medians over 5 tile maps of 16 x 16 cells that the maker never\n"
    "chose by, on the luminance (0.299 R + 0.587 G + 0.114 B):\n"
    "  grid score   the correlation one tile apart, less the mean of that at 3/4 and 5/4 of\n"
    "               a tile; target: at most the sample's + 0.10\n"
    "  seam score   the mean gradient magnitude at each phase of the tile (x mod N, y mod N),\n"
    "               the peak (smoothed over three phases) over the mean, less the same of the\n"
    "               sample; sharp, and on the luminance blurred with a Gaussian of sigma 2\n"
    "               texels; target: at most +0.15, both; far below 0, the sample has lines on\n"
    "               the tile's period that the set breaks (target: at least -0.15)\n"
    "  block score  the same, of the steps across each phase's line only, on the picture\n"
    "               averaged over squares of N/16 texels and blurred to about N/8: of the\n"
    "               luminance (tone) and of the colour differences (hue); it sees blocks of\n"
    "               tone or colour with straight borders on the tile lines; target: at most\n"
    "               the sample's + 0.15, both (judged with the sample only)\n"
    "  contrast     the luminance spread of the maps over the sample's; target: 0.85 to 1.10\n"
    "  mean         the luminance mean of the maps over the sample's; target: 0.98 to 1.02\n";

const char kExitCodes[] =
    "exit codes:\n"
    "  0  success (check: the set keeps the format rules and matches its layout)\n"
    "  1  check: the set breaks a format rule or does not match its layout, or (--strict)\n"
    "     misses a target\n"
    "  2  usage error: unknown command, missing, extra, repeated or bad argument\n"
    "  3  an input file cannot be opened, is a folder, is not the picture it is read as\n"
    "     (a PNG; make: a PNG or JPEG sample), is damaged, or does not suit the command\n"
    "     (dump and preview: a file that breaks the tile-set format rules; make: a sample\n"
    "     smaller than 2N x 2N, or one from which no set that passes check's edge rule\n"
    "     could be made; nothing is written then)\n"
    "  4  an output file or folder cannot be written\n";

// The whole usage text, or one command's (with what it needs of the rest).
std::string Usage(const std::string& command = "") {
    // The usage line and the command's own help come first, the exit codes last.
    if (command == "make")
        return std::string("usage: tessarine-tileset make ARGUMENTS\n\n") + kMakeHelp + "\n" + kMeasures +
               "\n" + kExitCodes;
    if (command == "check")
        return std::string("usage: tessarine-tileset check ARGUMENTS\n\n") + kAbout + "\n" + kCheckHelp +
               "\n" + kMeasures + "\n" + kExitCodes;
    if (command == "dump")
        return std::string("usage: tessarine-tileset dump ARGUMENTS\n\n") + kDumpHelp + "\n" + kExitCodes;
    if (command == "preview")
        return std::string("usage: tessarine-tileset preview ARGUMENTS\n\n") + kPreviewHelp + "\n" +
               kExitCodes;
    // Reached with the default empty name, and also with a name that none of the tests above
    // matched.
    return std::string("usage: tessarine-tileset COMMAND ARGUMENTS\n\n") + kAbout + "\ncommands:\n" +
           kMakeHelp + kCheckHelp + kDumpHelp + kPreviewHelp +
           "  COMMAND --help, --help\n      Shows that command's text, or this one.\n\n" + kMeasures + "\n" +
           kExitCodes;
}

// Whether the arguments ask for help ("--help" or "-h" anywhere among them).
bool AsksForHelp(const std::vector<std::string>& args) {
    // Looks at option values as well as options, so "make -o --help" shows the help rather than
    // writing to a file of that name.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one. A path that does not exist
    // gives false.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Prints the whole usage text after the message and returns the code, so that a caller can refuse
// an argument in one return statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "tessarine-tileset: %s\n\n%s", message.c_str(), Usage().c_str());
    return kExitUsage;
}

// For failures that are not about the arguments: the message stands alone, without the usage text.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "tessarine-tileset: %s\n", message.c_str());
    return code;
}

// Reads a plain decimal number from 0 to max. *out is written only on success, so a caller's
// default survives a refused text.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out) {
    // strtoull itself would skip leading spaces and take a sign, turning "-1" into the largest
    // value; asking for a digit first shuts out both.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    // strtoull sets errno on overflow but does not reset it on success, so an old error would
    // otherwise be taken for one of this call.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The end test refuses trailing text: "12a" stops at the a.
    if (errno != 0 || *end != '\0' || value > max)
        return false;
    *out = value;
    return true;
}

// A scale factor: above 0 and at most 1.
bool ParseScale(const std::string& text, double* out) {
    char* end = nullptr;
    errno = 0;
    const double scale = std::strtod(text.c_str(), &end);
    // Written as a negated range so that "nan", which strtod accepts, is refused too: every
    // comparison with it is false. "0.5x" fails on the end test, and 0 and 1.5 on the range.
    if (text.empty() || errno != 0 || *end != '\0' || !(scale > 0 && scale <= 1))
        return false;
    *out = scale;
    return true;
}

// Reads a sample as `make` does: a JPEG decoded no larger than the make will use it.
bool ReadMakeSample(const std::string& path, const MakeOptions& options, RgbPicture* sample, PictureFacts* facts,
                    std::string* error) {
    // The smallest side to decode comes from the options, so the tile size and scale must be set
    // before this is called.
    PictureReadOptions reading;
    reading.minSide = DecodeSideForMake(options);
    return ReadSample(path, sample, error, reading, facts);
}

// The file's own size as its picture stands (turned as its EXIF orientation turns it), before any
// reduction of the decode; the sample's size where the reader knew no other.
void FileSizeShown(const PictureFacts& facts, const RgbPicture& sample, uint32_t* width, uint32_t* height) {
    // Zero in either field means that the reader did not know the file's size.
    const bool known = facts.fileWidth > 0 && facts.fileHeight > 0;
    // A file of 4000 x 3000 texels with orientation 6 is shown as 3000 x 4000. The sample's own
    // size is used without a swap.
    const bool turned = facts.orientation >= 5; // EXIF 5 to 8 swap the axes
    *width = !known ? sample.width : turned ? facts.fileHeight : facts.fileWidth;
    *height = !known ? sample.height : turned ? facts.fileWidth : facts.fileHeight;
}

// Reads a file that must be a tile set, for the commands that use one.
bool ReadTileSet(const std::string& path, TileSetPicture* out, int* code) {
    // Gives true with *out filled, or false with the message already printed and the exit code in
    // *code; *code is left alone on success.
    PngPicture picture;
    std::string error;
    // Read without conversion, so that the format rules are applied to the layout the file really
    // has.
    if (!ReadPng(path, PngConversion::None, &picture, &error)) {
        *code = Fail(kExitBadInput, error);
        return false;
    }
    // The rules come before the division below: only for a picture that keeps them is a quarter of
    // the width the tile's side, as 256 texels give tiles of 64.
    const std::vector<std::string> problems = TileSetFormatProblems(picture.header);
    if (!problems.empty()) {
        // All broken rules go into one message, one per line, so that the user sees them together.
        std::string message = path + ": not a tile set:";
        for (const std::string& p : problems)
            message += "\n  " + p;
        *code = Fail(kExitBadInput, message);
        return false;
    }
    *out = TileSetPicture(picture.width / 4);
    out->rgb = std::move(picture.rgb);
    return true;
}

// Wraps a finished set as a TileSetPicture for the sheet. The texels are copied and the picture
// stays usable; its width must be four tiles.
TileSetPicture TileSetOf(const RgbPicture& picture) {
    TileSetPicture tiles(picture.width / 4);
    tiles.rgb = picture.rgb;
    return tiles;
}

const char* Verdict(bool met) {
    return met ? "ok" : "MISSED";
}

// The measures, one line each, with their targets; what `make` and `check` print.
void PrintMeasures(const TileSetMeasures& m) {
    // Names what the second number on the seam and block lines was measured on, since the same
    // lines serve both kinds of measurement.
    const char* reference = m.haveSample ? "the sample's" : "off the grid";
    if (m.haveSample)
        std::printf("  on %d tile maps of %u x %u cells that the maker never chose by (medians), against the "
                    "sample:\n",
                    kMeasureMapCount, kMeasureCells, kMeasureCells);
    else
        std::printf(
            "  on %d tile maps of %u x %u cells (medians); without the sample, seams against the same maps "
            "off the tile grid:\n",
            kMeasureMapCount, kMeasureCells, kMeasureCells);
    // With a sample the difference from its grid score is judged. Without one there is nothing to
    // subtract, and the map's own score is held against the same target.
    if (m.haveSample)
        std::printf("  grid score %.3f; the sample's %.3f; difference %+.3f (target at most %+.2f)  %s\n",
                    m.map.grid, m.reference.grid, m.grid(), kGridTarget, Verdict(m.grid() <= kGridTarget));
    else
        std::printf("  grid score %.3f (target at most %.2f)  %s\n", m.map.grid, kGridTarget,
                    Verdict(m.grid() <= kGridTarget));
    std::printf("  seam score, sharp %.3f; %s %.3f; difference %+.3f (target at most %+.2f)  %s\n",
                m.map.seamSharp, reference, m.reference.seamSharp, m.seamSharp(), kSeamTarget,
                Verdict(m.seamSharp() <= kSeamTarget));
    std::printf("  seam score, blurred %.3f; %s %.3f; difference %+.3f (target at most %+.2f)  %s\n",
                m.map.seamBlurred, reference, m.reference.seamBlurred, m.seamBlurred(), kSeamTarget,
                Verdict(m.seamBlurred() <= kSeamTarget));
    // Judged against the sample only (TileSetMeasures::blocksHidden); without it, shown.
    auto blockVerdict = [&](double difference) {
        // The difference is printed either way; only the verdict is withheld, so a missing sample
        // never shows as MISSED here.
        return m.haveSample ? Verdict(difference <= kBlockTarget) : "not judged without the sample";
    };
    std::printf("  block score, tone %.3f; %s %.3f; difference %+.3f (target at most %+.2f)  %s\n", m.map.blockTone,
                reference, m.reference.blockTone, m.blockTone(), kBlockTarget, blockVerdict(m.blockTone()));
    std::printf("  block score, hue %.3f; %s %.3f; difference %+.3f (target at most %+.2f)  %s\n", m.map.blockHue,
                reference, m.reference.blockHue, m.blockHue(), kBlockTarget, blockVerdict(m.blockHue()));
    // The lines after this compare the maps with the sample's seams, spread and mean, so they mean
    // something only when there was one.
    if (!m.haveSample) {
        std::printf("  contrast and luminance mean: not known without the sample\n");
        return;
    }
    // The lower bound for the seam scores is the upper one with its sign turned: +0.15 above,
    // -0.15 here.
    std::printf("  the sample's structure on the tile's period: seam scores at least %+.2f, both  %s\n",
                -kSeamTarget, Verdict(m.structureKept()));
    // kContrastTarget is the lower end of the range and kContrastCeiling the upper one.
    std::printf("  contrast kept %.3f: luminance spread %.1f; the sample's %.1f (target %.2f to %.2f)  %s\n",
                m.contrast(), m.map.spread, m.reference.spread, kContrastTarget, kContrastCeiling,
                Verdict(m.contrastKept()));
    // The target is a distance from 1 in either direction: with 0.02, a ratio of 1.015 passes and
    // 0.97 does not.
    std::printf("  luminance mean %.1f; the sample's %.1f; ratio %.3f (target %.2f to %.2f)  %s\n",
                m.map.mean, m.reference.mean, m.meanRatio(), 1 - kMeanTarget, 1 + kMeanTarget,
                Verdict(std::abs(m.meanRatio() - 1) <= kMeanTarget));
}

// The options of one command: each may be given once; an option with a value takes the next
// argument. Both return false with the usage error's exit code in *code.
struct OptionReader {
    // Put in front of the messages, as in "make: --seed is given twice".
    std::string command;
    // A reference: the argument list must outlive the reader and the value pointers it hands out.
    const std::vector<std::string>& args;
    // Options met so far, those with a value and those without.
    std::set<std::string> seen;

    // insert reports whether the name was new, so one call both tests for a repeat and records the
    // option.
    bool once(const std::string& option, int* code) {
        if (seen.insert(option).second)
            return true;
        *code = UsageError(command + ": " + option + " is given twice");
        return false;
    }
    // args[*i] is the option; on success *i is at its value.
    bool value(size_t* i, const std::string** out, int* code) {
        // Tested before the value is looked for, so a repeated option at the very end is reported
        // as repeated, not as lacking its value.
        if (!once(args[*i], code))
            return false;
        // Only the end of the list counts as a missing value. The next argument is taken whatever
        // it looks like: "--sheet --strict" names a sheet "--strict".
        if (*i + 1 >= args.size()) {
            *code = UsageError(command + ": " + args[*i] + " needs a value");
            return false;
        }
        *out = &args[++*i];
        return true;
    }
};

// Works in a fixed order: read all arguments, check that the outputs can be written, read the
// sample, make the set, write it, then print the report and write the sheet. The early checks keep
// a long run from ending in a refusal that was known at the start.
int RunMake(const std::vector<std::string>& args) {
    std::string from, output, sheet;
    MakeOptions options;
    bool haveTile = false;
    OptionReader reader{"make", args, {}};
    int code = kExitUsage;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--flatten-light") {
            if (!reader.once(a, &code))
                return code;
            options.flatten_light = true;
            continue;
        }
        // Unknown arguments are refused before the reader can take the one after them as a value.
        // This also means that the last branch of the chain below can only be --seed.
        if (a != "--from" && a != "--tile" && a != "-o" && a != "--seed" && a != "--threads" && a != "--sheet" &&
            a != "--scale")
            return UsageError("make: unexpected argument '" + a + "'");
        const std::string* given = nullptr;
        if (!reader.value(&i, &given, &code))
            return code;
        const std::string& value = *given;
        if (a == "--from") {
            from = value;
        } else if (a == "-o") {
            output = value;
        } else if (a == "--sheet") {
            sheet = value;
        } else if (a == "--tile") {
            uint64_t tile = 0;
            // The number below a power of two shares no bit with it: 64 & 63 is 0 and passes, 96 &
            // 95 is 64 and is refused. ParseNumber has already held the value to 512, so the cast
            // below loses nothing.
            if (!ParseNumber(value, 512, &tile) || tile < 4 || (tile & (tile - 1)) != 0)
                return UsageError("make: --tile takes a power of two from 4 to 512, not '" + value + "'");
            options.tile = uint32_t(tile);
            haveTile = true;
        } else if (a == "--scale") {
            // Without this option options.scale keeps its default, which leaves the choice of
            // scale to the maker.
            if (!ParseScale(value, &options.scale))
                return UsageError("make: --scale takes a factor above 0 and at most 1, not '" + value + "'");
        } else if (a == "--threads") {
            uint64_t threads = 0;
            // 0 is a valid answer here, unlike for --tile: it stands for one thread per core.
            if (!ParseNumber(value, 256, &threads))
                return UsageError("make: --threads takes a number from 0 (one per core) to 256, not '" +
                                  value + "'");
            options.threads = int(threads);
        } else {
            // The full 64-bit range is allowed; a larger number overflows in strtoull and is
            // refused through errno.
            if (!ParseNumber(value, UINT64_MAX, &options.seed))
                return UsageError("make: --seed takes a non-negative integer, not '" + value + "'");
        }
    }
    // An empty name, as from an unset shell variable in quotes, counts as not given.
    if (from.empty() || output.empty() || !haveTile)
        return UsageError("make needs --from SAMPLE.png, --tile N and -o OUT.png");
    // Both are written as PNG: another name would put PNG bytes under a name that says otherwise.
    // (A folder given instead is the write check's to refuse, below.)
    for (const auto& [option, file] : {std::pair<const char*, const std::string&>{"-o", output}, {"--sheet", sheet}})
        if (!file.empty() && LowerExtension(file) != "png" && !IsFolder(file))
            return UsageError(std::string("make: ") + option + " writes a PNG file: its name must end in .png, as in " +
                              option + " set.png, not '" + file + "'");

    std::string error;
    // Refused before the work, not after it.
    if (!CanWriteFile(output, &error) || (!sheet.empty() && !CanWriteFile(sheet, &error)))
        return Fail(kExitCannotWrite, error);
    RgbPicture sample;
    PictureFacts facts;
    // The options are complete by now, which matters because they decide how small a JPEG may be
    // decoded.
    if (!ReadMakeSample(from, options, &sample, &facts, &error))
        return Fail(kExitBadInput, error);
    // Tells the maker how much the decoder has already shrunk the picture: 4 eighths become 0.5,
    // and a full decode 1.
    options.decoded_scale = facts.scaleEighths / 8.0;
    RgbPicture tiles;
    MakeResult result;
    {
        // The bar lives only in this block. Its destructor removes the line, so the messages and
        // the report that follow start on a clean one.
        TerminalProgress bar;
        MakeProgress progress;
        // Holds the bar by reference, so the callback must not be used after this block.
        progress.report = [&](const std::string& step, double fraction) { bar.show(step, fraction); };
        result = MakeTileSet(sample, options, progress, &tiles);
    }
    // Blamed on the sample, hence the input code and the sample's name in the message. Neither the
    // set nor the sheet has been written yet.
    if (result.status != MakeStatus::Made)
        return Fail(kExitBadInput, from + ": " + result.error);
    if (!WriteTileSetPng(output, tiles, &error))
        return Fail(kExitCannotWrite, error);
    uint32_t fileWidth = 0, fileHeight = 0;
    // The report names the size of the file as a viewer shows it, not that of a reduced decode.
    FileSizeShown(facts, sample, &fileWidth, &fileHeight);
    std::printf("%s: %u x %u, tiles of %u texels, from %s (%u x %u)\n", output.c_str(), tiles.width,
                tiles.height, options.tile, from.c_str(), fileWidth, fileHeight);
    // 8 eighths is the full size, so this line appears only when the decoder shrank the picture.
    if (facts.scaleEighths < 8)
        std::printf("  decoded at %u/8 of the file's size, %u x %u (libjpeg's DCT scaling), no larger than its use "
                    "needs\n",
                    facts.scaleEighths, sample.width, sample.height);
    // The printed scale is relative to the file, so both reductions are multiplied: decoded at 4/8
    // and then scaled by 0.5 prints 0.250. The feature size is measured on the decoded picture, so
    // only the second factor applies to it.
    if (result.scale < 1.0 || facts.scaleEighths < 8)
        std::printf("  scale %.3f: the sample used at %u x %u (area-averaged); its features about %.0f texels "
                    "across at %s, %.0f at this scale\n",
                    result.scale * options.decoded_scale, result.scaled_width, result.scaled_height,
                    result.feature_scale, facts.scaleEighths < 8 ? "the decoded size" : "full size",
                    result.feature_scale * result.scale);
    else
        std::printf("  scale 1: the sample used as it is; its features about %.0f texels across\n",
                    result.feature_scale);
    PrintMeasures(result.measures);
    if (!sheet.empty()) {
        // The set is already on disk here: when the sheet fails, the command returns the write
        // error but the set stays.
        if (!WriteTileSetPng(sheet, TileSetSheet(result.source, TileSetOf(tiles)), &error))
            return Fail(kExitCannotWrite, error);
        std::printf("  sheet: %s, the sample as used (%u x %u) beside %u x %u cells of a tile map, 1:1\n",
                    sheet.c_str(), result.source.width, result.source.height, kMeasureCells, kMeasureCells);
    }
    // For information only: a visible cut does not change the exit code.
    std::printf("  worst cut inside a tile: across %.2f, limit %.2f (1.5 x the sample's neighbouring-line "
                "difference + 3)  %s\n",
                result.worst_cut, result.cut_limit, result.worst_cut <= result.cut_limit ? "ok" : "VISIBLE");
    std::printf("  suggested tile size for this sample: %u%s\n", result.suggested_tile,
                result.suggested_fits ? "" : " (the largest it allows; at the default scale its features fit none)");
    // Warnings go to standard error so that the report on standard output can be saved or piped
    // without them. They leave the exit code at success.
    for (const std::string& warning : result.warnings)
        std::fprintf(stderr, "tessarine-tileset: warning: %s: %s\n", from.c_str(), warning.c_str());
    return kExitOk;
}

// Checks in stages: the format first, since nothing else can be read from a file that breaks it,
// then the 64 edges, then the measures. Everything is printed before the verdict, so a set with
// mismatched edges still gets its measures and its sheet.
int RunCheck(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string sheet, samplePath;
    // Holds only what --scale and --flatten-light say, and later the tile size taken from the set.
    MakeOptions options; // how the sample was made into the set: its scale and light
    bool strict = false, haveScale = false;
    OptionReader reader{"check", args, {}};
    int code = kExitUsage;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The two flags share a branch: the conditional expression below yields the variable
        // itself, so one assignment sets whichever was named.
        if (a == "--strict" || a == "--flatten-light") {
            if (!reader.once(a, &code))
                return code;
            (a == "--strict" ? strict : options.flatten_light) = true;
        } else if (a == "--sheet" || a == "--sample" || a == "--scale") {
            const std::string* given = nullptr;
            if (!reader.value(&i, &given, &code))
                return code;
            const std::string& value = *given;
            if (a == "--sheet") {
                sheet = value;
            } else if (a == "--sample") {
                samplePath = value;
            } else {
                if (!ParseScale(value, &options.scale))
                    return UsageError("check: --scale takes a factor above 0 and at most 1, not '" + value +
                                      "'");
                // Remembered apart from the value, so that --scale without --sample is refused
                // whatever factor it gives.
                haveScale = true;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to be an option and is taken as a file name.
            return UsageError("check: unexpected option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 1)
        return UsageError("check takes one file");
    // Tested after the loop because the options may come in any order.
    if (samplePath.empty() && (haveScale || options.flatten_light))
        return UsageError("check: --scale and --flatten-light describe a sample: give it with --sample");
    const bool haveSheet = !sheet.empty();
    const std::string& path = files[0];
    PngPicture picture;
    std::string error;
    // Done before the file is read, so an unwritable sheet is reported at once.
    if (haveSheet && !CanWriteFile(sheet, &error))
        return Fail(kExitCannotWrite, error);
    if (!ReadPng(path, PngConversion::None, &picture, &error))
        return Fail(kExitBadInput, error);

    // ReadTileSet is not used here because a broken rule is a finding of this command: it is
    // reported on standard output and returns 1, where dump and preview treat it as bad input and
    // return 3.
    const std::vector<std::string> problems = TileSetFormatProblems(picture.header);
    std::printf("%s: %u x %u, %s\n", path.c_str(), picture.header.width, picture.header.height,
                DescribePngLayout(picture.header).c_str());
    if (!problems.empty()) {
        for (const std::string& p : problems)
            std::printf("  FORMAT: %s\n", p.c_str());
        std::printf("%s: FAILED: breaks %zu format rule%s\n", path.c_str(), problems.size(),
                    problems.size() == 1 ? "" : "s");
        return kExitCheckFailed;
    }
    // The format rules have passed, so the width is four tiles: 512 texels give tiles of 128.
    TileSetPicture tiles(picture.width / 4);
    tiles.rgb = picture.rgb;
    std::printf("  tiles of %u x %u texels; RMS differences in 8-bit units, ends of each edge left out;\n"
                "  an edge passes when across <= %.1f x inside + %.1f (inside: 90th percentile between "
                "neighbouring rows)\n",
                tiles.tile, tiles.tile, kAcrossFactor, kAcrossSlack);
    int failed = 0;
    // One line per side of each tile, 16 x 4 in all, passing or not; only the mismatches are
    // counted.
    for (const EdgeReport& r : CheckTileSetEdges(tiles)) {
        std::printf(
            "  tile %2d %-5s (colour %d): across %6.2f on average; worst with tile %2d: across %6.2f, "
            "inside %6.2f, limit %6.2f  %s\n",
            r.tile, TileSideName(r.side), r.colour, r.across, r.worstPartner, r.worstAcross, r.inside,
            r.limit, r.ok ? "ok" : "MISMATCH");
        failed += r.ok ? 0 : 1;
    }
    // Stays empty without --sample, and is handed to the sheet like that.
    RgbPicture used; // the sample as the maker used it, when given
    if (!samplePath.empty()) {
        RgbPicture sample;
        PictureFacts facts;
        // Must be set before the read and the choice of scale, which both take these options. It
        // comes from the set itself, so the user need not give it.
        options.tile = tiles.tile;
        if (!ReadMakeSample(samplePath, options, &sample, &facts, &error))
            return Fail(kExitBadInput, error);
        const double factor = ChooseMakeScale(sample, options, nullptr);
        used = ScaledSample(sample, factor);
        // Light is evened out after scaling, because the tile size it is given counts texels of
        // the scaled picture.
        if (options.flatten_light)
            used = FlattenLight(used, tiles.tile);
        std::printf("  the sample %s at scale %.3f (%u x %u)%s\n", samplePath.c_str(), factor, used.width,
                    used.height, options.flatten_light ? ", light flattened" : "");
    }
    // More threads than maps would have nothing to do, and hardware_concurrency may return 0 when
    // it does not know. With 5 maps, 16 cores give 5 threads, 2 cores give 2, and 0 gives 1.
    WorkCrew crew(
        int(std::min(unsigned(kMeasureMapCount), std::max(1u, std::thread::hardware_concurrency()))));
    // With a sample, the sample is measured first and the set is judged against it; without one
    // the set is its own reference.
    const TileSetMeasures measures = samplePath.empty()
                                         ? MeasureTileSetAlone(tiles, &crew)
                                         : MeasureTileSet(tiles, MeasurePicture(used, tiles.tile), &crew);
    PrintMeasures(measures);
    if (haveSheet) {
        if (!WriteTileSetPng(sheet, TileSetSheet(used, tiles), &error))
            return Fail(kExitCannotWrite, error);
        std::printf("  sheet: %s, %s%u x %u cells of a tile map, 1:1\n", sheet.c_str(),
                    samplePath.empty() ? "" : "the sample as used beside ", kMeasureCells, kMeasureCells);
    }
    // Fetched here but weighed only after the edges: a mismatch decides the verdict whether or not
    // a target was missed.
    const std::vector<std::string> missed = measures.missedTargets();
    if (failed > 0) {
        std::printf("%s: FAILED: %d of 64 tile edges do not match the layout\n", path.c_str(), failed);
        return kExitCheckFailed;
    }
    // A missed target alone fails only under --strict; otherwise it is mentioned in the closing
    // line and the exit code stays 0.
    if (!missed.empty() && strict) {
        std::printf("%s: FAILED (--strict): %zu target%s missed\n", path.c_str(), missed.size(),
                    missed.size() == 1 ? "" : "s");
        return kExitCheckFailed;
    }
    if (!missed.empty()) {
        std::printf("%s: ok; %zu target%s missed (a failure with --strict)\n", path.c_str(), missed.size(),
                    missed.size() == 1 ? "" : "s");
        return kExitOk;
    }
    std::printf("%s: ok\n", path.c_str());
    return kExitOk;
}

// Takes no options: exactly a file and a folder, in that order.
int RunDump(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return UsageError("dump takes a file and a folder");
    TileSetPicture tiles;
    int code = 0;
    // Read here only to refuse a bad file with a message and an exit code, since the loader behind
    // DumpTileSetBuild ends the process on one. The texels are not passed on: the dump loads the
    // file again by name.
    if (!ReadTileSet(args[0], &tiles, &code))
        return code;
    std::string error;
    // The input has been accepted by now, so a failure here concerns the output.
    if (!DumpTileSetBuild(args[0], args[1], &error))
        return Fail(kExitCannotWrite, error);
    return kExitOk;
}

int RunPreview(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    // Kept in 64 bits so that the product with the tile size below cannot wrap.
    uint64_t cells = 8;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cells") {
            // The bound is tested before the next argument is touched. Zero needs its own test
            // because ParseNumber accepts it.
            if (i + 1 >= args.size() || !ParseNumber(args[i + 1], 128, &cells) || cells == 0)
                return UsageError("preview: --cells takes a number from 1 to 128");
            // Steps over the value, which would otherwise be collected as a file name.
            ++i;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return UsageError("preview: unexpected option '" + args[i] + "'");
        } else {
            files.push_back(args[i]);
        }
    }
    // Order matters: the first is the tile set to read, the second the picture to write.
    if (files.size() != 2)
        return UsageError("preview takes a tile set and an output file");
    TileSetPicture tiles;
    int code = 0;
    if (!ReadTileSet(files[0], &tiles, &code))
        return code;
    // A picture this large is almost surely a mistake, and it would need gigabytes.
    constexpr uint64_t kMaxSide = 8192;
    // Needs the tile size, so it can only come after the read. 128 cells of 64 texels make exactly
    // 8192 and pass; 128 cells of 128 are refused, although --cells itself allows them.
    if (cells * tiles.tile > kMaxSide)
        return UsageError("preview: " + std::to_string(cells) + " cells of " + std::to_string(tiles.tile) +
                          " texels exceed " + std::to_string(kMaxSide) + " texels; ask for fewer cells");
    // The casts lose nothing: the side is at most 8192 here.
    const uint32_t side = uint32_t(cells) * tiles.tile;
    const std::vector<uint8_t> picture = RenderTileMapPreview(tiles, uint32_t(cells));
    std::string error;
    if (!WritePngWhole(files[1], side, side, 3, picture.data(), &error))
        return Fail(kExitCannotWrite, error);
    return kExitOk;
}

} // namespace

// Whatever the Run function returns becomes the exit code of the process.
int main(int argc, char** argv) {
    if (argc < 2)
        return UsageError("no command given");
    const std::string command = argv[1];
    // Leaves out the program's and the command's name. The test above guarantees at least two
    // entries, so the range is at worst empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Help that was asked for goes to standard output with success, unlike the same text after a
    // usage error.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage().c_str(), stdout);
        return kExitOk;
    }
    // Looked for before any argument is parsed, so help appears even beside wrong or incomplete
    // arguments. Only known commands get this far: an unknown one with --help still ends in the
    // usage error below.
    if ((command == "make" || command == "check" || command == "dump" || command == "preview") &&
        AsksForHelp(args)) {
        std::fputs(Usage(command).c_str(), stdout);
        return kExitOk;
    }
    if (command == "make")
        return RunMake(args);
    if (command == "check")
        return RunCheck(args);
    if (command == "dump")
        return RunDump(args);
    if (command == "preview")
        return RunPreview(args);
    return UsageError("unknown command '" + command + "'");
}
