// The framework's state and the steps its parts share: the video driver and window, the device,
// the event dispatch, the main loop and the screenshot each live in a file of their own.
#pragma once

#include "DXUT.h"

#include "command_line.h"
#include "drop_watch.h"
#include "frame_stats.h"
#include "sdl_messages.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace framework_core {

struct Callbacks {
    LPDXUTCALLBACKMODIFYDEVICESETTINGS deviceChanging = nullptr;
    void* deviceChangingContext = nullptr;
    LPDXUTCALLBACKMSGPROC msgProc = nullptr;
    void* msgProcContext = nullptr;
    LPDXUTCALLBACKKEYBOARD keyboard = nullptr;
    void* keyboardContext = nullptr;
    LPDXUTCALLBACKFRAMEMOVE frameMove = nullptr;
    void* frameMoveContext = nullptr;
    LPDXUTCALLBACKMOUSE mouse = nullptr;
    bool mouseIncludesMoves = false;
    void* mouseContext = nullptr;
    LPDXUTCALLBACKISD3D10DEVICEACCEPTABLE acceptable = nullptr;
    void* acceptableContext = nullptr;
    LPDXUTCALLBACKD3D10DEVICECREATED created = nullptr;
    void* createdContext = nullptr;
    LPDXUTCALLBACKD3D10SWAPCHAINRESIZED resized = nullptr;
    void* resizedContext = nullptr;
    LPDXUTCALLBACKD3D10FRAMERENDER frameRender = nullptr;
    void* frameRenderContext = nullptr;
    LPDXUTCALLBACKD3D10SWAPCHAINRELEASING releasing = nullptr;
    void* releasingContext = nullptr;
    LPDXUTCALLBACKD3D10DEVICEDESTROYED destroyed = nullptr;
    void* destroyedContext = nullptr;
};

struct Combination {
    D3D10_DRIVER_TYPE driverType;
    DXGI_FORMAT format;
    bool windowed;
};

struct State {
    bool initialised = false;
    bool unusable = false; // a bad command line, --help or a failed start: every call does nothing
    DXUTCommandLine commandLine;
    bool showMsgBoxes = true;
    bool showCursorWhenFullScreen = false;
    bool clipCursorWhenFullScreen = false;
    Callbacks callbacks;

    int exitCode = 0;
    bool failureRecorded = false;

    std::string title = "Direct3D Window";
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    D3D10_DRIVER_TYPE windowDriver = D3D10_DRIVER_TYPE_HARDWARE;
    D3D10_DRIVER_TYPE videoDriver = D3D10_DRIVER_TYPE_HARDWARE; // what SDL's running video loads
    int windowedWidth = 640, windowedHeight = 480;
    // Full screen made by the framework itself, where no window manager runs: where it was.
    bool coveredDisplay = false;
    int coveredFromX = 0, coveredFromY = 0;

    std::vector<Combination> accepted;
    ID3D10Device* device = nullptr;
    DXUTDeviceSettings settings{};
    bool createdCalled = false;
    bool resizedCalled = false;
    DXGI_SURFACE_DESC backBuffer{};
    IDXGISwapChain swapChain;

    bool quit = false;
    bool shutDown = false;
    bool inDeviceChange = false;
    Uint64 startCounter = 0;
    double lastTime = 0;
    double time = 0;
    float elapsed = 0;
    UINT frameCount = 0;
    FrameRateCounter fps;
    DropWatch drops; // what the drop in progress has brought
    std::wstring statsText;
    std::vector<uint8_t> lastFrame; // RGBA, top row first
    UINT lastFrameWidth = 0, lastFrameHeight = 0;

    bool galliumSaved = false;
    bool hadGalliumDriver = false;
    std::string galliumDriver;
};

// The one framework state, started afresh by DXUTInit.
State& state();
std::string narrow(const WCHAR* text);
// Framework failures: a box (or standard error) with the reason, and the exit code kept.
void reportFailure(const std::string& text, int exitCode);
// False before DXUTInit (which is reported), after a failed start and after shutdown.
bool usable();

// The video driver and window (window.cpp).
void selectDriver(D3D10_DRIVER_TYPE driver);
bool invisibleVideoDriver();
void applyCursorSettings();
void destroyWindow();
bool makeWindow(D3D10_DRIVER_TYPE driver, int width, int height, bool windowed);
bool makeContext();
DXGI_SURFACE_DESC drawableDesc();

// The device (device.cpp).
void releaseDevice();
HRESULT createDevice(const DXUTDeviceSettings& settings);
void resizeBackBufferIfNeeded();
void enumerate();
bool isAccepted(D3D10_DRIVER_TYPE driver, bool windowed);
bool askDeviceChanging(DXUTDeviceSettings* settings);

// The event dispatch (event_dispatch.cpp).
void handleEvent(const SDL_Event& e);
// Between events: a drop whose data did not come in time is worded for the program.
void checkDrops();

// The screenshot (screenshot.cpp).
void keepLastFrame();
void writeScreenshot();

} // namespace framework_core
