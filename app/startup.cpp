// Start-up: the control panel, the framework, the window, the device and the main loop.
#include "startup.h"

#include "app_state.h"
#include "build_memory.h"
#include "control_panel.h"
#include "device_lifecycle.h"

int RunTessarine(LPDXUTCALLBACKD3D10FRAMERENDER frameRender, const WCHAR* extraCommandLine) {
    KeepLargeBlocksOffTheHeap();
    InitControls();

    DXUTInit(true, true, extraCommandLine, false);
    DXUTSetCursorSettings(true, true);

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
    DXUTCreateDevice(true, g_BackBufferWidth, g_BackBufferHeight);
    DXUTMainLoop(nullptr);
    return DXUTGetExitCode();
}
