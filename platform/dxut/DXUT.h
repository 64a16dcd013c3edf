// The application framework: window, device enumeration and lifecycle, main loop, toggles, frame
// statistics and shutdown, over SDL2 and the Direct3D 10 layer. Includes the rest of the framework.
#pragma once

#include "d3d10.h"
#include "d3d10_platform.h"
#include "d3dx10_effect.h"
#include "d3dx10_font.h"
#include "d3dx10_sprite.h"
#include "d3dx9_math.h"
#include "dxgi.h"
#include "win_gdi.h"
#include "shell_api.h"
#include "win_user.h"
#include "windows_types.h"

#include "DXUTgui.h"
#include "DXUTsettingsdlg.h"
#include "direction_widget.h"
#include "media_search.h"
#include "resource_cache.h"
#include "text_helper.h"

#include <functional>
#include <string>
#include <vector>

// Exit codes that DXUTGetExitCode reports when the framework itself fails (the message goes to a
// box and to standard error first). 0 is a normal end, also after --help.
enum DXUTExitCode : int {
    DXUT_EXIT_OK = 0,
    DXUT_EXIT_NO_WINDOW = 1,        // SDL, the window or the GL 3.3 core context could not be made
    DXUT_EXIT_BAD_COMMAND_LINE = 2, // an unknown option or a bad value
    DXUT_EXIT_NO_DEVICE = 3,        // no acceptable device, or its creation or a callback failed
    DXUT_EXIT_SCREENSHOT = 4,       // the -screenshot file could not be written
    DXUT_EXIT_NOT_INITIALISED = 5,  // a call in the wrong order (window before DXUTInit, ...)
    DXUT_EXIT_NO_DISPLAY = 6,       // no display to show the window on, and no -quitafterframe
};

enum DXUTDeviceVersion { DXUT_D3D9_DEVICE = 9, DXUT_D3D10_DEVICE = 10 };

// Kept only so that settings can say they are Direct3D 9 ones; the framework never makes such a device.
struct DXUTD3D9DeviceSettings {
    UINT AdapterOrdinal;
    UINT DeviceType;
    BOOL Windowed;
};

struct DXUTD3D10DeviceSettings {
    UINT AdapterOrdinal;
    D3D10_DRIVER_TYPE DriverType; // HARDWARE: the default Mesa driver; REFERENCE: softpipe
    UINT Output;
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    DXGI_FORMAT BackBufferFormat;
    DXGI_SAMPLE_DESC SampleDesc;
    BOOL Windowed;
    UINT SyncInterval; // 0: no vsync, 1: vsync
    UINT CreateFlags;
};

struct DXUTDeviceSettings {
    DXUTDeviceVersion ver;
    DXUTD3D9DeviceSettings d3d9;
    DXUTD3D10DeviceSettings d3d10;
};

// The back buffer's presenter. Present shows the frame; the system only passes the pointer on.
struct IDXGISwapChain {
    HRESULT Present(UINT SyncInterval, UINT Flags);
    HRESULT GetDesc(DXGI_SURFACE_DESC* pDesc);
};

typedef bool(CALLBACK* LPDXUTCALLBACKMODIFYDEVICESETTINGS)(DXUTDeviceSettings* pDeviceSettings,
                                                           void* pUserContext);
typedef LRESULT(CALLBACK* LPDXUTCALLBACKMSGPROC)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                                 bool* pbNoFurtherProcessing, void* pUserContext);
typedef void(CALLBACK* LPDXUTCALLBACKKEYBOARD)(UINT nChar, bool bKeyDown, bool bAltDown, void* pUserContext);
typedef void(CALLBACK* LPDXUTCALLBACKFRAMEMOVE)(double fTime, float fElapsedTime, void* pUserContext);
typedef void(CALLBACK* LPDXUTCALLBACKMOUSE)(bool bLeftButtonDown, bool bRightButtonDown,
                                            bool bMiddleButtonDown, bool bSideButton1Down,
                                            bool bSideButton2Down, int nMouseWheelDelta, int xPos, int yPos,
                                            void* pUserContext);
