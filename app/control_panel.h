// The control panel: three buttons and two lists at the window's right edge, message routing to
// the dialogs, and the statistics line.
#pragma once

#include "DXUT.h"

#include <string>
#include <vector>

enum ControlId {
    IDC_TOGGLEFULLSCREEN = 1,
    IDC_TOGGLEREF = 2,
    IDC_RELOAD_SHADER = 4,
    IDC_TECHNIQUE_LIST = 5,
    IDC_TILESET_LIST = 6,
};

// Created and owned by g_ControlDlg.
extern CDXUTListBox* g_TechniqueList;
extern CDXUTListBox* g_TileSetList;

void InitControls();
void CALLBACK OnControlEvent(UINT nEvent, int nControlID, CDXUTControl* pControl, void* pUserContext);
LRESULT CALLBACK OnMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing,
                           void* pUserContext);
void RenderStatsText();
// The statistics line as drawn: one line, or, where it would run under the buttons (a narrow
// window), broken into lines that end left of them.
std::vector<std::string> StatsTextLines(const std::string& stats);
// How far down the statistics text reaches, in pixels from the top.
int StatsTextBottom();

// What is drawn now, for the line below the lists. Every build of the tile textures notes the
// file name its row carries (the fixed name for the eight, the user's path for the others).
void NoteTileSetInUse(const char* fileName);
// The tile-set row in use, -1 while the list holds none (before the first effect load).
int TileSetRowInUse();
// "Technique · Tile set", in the rows' full texts; empty while the lists are.
std::string InUseText();
constexpr const char* kInUseSeparator = " \xC2\xB7 ";
// Gives the technique list room for every row when the effect has more than four techniques (up
// to the free space above the tile-set list); with four it has its size of the start. Then fits
// the lists to the window. LoadEffect calls it after filling the list.
void FitLists();
// Fits the lists to the window's height: at the Parts' places where the window has room for them;
// in a shorter window, each list that would run past the bottom is shortened to the rows that fit
// or moves where more show, so that every row can be reached; the selected row stays in view.
// Each swap-chain resize calls it.
void FitListsToWindow();
// Where the lowest of the lists that stand in the panel's column ends.
int ColumnListsEnd();
