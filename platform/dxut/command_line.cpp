// Parsing the framework's command-line options.
#include "command_line.h"

#include "d3d10.h"
#include "file_names.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// A back buffer larger than the device can make would fail only at device creation.
constexpr long kMaxSide = D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION;

// Accepts plain decimal digits only. The first-character test refuses what strtol would let
// through, such as " 5", "+5" or "-5", and the end test refuses a tail, as in "800px". On failure
// *out keeps its old value.
bool parseInt(const std::string& text, long low, long high, int* out) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    // strtol reports overflow through errno but does not clear it on success, so an error left
    // from an earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}
} // namespace

namespace {

const char kFrameworkOptions[] =
    "Options:\n"
    "  -width:N            back-buffer width at start (1..8192)\n"
    "  -height:N           back-buffer height at start (1..8192)\n"
    "  -windowed           start in a window\n"
    "  -fullscreen         start in full-screen mode\n"
    "  -forceref           start on the reference device (Mesa softpipe)\n"
    "  -quitafterframe:N   close the window after frame N and exit normally; such a scripted\n"
    "                      run shows no message box: its errors go to standard error\n"
    "  -screenshot:FILE    write the last frame drawn as an 8-bit RGB PNG file (*.png)\n"
    "  -noerrormsgboxes    report errors on standard error only, without message boxes\n";
const char kHelpAndExitCodes[] =
    "  --help              show this text\n"
    "Exit codes: 0 a normal end; 1 no window or OpenGL 3.3 context; 2 a bad command line;\n"
    "  3 no device; 4 the screenshot not written; 5 framework calls out of order;\n"
    "  6 no display and no -quitafterframe; 255 a fatal error of the program.\n";

} // namespace

const char* DXUTCommandLineUsage() {
    // Static, so that the returned pointer stays valid after the call.
    static const std::string usage = std::string(kFrameworkOptions) + kHelpAndExitCodes;
    return usage.c_str();
}

// Quotes are dropped and may open in the middle of an argument: -screenshot:"my shot.png"
// -windowed gives "-screenshot:my shot.png" and "-windowed". There is no escape for a quote, and
// one left open joins the rest of the line into the last argument.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Marks an argument as begun even if nothing stands between the quotes, so "" yields
            // an empty argument; a run of spaces yields none.
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any)
                parts.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    if (any)
        parts.push_back(current);
    return parts;
}

std::string DXUTCommandLineUsage(const std::vector<DXUTProgramOption>& programOptions) {
    std::string usage = kFrameworkOptions;
    for (const DXUTProgramOption& option : programOptions) {
        std::string left = "  -" + option.name + (option.valueName.empty() ? "" : ":" + option.valueName);
        // Descriptions start at column 22, as in the framework's own list: "  -width:N" has 10
        // characters and gets 12 spaces. A left part of 22 or more gets a single space instead.
        left.resize(left.size() < 22 ? 22 : left.size() + 1, ' ');
        usage += left + option.description + "\n";
    }
    return usage + kHelpAndExitCodes;
}

// Stops at the first bad argument, by which time *out already holds the values of the options
// before it. A repeated framework option overwrites its earlier value, while a program option
// collects all of its values. error may be null; out may not.
bool ParseDXUTCommandLine(const std::vector<std::string>& arguments, DXUTCommandLine* out,
                          std::string* error, const std::vector<DXUTProgramOption>& programOptions) {
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    for (const std::string& argument : arguments) {
        if (argument.empty())
            continue;
        const std::string lowered = AsciiLower(argument);
        // Help does not end the parsing, so a bad option elsewhere on the line still makes the
        // call fail.
        if (lowered == "--help" || lowered == "-help" || lowered == "-?" || lowered == "/?") {
            out->help = true;
            continue;
        }
        if (argument[0] != '-' && argument[0] != '/')
            return fail("unexpected argument '" + argument + "' (options start with '-')");
        // Only the first colon splits: "-width:800" has it at index 6, giving the name "width" and
        // the value "800". Later colons stay in the value, as in a path with a drive letter, and
        // the value keeps its case.
        const size_t colon = argument.find(':');
        const std::string name =
            AsciiLower(argument.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        const bool hasValue = colon != std::string::npos;
        const std::string value = hasValue ? argument.substr(colon + 1) : std::string();

        auto flag = [&](bool* target) {
            if (hasValue)
                return fail("option -" + name + " takes no value");
            *target = true;
            return true;
        };
        // The lambdas return the result of fail, so *error is already filled in when ok turns
        // false below.
        auto number = [&](long low, long high, int* target) {
            if (!hasValue || !parseInt(value, low, high, target))
                return fail("option -" + name + " needs a whole number from " + std::to_string(low) + " to " +
                            std::to_string(high) + " after ':', as in -" + name + ":" +
                            std::to_string(low == 1 ? 800 : low));
            return true;
        };

        bool ok = true;
        if (name == "width")
            ok = number(1, kMaxSide, &out->width);
        else if (name == "height")
            ok = number(1, kMaxSide, &out->height);
        else if (name == "windowed")
            ok = flag(&out->windowed);
        else if (name == "fullscreen")
            ok = flag(&out->fullscreen);
        else if (name == "forceref")
            ok = flag(&out->forceRef);
        else if (name == "quitafterframe")
            ok = number(1, 2147483647L, &out->quitAfterFrame);
        else if (name == "noerrormsgboxes")
            ok = flag(&out->noErrorMsgBoxes);
        else if (name == "screenshot") {
            if (value.empty())
                return fail("option -screenshot needs a file name after ':', as in -screenshot:frame.png");
            if (LowerExtension(value) != "png")
                return fail("option -screenshot writes a PNG file: its name must end in .png, as in "
                            "-screenshot:frame.png, not '" + value + "'");
            out->screenshot = value;
        } else {
            // Reached only when no framework name matched, so a program option cannot replace a
            // framework one. The name compared is already lowered; an option registered with
            // capitals would never be found. Of two with the same name, the later wins.
            const DXUTProgramOption* own = nullptr;
            for (const DXUTProgramOption& option : programOptions)
                if (option.name == name)
                    own = &option;
            if (own == nullptr)
                return fail("unknown option '" + argument + "'");
            if (own->valueName.empty() && hasValue)
                return fail("option -" + name + " takes no value");
            if (!own->valueName.empty() && value.empty())
                return fail("option -" + name + " needs a " + own->valueName + " after ':', as in -" + name + ":" +
                            own->valueName);
            // Runs for flags too, with an empty value, and before the value is stored, so a
            // refused value does not reach programValues.
            if (own->check) {
                const std::string refused = own->check(value);
                if (!refused.empty())
                    return fail(refused);
            }
            out->programValues[name].push_back(value);
        }
        if (!ok)
            return false;
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (out->windowed && out->fullscreen)
        return fail("options -windowed and -fullscreen exclude each other");
    return true;
}
