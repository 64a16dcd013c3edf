// The comparison view: the square split between the technique in use (left) and a second one or
// the ground truth (right) at a divider the mouse drags, or the difference of the two with the
// PSNR of the visible square; both techniques' draw times in the same frames; a magnifier held
// on a key. Its panel stands at the window's bottom right. While the comparison is off and the
// magnifier's key is up, the frame draws exactly as without it.
#pragma once

#include "DXUT.h"

enum CompareControlId {
    IDC_COMPARE_TOGGLE = 30,
    IDC_COMPARE_LIST = 31,
    IDC_COMPARE_DIFFERENCE = 32,
    IDC_COMPARE_FIGURES = 33,
    IDC_COMPARE_PLOT = 34,
    IDC_COMPARE_PROGRESS = 35,
};

// The list's last row: the whole virtual texture, sampled directly.
constexpr char kGroundTruthRow[] = "Ground truth";

extern CDXUTDialog g_CompareDlg;

// Builds the panel; InitControls calls it.
void InitCompareView();
// -compare:NAME and -difference, declared before DXUTInit; a NAME that no row reads is a bad
// command line.
void AddCompareOptions();
// After DXUTInit: takes the two options.
void ApplyCompareOptions();
// The events of the panel's controls, and of its toggle in the control panel.
void OnCompareControlEvent(int nControlID);
// At every swap-chain resize.
void PlaceCompareView(int backBufferWidth, int backBufferHeight);
// The magnifier's key and the panel's controls; true when the message was taken.
bool CompareViewMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Every mouse report, before the trackball's: true while the divider is being dragged, when the
// trackball must not see the mouse.
bool CompareViewMouse(bool leftButtonDown, int x, int y);
// Once a frame, before it is drawn: the list's rows, the ground truth's build and release.
void UpdateCompareView();
// In place of the frame's own draw of the square, with the square's state set: false, having
// drawn nothing, while the comparison is off.
bool DrawCompareView(ID3D10Device* pd3dDevice, const D3DXMATRIX& proj, const D3DXMATRIX& view);
// After the square: the magnifier's copy of it while its key is held, the PSNR beside the
// difference, the panel while the comparison is on, its figures taken from the draws up to this
// frame's.
void RenderCompareOverlay(ID3D10Device* pd3dDevice, float fElapsedTime);
// Last in the frame, over the panels and the text: the magnifier's lens while its key is held.
void RenderCompareLens(ID3D10Device* pd3dDevice);
// With the device: every device object of the comparison, the ground truth, a build in flight.
void ReleaseCompareView();
// At exit, when the comparison was on: its last figures on standard output, one line: the
// figures the panel showed in the last frame.
void ReportCompareView();
