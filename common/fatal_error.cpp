// FatalDX10Error: standard error always, an SDL message box where a display exists, exit -1; and
// the box alone, for the image library's failures.
#include "fatal_error.h"

#include "DXUT.h"
#include "message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool g_ShowErrorMessageBoxes = true;

namespace {

// SDL's offscreen and dummy drivers, or no display server at all: a box would fail or never
// be seen.
bool DisplayExists() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

void ShowFatalErrorBox(const char* caption, const char* text) {
    // -noerrormsgboxes reaches the framework's switch; tests clear the flag of this file.
    if (g_ShowErrorMessageBoxes && DXUTGetShowMsgBoxOnError() && DisplayExists())
        ShowSdlMessageBox(SDL_MESSAGEBOX_ERROR, caption, text);
}

void FatalDX10Error(const char* text) {
    FatalDX10Error(text, std::string());
}

void FatalDX10Error(const char* text, const std::string& boxDetail) {
    // First, so that the reason is on record even if the box is never dismissed.
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    ShowFatalErrorBox("DX10 Error", boxDetail.empty() ? text : (std::string(text) + "\n\n" + boxDetail).c_str());
    DXUTShutdown(0);
    std::exit(-1);
}
