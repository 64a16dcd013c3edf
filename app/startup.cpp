// Start-up: the control panel, the framework, the window, the device and the main loop.
#include "startup.h"

#include "app_state.h"
#include "build_memory.h"
#include "compare_view.h"
#include "control_panel.h"
#include "device_lifecycle.h"
#include "fatal_error.h"
#include "image_failure.h"
#include "make_panel.h"
#include "user_tilesets.h"

namespace {

// A tile set that cannot be read ends the program from inside the image library; the box, captioned
// as the framework's own, tells a user who sees no terminal why the window went.
void ShowImageFailure(const char* message) {
    ShowFatalErrorBox(DXUTGetWindowTitle(), message);
}

} // namespace

int RunTessarine(LPDXUTCALLBACKD3D10FRAMERENDER frameRender, const WCHAR* extraCommandLine) {
    KeepLargeBlocksOffTheHeap();
    SetImageFailureHook(ShowImageFailure);
    InitControls();

    DXUTAddProgramOption("tileset", "FILE",
                         "add a tile-set file as a row after the eight (may be given several times)");
    AddCompareOptions();
    const HRESULT initialised = DXUTInit(true, true, extraCommandLine, false);
    DXUTSetCursorSettings(true, true);
    if (initialised == S_OK) { // not after --help or a bad command line
        AddStartupTileSets(DXUTGetProgramOptionValues("tileset"));
        ApplyCompareOptions();
    }

    DXUTSetCallbackDeviceChanging(OnDeviceChanging);
    DXUTSetCallbackMsgProc(OnMsgProc);
    DXUTSetCallbackKeyboard(OnKeyboard);
    DXUTSetCallbackFrameMove(OnFrameMove);
    DXUTSetCallbackMouse(OnMouse, true);
    DXUTSetCallbackD3D10DeviceAcceptable(IsDeviceAcceptable);
    DXUTSetCallbackD3D10SwapChainResized(OnD3D10SwapChainResized);
    DXUTSetCallbackD3D10FrameRender(frameRender);
    DXUTSetCallbackD3D10SwapChainReleasing(OnD3D10SwapChainReleasing);
    DXUTSetCallbackD3D10DeviceDestroyed(OnD3D10DeviceDestroyed);
    DXUTSetCallbackD3D10DeviceCreated(OnD3D10DeviceCreated);

    DXUTCreateWindow(L"Vellonix - Tessarine demo", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    DragAcceptFiles(DXUTGetHWND(), TRUE);
    DXUTCreateDevice(true, g_BackBufferWidth, g_BackBufferHeight);
    DXUTMainLoop(nullptr);
    // The window is gone: a set still being made has nowhere to go.
    EndTileSetMaking();
    ReportCompareView();
    return DXUTGetExitCode();
}
