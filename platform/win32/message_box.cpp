// MessageBoxA over SDL2's message boxes, with standard error as the fallback.
#include "win_user.h"

#include <SDL.h>

#include <cstdio>

namespace {
bool g_MessageBoxesShown = true;
}

void SetMessageBoxesShown(bool shown) {
    g_MessageBoxesShown = shown;
}
bool GetMessageBoxesShown() {
    return g_MessageBoxesShown;
}

int MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (!g_MessageBoxesShown)
        return IDOK;

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (uType & 0xF0u) {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    // No owner window: a box tied to a window that is being torn down (a fatal error during device
    // creation) would go with it. Without a display SDL fails at once, and standard error has the text.
    SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
    return IDOK;
}
