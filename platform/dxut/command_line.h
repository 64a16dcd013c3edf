// The framework's command-line options, in its -name:value style.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct DXUTCommandLine {
    int width = 0;  // 0: not given
    int height = 0; // 0: not given
    bool windowed = false;
    bool fullscreen = false;
    bool forceRef = false;
    int quitAfterFrame = 0; // 0: never
    std::string screenshot;
    bool noErrorMsgBoxes = false;
    bool help = false;
    // The values of the program's own options, by option name (lower case), in command-line order.
    std::map<std::string, std::vector<std::string>> programValues;
};

// An option of the program itself, which the framework accepts as -name:VALUE, any number of
// times, and lists under --help after its own. Without a value name it is a flag, -name, whose
// every occurrence adds an empty value.
struct DXUTProgramOption {
    using Check = std::function<std::string(const std::string& value)>;
    DXUTProgramOption(std::string optionName, std::string optionValueName, std::string optionDescription,
                      Check valueCheck = nullptr)
        : name(std::move(optionName)), valueName(std::move(optionValueName)),
          description(std::move(optionDescription)), check(std::move(valueCheck)) {}

    std::string name; // lower case, without the dash
    std::string valueName; // empty: a flag that takes no value
    std::string description;
    // Where set, the reason a value is refused (empty when taken): a value only the program can
    // judge is then a bad command line like any other, reported with the options.
    Check check;
};

// Options are case-insensitive, start with '-' or '/', and take a value after ':'. Returns false
// with a one-line reason in *error for an unknown option, a missing or malformed value, or a value
// out of range (sizes 1..8192, the device's largest back buffer; frames 1..2^31-1), or a
// -screenshot name that does not end in .png.
bool ParseDXUTCommandLine(const std::vector<std::string>& arguments, DXUTCommandLine* out,
                          std::string* error, const std::vector<DXUTProgramOption>& programOptions = {});

// Splits a command line at spaces and tabs; double quotes group, as on Windows.
std::vector<std::string> SplitCommandLine(const std::string& line);

// The options, one per line, then the exit codes, for --help.
const char* DXUTCommandLineUsage();
// The same with the program's own options among the framework's, before --help and the exit codes.
std::string DXUTCommandLineUsage(const std::vector<DXUTProgramOption>& programOptions);
