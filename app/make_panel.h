// The panel below the lists: the line naming the technique and tile set in use, the progress of
// a tile set being made from a dropped picture with its "Cancel" button (Escape too), and the
// messages about the user's files, shown for a few seconds, clear of the progress.
#pragma once

#include "DXUT.h"

#include <string>
#include <vector>

enum MakePanelControlId {
    IDC_MAKE_STATUS = 20,
    IDC_MAKE_PROGRESS = 21,
    IDC_MAKE_CANCEL = 22,
    IDC_MAKE_MESSAGE = 23,
    IDC_IN_USE = 24,
    IDC_MAKE_QUEUE = 25,
    IDC_MAKE_SUCCESSES = 26,
};

// Holds the panel's controls; drawn every frame after the control dialog, placed with it.
extern CDXUTDialog g_MakeDlg;

// Builds the panel; InitControls calls it.
void InitMakePanel();
// Routes a message to the panel: each file of a drop joins the queue of pictures to work on.
bool MakePanelMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Each frame: takes a finished result (adds its row, selects it and builds its textures), shows
// the progress and what is in use, lets old messages go, and stacks the panel's controls.
void UpdateMakePanel();
// Puts a picture in the queue of pictures to make tile sets from (or to take as they are); the
// work on it starts when those before it are done.
void QueueTileSetPicture(const std::string& path);
// Ends the work on the picture in work at once and drops those waiting, with a word in the
// panel; nothing is written or added. Never waits for the work's thread.
void CancelTileSetMaking();
bool IsMakingTileSet();
// At the program's end: stops the work and waits a little for the threads of work ended by a
// cancel, so that they end before the program's state is torn down; whether they all did.
bool EndTileSetMaking();

enum class PanelMessageKind { Error, Success, Notice };
// Puts the text in the panel for a few seconds, and on standard error; the same text again while
// it shows only keeps it longer. While pictures are in work, it joins the messages of their run:
// the refusals in one box, the successes and notices in another below it, each box with the last
// of its kind and how many there were.
void ShowPanelMessage(const std::string& text, PanelMessageKind kind = PanelMessageKind::Error);
// Several refusals at once (the files of the command line): each on standard error, the last in
// the panel after a line that counts them.
void ShowPanelRefusals(const std::vector<std::string>& texts);
// The panel's messages now, the refusals' box first, one a line; empty when none shows: for tests.
std::string PanelMessageText();
