// The program's entry point: the control panel, the framework, the window, the device and the
// main loop.
#include "app_state.h"
#include "control_panel.h"
#include "device_lifecycle.h"
#include "frame_render.h"
#include "win_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    InitControls();

    DXUTInit(true, true, nullptr, false);
    DXUTSetCursorSettings(true, true);

    DXUTSetCallbackDeviceChanging(OnDeviceChanging);
    DXUTSetCallbackMsgProc(OnMsgProc);
    DXUTSetCallbackKeyboard(OnKeyboard);
    DXUTSetCallbackFrameMove(OnFrameMove);
    DXUTSetCallbackMouse(OnMouse, true);
    DXUTSetCallbackD3D10DeviceAcceptable(IsDeviceAcceptable);
    DXUTSetCallbackD3D10SwapChainResized(OnD3D10SwapChainResized);
    DXUTSetCallbackD3D10FrameRender(OnD3D10FrameRender);
    DXUTSetCallbackD3D10SwapChainReleasing(OnD3D10SwapChainReleasing);
    DXUTSetCallbackD3D10DeviceDestroyed(OnD3D10DeviceDestroyed);
    DXUTSetCallbackD3D10DeviceCreated(OnD3D10DeviceCreated);

    DXUTCreateWindow(L"Vellonix - Tessarine demo", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    DXUTCreateDevice(true, g_BackBufferWidth, g_BackBufferHeight);
    DXUTMainLoop(nullptr);
    return DXUTGetExitCode();
}
