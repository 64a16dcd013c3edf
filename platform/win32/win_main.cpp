// main(): records the command line and hands over to the program's wWinMain.
#include "win_main.h"
#include "process_arguments.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace {
std::wstring widen(const std::string& text) {
    std::wstring wide;
    std::mbstate_t state{};
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        wchar_t c = 0;
        const size_t n = std::mbrtowc(&c, p, static_cast<size_t>(end - p), &state);
        if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            // Not valid in the locale's encoding: keep the byte rather than lose the argument.
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
            ++p;
            state = std::mbstate_t{};
            continue;
        }
        wide.push_back(c);
        p += n;
    }
    return wide;
}
} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    SetProcessArguments(argc, argv);
    std::wstring commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine.push_back(L' ');
        commandLine += widen(argv[i]);
    }
    return wWinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
