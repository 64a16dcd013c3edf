// The device lifecycle: what is created with each device, resized with its swap chain and
// released with it.
#include "device_lifecycle.h"

#include "app_state.h"
#include "compare_view.h"
#include "control_panel.h"
#include "effect_interface.h"
#include "fatal_error.h"
#include "make_panel.h"
#include "release.h"
#include "frame_render.h"
#include "tile_resources.h"

// Keeps the window's shared state (back-buffer size, dialogs, font, sprite, text helper,
// trackball) in step with the Direct3D 10 device. DXUT passes the settings through
// OnDeviceChanging, then reports the device created, its swap chain resized, the swap chain
// releasing and the device destroyed. Creation builds the drawing objects and the first tile set,
// a resize stores the new size and lays the panels out from it, and destruction releases what was
// built. In between, frame moves drive the two panels, and mouse events go to the comparison view
// or else to the trackball.
int g_BackBufferWidth = 1024;
int g_BackBufferHeight = 768;

CDXUTDialogResourceManager g_DialogResourceManager;
CD3DSettingsDlg g_D3DSettingsDlg;
CDXUTDialog g_ControlDlg;
CDXUTDialog g_LowerDlg;

ID3DX10Font* g_pFont10 = nullptr;
ID3DX10Sprite* g_pSprite10 = nullptr;
CDXUTTextHelper* g_pTextHelper = nullptr;

TrackballCamera g_Trackball;

namespace {

// Cleared by the first settings that are not Direct3D 9; a refused Direct3D 9 offer returns before
// it is touched.
bool g_FirstDevice = true;
TrackballButtons g_MouseButtons;

} // namespace

bool CALLBACK OnDeviceChanging(DXUTDeviceSettings* pDeviceSettings, void*) {
    if (pDeviceSettings->ver == DXUT_D3D9_DEVICE)
        return false;
    if (g_FirstDevice) {
        g_FirstDevice = false;
        // Only the first settings can warn: a later switch to REF was asked for by the user.
        if (pDeviceSettings->ver == DXUT_D3D10_DEVICE &&
            pDeviceSettings->d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE)
            DXUTDisplaySwitchingToREFWarning(DXUT_D3D10_DEVICE);
    }
    return true;
}

// Turns no combination down while DXUT lists the devices; Direct3D 9 is refused later, in
// OnDeviceChanging.
bool CALLBACK IsDeviceAcceptable(UINT, UINT, D3D10_DRIVER_TYPE, DXGI_FORMAT, bool, void*) {
    return true;
}

HRESULT CALLBACK OnD3D10DeviceCreated(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC*, void*) {
    if (FAILED(g_DialogResourceManager.OnD3D10CreateDevice(pd3dDevice)))
        FatalDX10Error("g_DialogResourceManager.OnD3D10CreateDevice( pd3dDevice )");
    if (FAILED(g_D3DSettingsDlg.OnD3D10CreateDevice(pd3dDevice)))
        FatalDX10Error("g_D3DSettingsDlg.OnD3D10CreateDevice( pd3dDevice )");
    if (FAILED(D3DX10CreateFont(pd3dDevice, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &g_pFont10)))
        FatalDX10Error(
            "D3DX10CreateFont( pd3dDevice, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, "
            "OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L\"Arial\", &g_pFont10 )");
    if (FAILED(D3DX10CreateSprite(pd3dDevice, 512, &g_pSprite10)))
        FatalDX10Error("D3DX10CreateSprite( pd3dDevice, 512, &g_pSprite10 )");
    // The two nulls are the Direct3D 9 font and sprite. The line height of 15 equals the font's
    // height above, and StatsTextBottom multiplies by it: two lines of statistics end at 30.
    g_pTextHelper = new CDXUTTextHelper(nullptr, nullptr, g_pFont10, g_pSprite10, 15);

    CreateBlendState(pd3dDevice);
    // The font and the text helper come first because FitLists, which follows the filling of the
    // technique list, measures the statistics text with them.
    LoadEffect(pd3dDevice);
    CreateQuadObjects(pd3dDevice);
    CreateTileSetTextures(pd3dDevice, "4x4.pipes.png");
    // Binding needs both the effect and the textures, so it follows both; a click on a built-in
    // tile-set row keeps the same order.
    BindEffectVariables(pd3dDevice);
    // TileSetRowInUse finds the row by comparing this string with the rows' file names, so it must
    // be the name the textures were just built from.
    NoteTileSetInUse("4x4.pipes.png");
    return S_OK;
}

