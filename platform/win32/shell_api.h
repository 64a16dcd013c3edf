// Files dropped onto the window: WM_DROPFILES and the few shell calls that read it.
#pragma once

#include "win_user.h"
#include "windows_types.h"

#include <string>
#include <vector>

#define WM_DROPFILES 0x0233

// The files of one drop. The framework makes one for each drop, sends WM_DROPFILES with it as
// wParam and releases it once the message has been handled, so DragFinish has nothing to free.
struct HDROP__ {
    std::vector<std::string> files; // UTF-8 paths, as the window system gave them
    // The framework's own, beyond Win32: for a drop that brought no file (text, a web address, or
    // nothing at all from a program that stopped answering), a sentence that says so.
    std::string note;
};
typedef HDROP__* HDROP;

// Lets drops onto the program's windows arrive (bAccept TRUE) or not. Drops are not delivered
// until a program asks for them; the choice holds for every window the framework makes later.
void DragAcceptFiles(HWND hWnd, BOOL bAccept);
// iFile 0xFFFFFFFF: the number of files. Otherwise copies file iFile's path into lpszFile
// (cch bytes with the terminating zero; cut when longer) and returns its length without the
// zero; with a null lpszFile, the length the path needs. 0 for an index out of range.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);
// The drop's note: empty for a drop of files (the framework's own, beyond Win32).
const char* DragQueryNote(HDROP hDrop);
