// Dropped files: the shell calls over SDL's drop events.
#include "shell_api.h"

#include <SDL.h>

#include <cstring>

void DragAcceptFiles(HWND, BOOL bAccept) {
    // SDL keeps one switch for all windows, and sets it on every window it makes later too. Its
    // text, start and end of a drop come too, so that a drop without files is told.
    for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        SDL_EventState(type, bAccept ? SDL_ENABLE : SDL_DISABLE);
}

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    if (hDrop == nullptr)
        return 0;
    if (iFile == 0xFFFFFFFFu)
        return static_cast<UINT>(hDrop->files.size());
    if (iFile >= hDrop->files.size())
        return 0;
    const std::string& file = hDrop->files[iFile];
    if (lpszFile == nullptr)
        return static_cast<UINT>(file.size());
    if (cch == 0)
        return 0;
    const size_t n = file.size() < cch - 1 ? file.size() : cch - 1;
    std::memcpy(lpszFile, file.data(), n);
    lpszFile[n] = 0;
    return static_cast<UINT>(n);
}

void DragFinish(HDROP) {}

const char* DragQueryNote(HDROP hDrop) {
    return hDrop ? hDrop->note.c_str() : "";
}
