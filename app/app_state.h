// The application shell's module state: the back-buffer size, the framework's dialog objects,
// the on-screen text's device objects and the camera.
#pragma once

#include "DXUT.h"
#include "trackball.h"

extern int g_BackBufferWidth;
extern int g_BackBufferHeight;

extern CDXUTDialogResourceManager g_DialogResourceManager;
extern CD3DSettingsDlg g_D3DSettingsDlg;
extern CDXUTDialog g_ControlDlg;
extern CDXUTDialog g_LowerDlg;

extern ID3DX10Font* g_pFont10;
extern ID3DX10Sprite* g_pSprite10;
extern CDXUTTextHelper* g_pTextHelper;

// The one camera of the run, fed by OnMouse and reset at every swap-chain resize.
extern TrackballCamera g_Trackball;
