// The control panel: three buttons and two lists at the window's right edge, message routing to
// the dialogs, and the statistics line.
#pragma once

#include "DXUT.h"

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
