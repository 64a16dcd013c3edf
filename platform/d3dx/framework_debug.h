// Fault injection for the framework's own objects (fonts, sprites, dialog resources), for tests.
#pragma once

#include "windows_types.h"

enum class FrameworkFaultPoint : int {
    CreateFont,                  // D3DX10CreateFont
    CreateSprite,                // D3DX10CreateSprite
    DialogResourceManagerCreate, // CDXUTDialogResourceManager::OnD3D10CreateDevice
    SettingsDialogCreate,        // CD3DSettingsDlg::OnD3D10CreateDevice
    DialogResourceManagerResize, // CDXUTDialogResourceManager::OnD3D10ResizedSwapChain
    SettingsDialogResize,        // CD3DSettingsDlg::OnD3D10ResizedSwapChain
    Count
};

// The nth call (1 = the next one) of that point from now on fails with result, with nothing
// created. One pending fault per point; n = 0 clears it.
void FrameworkDebugFailNthCall(FrameworkFaultPoint point, int n, HRESULT result = E_FAIL);
void FrameworkDebugClearFaults();
// True when the pending fault fires on this call; *result then holds its HRESULT.
bool FrameworkFaultFires(FrameworkFaultPoint point, HRESULT* result);