typedef bool(CALLBACK* LPDXUTCALLBACKISD3D10DEVICEACCEPTABLE)(UINT Adapter, UINT Output,
                                                              D3D10_DRIVER_TYPE DeviceType,
                                                              DXGI_FORMAT BackBufferFormat, bool bWindowed,
                                                              void* pUserContext);
typedef HRESULT(CALLBACK* LPDXUTCALLBACKD3D10DEVICECREATED)(ID3D10Device* pd3dDevice,
                                                            const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc,
                                                            void* pUserContext);
typedef HRESULT(CALLBACK* LPDXUTCALLBACKD3D10SWAPCHAINRESIZED)(
    ID3D10Device* pd3dDevice, IDXGISwapChain* pSwapChain, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc,
    void* pUserContext);
typedef void(CALLBACK* LPDXUTCALLBACKD3D10FRAMERENDER)(ID3D10Device* pd3dDevice, double fTime,
                                                       float fElapsedTime, void* pUserContext);
typedef void(CALLBACK* LPDXUTCALLBACKD3D10SWAPCHAINRELEASING)(void* pUserContext);
typedef void(CALLBACK* LPDXUTCALLBACKD3D10DEVICEDESTROYED)(void* pUserContext);

// Parses the command line (the process's, then strExtraCommandLineParams) when asked:
//   -width:N -height:N -windowed -fullscreen -forceref -quitafterframe:N -screenshot:FILE
//   -noerrormsgboxes --help
// A bad command line is reported and leaves the framework unusable (exit code 2); --help prints
// the options and ends the same way with exit code 0. Every later call then does nothing.
// -noerrormsgboxes, and a run scripted with -quitafterframe, show no message box: their errors go
// to standard error only.
HRESULT DXUTInit(bool bParseCommandLine = true, bool bShowMsgBoxOnError = true,
                 const WCHAR* strExtraCommandLineParams = nullptr, bool bThreadSafeDXUT = false);
void DXUTSetCursorSettings(bool bShowCursorWhenFullScreen = false, bool bClipCursorWhenFullScreen = false);

// An option of the program's own, declared before DXUTInit: the framework then accepts
// -name:VALUE any number of times (a missing value is a bad command line) and lists it under
// --help. The values, in command-line order, are there once DXUTInit has parsed the line. An empty
// valueName makes a flag, -name without a value, that adds an empty value each time. A check, where
// given, returns why a value is refused (empty when taken): DXUTInit then reports it as a bad
// command line, with the options.
void DXUTAddProgramOption(const char* name, const char* valueName, const char* description,
                          std::function<std::string(const std::string& value)> check = nullptr);
std::vector<std::string> DXUTGetProgramOptionValues(const char* name);

void DXUTSetCallbackDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS pCallback,
                                   void* pUserContext = nullptr);
void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC pCallback, void* pUserContext = nullptr);
void DXUTSetCallbackKeyboard(LPDXUTCALLBACKKEYBOARD pCallback, void* pUserContext = nullptr);
void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE pCallback, void* pUserContext = nullptr);
// Moves reach the callback only with bIncludeMouseMove.
void DXUTSetCallbackMouse(LPDXUTCALLBACKMOUSE pCallback, bool bIncludeMouseMove = false,
                          void* pUserContext = nullptr);
void DXUTSetCallbackD3D10DeviceAcceptable(LPDXUTCALLBACKISD3D10DEVICEACCEPTABLE pCallback,
                                          void* pUserContext = nullptr);
void DXUTSetCallbackD3D10DeviceCreated(LPDXUTCALLBACKD3D10DEVICECREATED pCallback,
                                       void* pUserContext = nullptr);
void DXUTSetCallbackD3D10SwapChainResized(LPDXUTCALLBACKD3D10SWAPCHAINRESIZED pCallback,
                                          void* pUserContext = nullptr);