HRESULT CALLBACK OnD3D10SwapChainResized(ID3D10Device* pd3dDevice, IDXGISwapChain*,
                                         const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void*) {
    HRESULT hr = g_DialogResourceManager.OnD3D10ResizedSwapChain(pd3dDevice, pBackBufferSurfaceDesc);
    if (FAILED(hr))
        return hr;
    hr = g_D3DSettingsDlg.OnD3D10ResizedSwapChain(pd3dDevice, pBackBufferSurfaceDesc);
    if (FAILED(hr))
        return hr;

    // Stored before any layout below: FitListsToWindow and the statistics text read these globals,
    // not the surface description.
    g_BackBufferWidth = int(pBackBufferSurfaceDesc->Width);
    g_BackBufferHeight = int(pBackBufferSurfaceDesc->Height);
    g_Trackball.reset(g_BackBufferWidth, g_BackBufferHeight);

    // The panel's column is the rightmost 170 pixels: in a window 1024 wide it starts at 854, and
    // a control at x 35 in it stands at 889.
    g_ControlDlg.SetLocation(g_BackBufferWidth - 170, 0);
    g_ControlDlg.SetSize(170, 170);
    g_LowerDlg.SetLocation(g_BackBufferWidth - 170, g_BackBufferHeight - 300);
    g_LowerDlg.SetSize(170, 300);
    // Same origin as g_ControlDlg, at the window's top: the make panel computes free rooms in
    // window heights and uses them unchanged as places in this dialog.
    g_MakeDlg.SetLocation(g_BackBufferWidth - 170, 0);
    g_MakeDlg.SetSize(170, 170);
    FitListsToWindow();
    PlaceCompareView(g_BackBufferWidth, g_BackBufferHeight);
    return S_OK;
}

void CALLBACK OnD3D10SwapChainReleasing(void*) {
    g_DialogResourceManager.OnD3D10ReleasingSwapChain();
}

void CALLBACK OnD3D10DeviceDestroyed(void*) {
    ReleaseCompareView();
    g_DialogResourceManager.OnD3D10DestroyDevice();
    g_D3DSettingsDlg.OnD3D10DestroyDevice();
    CDXUTDirectionWidget::StaticOnD3D10DestroyDevice();
    DXUTGetGlobalResourceCache().OnDestroyDevice();
    // The helper was given the font and the sprite, so it goes before they are released. Cleared,
    // it makes StatsTextBottom answer 15 until the next device.
    delete g_pTextHelper;
    g_pTextHelper = nullptr;

    ReleaseAndClear(g_pFont10);
    ReleaseAndClear(g_pSprite10);
    ReleaseAndClear(g_pBlendState);
    ReleaseAndClear(g_QuadIB);
    ReleaseAndClear(g_QuadVB);
    ReleaseAndClear(g_QuadVL);
    ReleaseAndClear(g_Array2D);
    ReleaseAndClear(g_Array2DRV);
    ReleaseAndClear(g_Tex2D);
    ReleaseAndClear(g_Tex2DRV);
    ReleaseAndClear(g_TileMap);
    ReleaseAndClear(g_TileMapRV);
    ReleaseAndClear(g_PFTileMap);
    ReleaseAndClear(g_PFTileMapRV);
    ReleaseAndClear(g_GaussTex);
    ReleaseAndClear(g_GaussTexRV);
    ReleaseAndClear(g_InvTableTex);
    ReleaseAndClear(g_InvTableRV);
    ReleaseAndClear(g_pEffect10);
}

// Nothing to do here: shortcuts such as F3 and F5 belong to dialog buttons, which get their keys
// through OnMsgProc.
void CALLBACK OnKeyboard(UINT, bool, bool, void*) {}

void CALLBACK OnFrameMove(double, float, void*) {
    // Takes at most one finished picture from the worker a frame, and none while there is no
    // device.
    UpdateMakePanel();
    UpdateCompareView();
}

void CALLBACK OnMouse(bool bLeftButtonDown, bool bRightButtonDown, bool bMiddleButtonDown, bool, bool, int,
                      int xPos, int yPos, void*) {
    // A mouse event the comparison view takes must not turn the trackball as well.
    if (CompareViewMouse(bLeftButtonDown, xPos, yPos))
        return;
    FeedTrackball(g_Trackball, g_MouseButtons, bLeftButtonDown, bRightButtonDown, bMiddleButtonDown, xPos,
                  yPos);
}
