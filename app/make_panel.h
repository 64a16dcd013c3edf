// The panel of the user's own tile sets, below the tile-set list: dropped pictures, the progress
// of a tile set being made with its "Cancel" button (Escape too), and the messages about files
// that cannot be used, shown for a few seconds.
#pragma once

#include "DXUT.h"

#include <string>

enum MakePanelControlId {
    IDC_MAKE_STATUS = 20,
    IDC_MAKE_PROGRESS = 21,
    IDC_MAKE_CANCEL = 22,
    IDC_MAKE_MESSAGE = 23,
};

// Holds the panel's controls; drawn every frame after the control dialog, placed with it.
extern CDXUTDialog g_MakeDlg;

// Builds the panel; InitControls calls it.
void InitMakePanel();
// Routes a message to the panel: a drop starts the work on the first file dropped.
bool MakePanelMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Each frame: takes a finished result (adds its row, selects it and builds its textures),
// shows the progress and lets old messages go.
void UpdateMakePanel();
// Ends a make that is running and waits for its thread; nothing is written or added.
void CancelTileSetMaking();
bool IsMakingTileSet();
// Puts the text in the panel for a few seconds, and on standard error.
void ShowPanelMessage(const std::string& text);
// The panel's text now, empty when none shows: for tests.
std::string PanelMessageText();