void DXUTSetCallbackD3D10FrameRender(LPDXUTCALLBACKD3D10FRAMERENDER pCallback, void* pUserContext = nullptr);
void DXUTSetCallbackD3D10SwapChainReleasing(LPDXUTCALLBACKD3D10SWAPCHAINRELEASING pCallback,
                                            void* pUserContext = nullptr);
void DXUTSetCallbackD3D10DeviceDestroyed(LPDXUTCALLBACKD3D10DEVICEDESTROYED pCallback,
                                         void* pUserContext = nullptr);

// x, y: CW_USEDEFAULT lets the window system place the window.
HRESULT DXUTCreateWindow(const WCHAR* strWindowTitle = L"Direct3D Window", HINSTANCE hInstance = nullptr,
                         HICON hIcon = nullptr, HMENU hMenu = nullptr, int x = CW_USEDEFAULT,
                         int y = CW_USEDEFAULT);
HRESULT DXUTCreateWindow(const char* strWindowTitle, HINSTANCE hInstance = nullptr, HICON hIcon = nullptr,
                         HMENU hMenu = nullptr, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT);

// Enumerates the adapter's combinations (driver type, back-buffer format, windowed) through the
// acceptance callback, proposes the chosen settings to the device-changing callback, makes the
// device and calls the device-created and swap-chain-resized callbacks. -width, -height,
// -windowed, -fullscreen and -forceref override the arguments. 0 × 0 asks for 640 × 480.
HRESULT DXUTCreateDevice(bool bWindowed = true, int nSuggestedWidth = 0, int nSuggestedHeight = 0);

// Runs until the window closes, then releases the device and closes the window.
HRESULT DXUTMainLoop(HACCEL hAccel = nullptr);

// Releases the device (swap-chain-releasing and device-destroyed callbacks), closes the window and
// SDL. Safe to call more than once and from inside a callback; the main loop then stops.
// nExitCode becomes the exit code unless a framework failure recorded one already.
void DXUTShutdown(int nExitCode = 0);
int DXUTGetExitCode();

// The window between normal and full-screen desktop mode. A device change: the settings go to the
// device-changing callback (refused: nothing changes), then the device is destroyed and made anew
// in the same window, with every callback; the back buffer follows the window's new size.
HRESULT DXUTToggleFullScreen();
// Destroys the device and makes one of the other driver type in a new window.
HRESULT DXUTToggleREF();
// A message box that the reference device runs very slowly.
void DXUTDisplaySwitchingToREFWarning(DXUTDeviceVersion ver);

ID3D10Device* DXUTGetD3D10Device();
ID3D10RenderTargetView* DXUTGetD3D10RenderTargetView();
ID3D10DepthStencilView* DXUTGetD3D10DepthStencilView();
IDXGISwapChain* DXUTGetDXGISwapChain();
const DXGI_SURFACE_DESC* DXUTGetDXGIBackBufferSurfaceDesc();
DXUTDeviceSettings DXUTGetDeviceSettings();
HWND DXUTGetHWND();
// The title given to DXUTCreateWindow, in UTF-8; the framework's own error boxes carry it as their
// caption.
const char* DXUTGetWindowTitle();
bool DXUTIsWindowed();
// False after -noerrormsgboxes, -quitafterframe or DXUTInit(.., false, ..): errors then go to
// standard error only.
bool DXUTGetShowMsgBoxOnError();

// "D3D10 HAL (llvmpipe ...) vsync off (1024x768), R8G8B8A8_UNORM (MS1, Q0), 60.00 fps": the API,
// the driver type with the GL renderer's name, vsync, back-buffer size and format, multisampling and,
// when asked, the frame rate (measured over the last second).
LPCWSTR DXUTGetFrameStats(bool bIncludeFPS = false);
float DXUTGetFPS();
double DXUTGetTime();
float DXUTGetElapsedTime();
// Frames rendered since DXUTInit.
UINT DXUTGetFrameCount();
