// The framework's core: command line, window and GL context, device enumeration and lifecycle,
// the main loop with message dispatch, the toggles, frame statistics and shutdown.
#include "DXUT.h"

#include "command_line.h"
#include "frame_stats.h"
#include "gl_state.h"
#include "png_writer.h"
#include "process_arguments.h"
#include "sdl_messages.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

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
    std::wstring statsText;
    std::vector<uint8_t> lastFrame; // RGBA, top row first
    UINT lastFrameWidth = 0, lastFrameHeight = 0;

    bool galliumSaved = false;
    bool hadGalliumDriver = false;
    std::string galliumDriver;
};

State& state() {
    static State s;
    return s;
}

// Declared by the program before DXUTInit, which starts every other piece of state afresh.
std::vector<DXUTProgramOption>& programOptions() {
    static std::vector<DXUTProgramOption> options;
    return options;
}

std::string narrow(const WCHAR* text) {
    return text ? WideToUtf8(text) : std::string();
}

// Framework failures: a box (or standard error) with the reason, and the exit code kept.
void reportFailure(const std::string& text, int exitCode) {
    State& s = state();
    MessageBoxA(nullptr, text.c_str(), s.title.c_str(), MB_ICONERROR);
    if (!s.failureRecorded) {
        s.exitCode = exitCode;
        s.failureRecorded = true;
    }
}

bool parentFolderExists(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return true;
    struct stat st {};
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool usable() {
    State& s = state();
    if (!s.initialised) {
        std::fprintf(stderr, "DXUT: DXUTInit must come first\n");
        if (!s.failureRecorded) {
            s.exitCode = DXUT_EXIT_NOT_INITIALISED;
            s.failureRecorded = true;
        }
        return false;
    }
    return !s.unusable && !s.shutDown;
}

// GALLIUM_DRIVER picks Mesa's rasteriser when EGL loads; softpipe is the reference device.
void selectDriver(D3D10_DRIVER_TYPE driver) {
    State& s = state();
    if (!s.galliumSaved) {
        const char* value = std::getenv("GALLIUM_DRIVER");
        s.hadGalliumDriver = value != nullptr;
        s.galliumDriver = value ? value : "";
        s.galliumSaved = true;
    }
    if (driver == D3D10_DRIVER_TYPE_REFERENCE)
        setenv("GALLIUM_DRIVER", "softpipe", 1);
    else if (s.hadGalliumDriver)
        setenv("GALLIUM_DRIVER", s.galliumDriver.c_str(), 1);
    else
        unsetenv("GALLIUM_DRIVER");
}

// SDL's drivers that show nothing, its fallback where there is no display.
bool invisibleVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool startVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // SDL's default on X11 is GLX, which tracers and debuggers of GL programs (apitrace) follow.
    // A full-screen window must stay when another window (a message box) takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reportFailure(std::string("DXUT: cannot start SDL video: ") + SDL_GetError(), DXUT_EXIT_NO_WINDOW);
        return false;
    }
    // SDL 2.26's X11 driver, started again in one process (a change of driver type), now and then
    // finds no display (about 1 start in 20 here) and SDL falls back to one that shows nothing; the
    // next start finds it.
    const bool displayNamed = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                              (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
    for (int retry = 0; retry < 5 && displayNamed && !std::getenv("SDL_VIDEODRIVER") && invisibleVideoDriver();
         ++retry) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(10);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            reportFailure(std::string("DXUT: cannot start SDL video: ") + SDL_GetError(), DXUT_EXIT_NO_WINDOW);
            return false;
        }
    }
    // With no display SDL falls back to a driver that shows nothing; a run nobody can see or end
    // makes sense only for a number of frames.
    if (invisibleVideoDriver() && !std::getenv("SDL_VIDEODRIVER") && state().commandLine.quitAfterFrame == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* display = std::getenv("DISPLAY");
        reportFailure(std::string("DXUT: there is no display to show the window on (") +
                          (displayNamed && display && *display ? "DISPLAY=" + std::string(display) + " cannot be opened"
                                                               : std::string("DISPLAY is not set")) +
                          "). Start the program on an X or Wayland display, or with -quitafterframe:N to draw N "
                          "frames offscreen (and -screenshot:FILE.png to keep the last one)",
                      DXUT_EXIT_NO_DISPLAY);
        return false;
    }
    return true;
}

void applyCursorSettings() {
    State& s = state();
    if (!s.window)
        return;
    const bool fullScreen = !s.settings.d3d10.Windowed && s.device;
    SDL_ShowCursor(!fullScreen || s.showCursorWhenFullScreen ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(s.window, fullScreen && s.clipCursorWhenFullScreen ? SDL_TRUE : SDL_FALSE);
}

void destroyWindow() {
    State& s = state();
    if (s.context) {
        SDL_GL_MakeCurrent(s.window, nullptr);
        SDL_GL_DeleteContext(s.context);
        s.context = nullptr;
    }
    if (s.window) {
        if (!(SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP))
            SDL_GetWindowPosition(s.window, &s.x, &s.y);
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
    }
}

bool makeWindow(D3D10_DRIVER_TYPE driver, int width, int height, bool windowed) {
    State& s = state();
    destroyWindow();
    // With GLX, Mesa keeps the driver it loaded for as long as the X connection lasts: another
    // driver takes SDL's video, and with it the connection, started anew.
    if (SDL_WasInit(SDL_INIT_VIDEO) && driver != s.videoDriver)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    selectDriver(driver);
    if (!startVideo())
        return false;
    s.videoDriver = driver;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (!windowed)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(s.title.c_str(), s.x, s.y, width, height, flags);
    if (!s.window) {
        reportFailure(std::string("DXUT: cannot create the window: ") + SDL_GetError(), DXUT_EXIT_NO_WINDOW);
        return false;
    }
    s.windowDriver = driver;
    return true;
}

bool makeContext() {
    State& s = state();
    if (s.context)
        return SDL_GL_MakeCurrent(s.window, s.context) == 0;
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        reportFailure(std::string("DXUT: cannot create an OpenGL 3.3 core context: ") + SDL_GetError(),
                      DXUT_EXIT_NO_WINDOW);
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    return true;
}

DXGI_SURFACE_DESC drawableDesc() {
    State& s = state();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    DXGI_SURFACE_DESC desc{};
    desc.Width = static_cast<UINT>(w > 0 ? w : 1);
    desc.Height = static_cast<UINT>(h > 0 ? h : 1);
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    return desc;
}

// The device's calls expect the viewport to cover the back buffer, as a swap chain's does.
void coverBackBuffer() {
    State& s = state();
    GLState().Viewport(0, 0, static_cast<GLsizei>(s.backBuffer.Width),
                       static_cast<GLsizei>(s.backBuffer.Height));
}

// Swap-chain-releasing and device-destroyed for the current device, then its last reference.
void releaseDevice() {
    State& s = state();
    if (s.resizedCalled && s.callbacks.releasing) {
        s.resizedCalled = false;
        s.callbacks.releasing(s.callbacks.releasingContext);
    }
    s.resizedCalled = false;
    if (s.createdCalled && s.callbacks.destroyed) {
        s.createdCalled = false;
        s.callbacks.destroyed(s.callbacks.destroyedContext);
    }
    s.createdCalled = false;
    if (s.device) {
        ID3D10Device* device = s.device;
        s.device = nullptr;
        const ULONG left = device->Release();
        if (left != 0)
            std::fprintf(stderr,
                         "DXUT: the device still has %u references after OnD3D10DeviceDestroyed: something "
                         "made from it was not released\n",
                         static_cast<unsigned>(left));
    }
}

// Makes the device that the settings describe, in a window on the settings' driver, and calls the
// device-created and swap-chain-resized callbacks.
HRESULT createDevice(const DXUTDeviceSettings& settings) {
    State& s = state();
    const DXUTD3D10DeviceSettings& d = settings.d3d10;
    const bool windowed = d.Windowed != FALSE;
    const int width = static_cast<int>(d.BackBufferWidth);
    const int height = static_cast<int>(d.BackBufferHeight);
    if (windowed) {
        s.windowedWidth = width;
        s.windowedHeight = height;
    }
    int shownWidth = 0, shownHeight = 0;
    if (s.window)
        SDL_GetWindowSize(s.window, &shownWidth, &shownHeight);
    // The offscreen driver sizes its drawing surface once, when the window is made.
    const bool offscreenResize =
        s.window && !s.context && invisibleVideoDriver() && (shownWidth != width || shownHeight != height);
    if (!s.window || s.windowDriver != d.DriverType || offscreenResize) {
        if (!makeWindow(d.DriverType, width, height, windowed))
            return E_FAIL;
    } else {
        SDL_SetWindowFullscreen(s.window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (windowed) {
            SDL_SetWindowSize(s.window, width, height);
            // A window placed by default was centred for its first size; centre it for this one.
            if (s.x == static_cast<int>(SDL_WINDOWPOS_CENTERED) &&
                s.y == static_cast<int>(SDL_WINDOWPOS_CENTERED))
                SDL_SetWindowPosition(s.window, s.x, s.y);
        }
    }
    if (!makeContext())
        return E_FAIL;
    SDL_GL_SetSwapInterval(d.SyncInterval ? 1 : 0);

    s.settings = settings;
    s.backBuffer = drawableDesc();
    s.settings.d3d10.BackBufferWidth = s.backBuffer.Width;
    s.settings.d3d10.BackBufferHeight = s.backBuffer.Height;

    ID3D10Device* device = nullptr;
    HRESULT hr =
        D3D10CreateDeviceOnCurrentContext(d.DriverType, s.backBuffer.Width, s.backBuffer.Height, &device);
    if (FAILED(hr) || !device) {
        reportFailure("DXUT: cannot create the Direct3D 10 device on the OpenGL context",
                      DXUT_EXIT_NO_DEVICE);
        return FAILED(hr) ? hr : E_FAIL;
    }
    s.device = device;
    coverBackBuffer();
    applyCursorSettings();

    s.createdCalled = true;
    if (s.callbacks.created) {
        hr = s.callbacks.created(s.device, &s.backBuffer, s.callbacks.createdContext);
        if (s.shutDown)
            return E_FAIL;
        if (FAILED(hr)) {
            reportFailure("DXUT: OnD3D10DeviceCreated failed", DXUT_EXIT_NO_DEVICE);
            releaseDevice();
            return hr;
        }
    }
    s.resizedCalled = true;
    if (s.callbacks.resized) {
        hr = s.callbacks.resized(s.device, &s.swapChain, &s.backBuffer, s.callbacks.resizedContext);
        if (s.shutDown)
            return E_FAIL;
        if (FAILED(hr)) {
            reportFailure("DXUT: OnD3D10SwapChainResized failed", DXUT_EXIT_NO_DEVICE);
            releaseDevice();
            return hr;
        }
    }
    s.fps.start(s.time);
    return S_OK;
}

// Follows the window's drawable size with the back buffer: releasing, resize, resized.
void resizeBackBufferIfNeeded() {
    State& s = state();
    if (!s.device || !s.window)
        return;
    const DXGI_SURFACE_DESC now = drawableDesc();
    if (now.Width == s.backBuffer.Width && now.Height == s.backBuffer.Height)
        return;
    if (s.resizedCalled && s.callbacks.releasing)
        s.callbacks.releasing(s.callbacks.releasingContext);
    s.resizedCalled = false;
    s.backBuffer = now;
    s.settings.d3d10.BackBufferWidth = now.Width;
    s.settings.d3d10.BackBufferHeight = now.Height;
    D3D10ResizeBackBuffer(s.device, now.Width, now.Height);
    coverBackBuffer();
    s.resizedCalled = true;
    if (s.callbacks.resized) {
        const HRESULT hr =
            s.callbacks.resized(s.device, &s.swapChain, &s.backBuffer, s.callbacks.resizedContext);
        if (FAILED(hr) && !s.shutDown)
            std::fprintf(stderr, "DXUT: OnD3D10SwapChainResized failed (0x%08x)\n",
                         static_cast<unsigned>(hr));
    }
}

void enumerate() {
    State& s = state();
    s.accepted.clear();
    const D3D10_DRIVER_TYPE drivers[] = {D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_REFERENCE};
    const bool modes[] = {true, false};
    for (D3D10_DRIVER_TYPE driver : drivers)
        for (bool windowed : modes) {
            const DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM;
            const bool ok = !s.callbacks.acceptable || s.callbacks.acceptable(0, 0, driver, format, windowed,
                                                                              s.callbacks.acceptableContext);
            if (ok)
                s.accepted.push_back(Combination{driver, format, windowed});
        }
}

bool isAccepted(D3D10_DRIVER_TYPE driver, bool windowed) {
    for (const Combination& c : state().accepted)
        if (c.driverType == driver && c.windowed == windowed)
            return true;
    return false;
}

bool askDeviceChanging(DXUTDeviceSettings* settings) {
    State& s = state();
    if (!s.callbacks.deviceChanging)
        return true;
    return s.callbacks.deviceChanging(settings, s.callbacks.deviceChangingContext);
}

void dispatchClose();

bool dispatchMessage(const WindowMessage& m) {
    State& s = state();
    const HWND hwnd = reinterpret_cast<HWND>(s.window);
    if (IsMouseMessage(m.message) && s.callbacks.mouse &&
        (m.message != WM_MOUSEMOVE || s.callbacks.mouseIncludesMoves)) {
        const MouseReport r = MouseReportFor(m);
        s.callbacks.mouse(r.left, r.right, r.middle, r.side1, r.side2, r.wheelDelta, r.x, r.y,
                          s.callbacks.mouseContext);
        if (s.shutDown)
            return true;
    }
    bool noFurtherProcessing = false;
    if (s.callbacks.msgProc) {
        s.callbacks.msgProc(hwnd, m.message, m.wParam, m.lParam, &noFurtherProcessing,
                            s.callbacks.msgProcContext);
        if (s.shutDown)
            return true;
    }
    if (noFurtherProcessing)
        return true;

    if (IsKeyMessage(m.message) && s.callbacks.keyboard) {
        const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        const bool alt = (static_cast<uintptr_t>(m.lParam) & (1u << 29)) != 0;
        s.callbacks.keyboard(static_cast<UINT>(m.wParam), down, alt, s.callbacks.keyboardContext);
        if (s.shutDown)
            return true;
    }
    const bool repeat = (static_cast<uintptr_t>(m.lParam) & (1u << 30)) != 0;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && !repeat)
        dispatchClose();
    else if (m.message == WM_SYSKEYDOWN && m.wParam == VK_RETURN && !repeat)
        DXUTToggleFullScreen();
    return false;
}

void dispatchClose() {
    State& s = state();
    bool noFurtherProcessing = false;
    if (s.callbacks.msgProc)
        s.callbacks.msgProc(reinterpret_cast<HWND>(s.window), WM_CLOSE, 0, 0, &noFurtherProcessing,
                            s.callbacks.msgProcContext);
    if (!noFurtherProcessing)
        s.quit = true;
}

Uint32 eventWindowId(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

// A dropped file becomes WM_DROPFILES for the window it was dropped on; SDL's copy of the path
// is freed whatever happens to the message.
void dispatchDrop(const SDL_Event& e) {
    State& s = state();
    HDROP__ drop;
    if (e.drop.file)
        drop.files.push_back(e.drop.file);
    SDL_free(e.drop.file);
    if (e.type != SDL_DROPFILE || drop.files.empty() || !s.window ||
        (e.drop.windowID != 0 && e.drop.windowID != SDL_GetWindowID(s.window)))
        return;
    dispatchMessage(WindowMessage{WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0});
}

void handleEvent(const SDL_Event& e) {
    State& s = state();
    if (e.type == SDL_QUIT) {
        dispatchClose();
        return;
    }
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) {
        dispatchDrop(e);
        return;
    }
    const Uint32 id = eventWindowId(e);
    // Events still queued for a window that a device change replaced are dropped.
    if (id != 0 && (!s.window || id != SDL_GetWindowID(s.window)))
        return;
    if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            dispatchClose();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            const DXGI_SURFACE_DESC now = drawableDesc();
            dispatchMessage(WindowMessage{WM_SIZE, 0, MAKELPARAM(now.Width, now.Height)});
            resizeBackBufferIfNeeded();
        }
        return;
    }
    for (const WindowMessage& m : TranslateSdlEvent(e)) {
        dispatchMessage(m);
        if (s.shutDown || s.quit)
            break;
    }
}

void keepLastFrame() {
    State& s = state();
    if (s.commandLine.screenshot.empty() || !s.device)
        return;
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    if (SUCCEEDED(D3D10ReadBackBuffer(s.device, &rgba, &w, &h)) && rgba.size() >= size_t(w) * h * 4) {
        s.lastFrame = std::move(rgba);
        s.lastFrameWidth = w;
        s.lastFrameHeight = h;
    }
}

void renderFrame() {
    State& s = state();
    const double now = static_cast<double>(SDL_GetPerformanceCounter() - s.startCounter) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
    s.elapsed = static_cast<float>(now - s.lastTime);
    s.lastTime = now;
    s.time = now;
    if (s.callbacks.frameMove) {
        s.callbacks.frameMove(s.time, s.elapsed, s.callbacks.frameMoveContext);
        if (s.shutDown)
            return;
    }
    if (s.device && s.callbacks.frameRender) {
        s.callbacks.frameRender(s.device, s.time, s.elapsed, s.callbacks.frameRenderContext);
        if (s.shutDown)
            return;
    }
    ++s.frameCount;
    s.fps.frame(now);
    const bool last =
        s.commandLine.quitAfterFrame > 0 && s.frameCount >= static_cast<UINT>(s.commandLine.quitAfterFrame);
    // -screenshot reads back only the frame it writes: frame N of -quitafterframe:N, or the one
    // drawn after the window was asked to close.
    if (last || s.quit)
        keepLastFrame();
    if (s.window)
        SDL_GL_SwapWindow(s.window);
    if (last)
        s.quit = true;
}

void writeScreenshot() {
    State& s = state();
    if (s.commandLine.screenshot.empty())
        return;
    if (s.lastFrame.empty()) {
        reportFailure("DXUT: no frame was drawn, so -screenshot:" + s.commandLine.screenshot +
                          " was not written",
                      DXUT_EXIT_SCREENSHOT);
        return;
    }
    std::vector<uint8_t> rgb(size_t(s.lastFrameWidth) * s.lastFrameHeight * 3);
    for (size_t i = 0, n = size_t(s.lastFrameWidth) * s.lastFrameHeight; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = s.lastFrame[i * 4 + c];
    std::string error;
    if (!writePng8(s.commandLine.screenshot, s.lastFrameWidth, s.lastFrameHeight, 3, rgb.data(), &error))
        reportFailure("DXUT: cannot write the screenshot " + s.commandLine.screenshot + ": " + error,
                      DXUT_EXIT_SCREENSHOT);
    s.lastFrame.clear();
}

} // namespace

HRESULT IDXGISwapChain::Present(UINT, UINT) {
    State& s = state();
    if (!s.window)
        return E_FAIL;
    SDL_GL_SwapWindow(s.window);
    return S_OK;
}

HRESULT IDXGISwapChain::GetDesc(DXGI_SURFACE_DESC* pDesc) {
    if (!pDesc)
        return E_INVALIDARG;
    *pDesc = state().backBuffer;
    return S_OK;
}

HRESULT DXUTInit(bool bParseCommandLine, bool bShowMsgBoxOnError, const WCHAR* strExtraCommandLineParams,
                 bool) {
    State& s = state();
    if (s.window || s.device)
        DXUTShutdown(0);
    s = State{};
    s.initialised = true;
    s.showMsgBoxes = bShowMsgBoxOnError;
    SetMessageBoxesShown(bShowMsgBoxOnError);
    s.startCounter = SDL_GetPerformanceCounter();

    std::vector<std::string> arguments;
    if (bParseCommandLine) {
        arguments = GetProcessArguments();
        for (const std::string& extra : SplitCommandLine(narrow(strExtraCommandLineParams)))
            arguments.push_back(extra);
    }
    std::string error;
    const bool parsed = ParseDXUTCommandLine(arguments, &s.commandLine, &error, programOptions());
    if (s.commandLine.noErrorMsgBoxes) {
        s.showMsgBoxes = false;
        SetMessageBoxesShown(false);
    }
    if (!parsed) {
        std::fprintf(stderr, "DXUT: %s\n%s", error.c_str(), DXUTCommandLineUsage(programOptions()).c_str());
        s.unusable = true;
        s.exitCode = DXUT_EXIT_BAD_COMMAND_LINE;
        s.failureRecorded = true;
        return E_INVALIDARG;
    }
    if (!s.commandLine.screenshot.empty() && !parentFolderExists(s.commandLine.screenshot)) {
        // Not made: a typing error in the name would otherwise leave folders behind.
        std::fprintf(stderr, "DXUT: option -screenshot:%s names a folder that does not exist\n",
                     s.commandLine.screenshot.c_str());
        s.unusable = true;
        s.exitCode = DXUT_EXIT_BAD_COMMAND_LINE;
        s.failureRecorded = true;
        return E_INVALIDARG;
    }
    if (s.commandLine.help) {
        std::fputs(DXUTCommandLineUsage(programOptions()).c_str(), stdout);
        std::fflush(stdout);
        s.unusable = true;
        s.exitCode = DXUT_EXIT_OK;
        s.failureRecorded = true;
        return S_FALSE;
    }
    return S_OK;
}

void DXUTAddProgramOption(const char* name, const char* valueName, const char* description) {
    for (const DXUTProgramOption& option : programOptions())
        if (option.name == name)
            return;
    programOptions().push_back({name, valueName, description});
}

std::vector<std::string> DXUTGetProgramOptionValues(const char* name) {
    const auto& values = state().commandLine.programValues;
    const auto found = values.find(name);
    return found == values.end() ? std::vector<std::string>() : found->second;
}

void DXUTSetCursorSettings(bool bShowCursorWhenFullScreen, bool bClipCursorWhenFullScreen) {
    State& s = state();
    s.showCursorWhenFullScreen = bShowCursorWhenFullScreen;
    s.clipCursorWhenFullScreen = bClipCursorWhenFullScreen;
    applyCursorSettings();
}

void DXUTSetCallbackDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS cb, void* ctx) {
    state().callbacks.deviceChanging = cb;
    state().callbacks.deviceChangingContext = ctx;
}
void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC cb, void* ctx) {
    state().callbacks.msgProc = cb;
    state().callbacks.msgProcContext = ctx;
}
void DXUTSetCallbackKeyboard(LPDXUTCALLBACKKEYBOARD cb, void* ctx) {
    state().callbacks.keyboard = cb;
    state().callbacks.keyboardContext = ctx;
}
void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE cb, void* ctx) {
    state().callbacks.frameMove = cb;
    state().callbacks.frameMoveContext = ctx;
}
void DXUTSetCallbackMouse(LPDXUTCALLBACKMOUSE cb, bool bIncludeMouseMove, void* ctx) {
    state().callbacks.mouse = cb;
    state().callbacks.mouseIncludesMoves = bIncludeMouseMove;
    state().callbacks.mouseContext = ctx;
}
void DXUTSetCallbackD3D10DeviceAcceptable(LPDXUTCALLBACKISD3D10DEVICEACCEPTABLE cb, void* ctx) {
    state().callbacks.acceptable = cb;
    state().callbacks.acceptableContext = ctx;
}
void DXUTSetCallbackD3D10DeviceCreated(LPDXUTCALLBACKD3D10DEVICECREATED cb, void* ctx) {
    state().callbacks.created = cb;
    state().callbacks.createdContext = ctx;
}
void DXUTSetCallbackD3D10SwapChainResized(LPDXUTCALLBACKD3D10SWAPCHAINRESIZED cb, void* ctx) {
    state().callbacks.resized = cb;
    state().callbacks.resizedContext = ctx;
}
void DXUTSetCallbackD3D10FrameRender(LPDXUTCALLBACKD3D10FRAMERENDER cb, void* ctx) {
    state().callbacks.frameRender = cb;
    state().callbacks.frameRenderContext = ctx;
}
void DXUTSetCallbackD3D10SwapChainReleasing(LPDXUTCALLBACKD3D10SWAPCHAINRELEASING cb, void* ctx) {
    state().callbacks.releasing = cb;
    state().callbacks.releasingContext = ctx;
}
void DXUTSetCallbackD3D10DeviceDestroyed(LPDXUTCALLBACKD3D10DEVICEDESTROYED cb, void* ctx) {
    state().callbacks.destroyed = cb;
    state().callbacks.destroyedContext = ctx;
}

HRESULT DXUTCreateWindow(const char* strWindowTitle, HINSTANCE, HICON, HMENU, int x, int y) {
    State& s = state();
    if (!usable())
        return E_FAIL;
    s.title = strWindowTitle ? strWindowTitle : "";
    // Left to the system, X servers without a window manager put it wherever; centred, it is
    // whole on the screen whenever it fits there.
    s.x = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    s.y = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    if (s.window) {
        SDL_SetWindowTitle(s.window, s.title.c_str());
        return S_OK;
    }
    const int width = s.commandLine.width ? s.commandLine.width : 640;
    const int height = s.commandLine.height ? s.commandLine.height : 480;
    const D3D10_DRIVER_TYPE driver =
        s.commandLine.forceRef ? D3D10_DRIVER_TYPE_REFERENCE : D3D10_DRIVER_TYPE_HARDWARE;
    if (!makeWindow(driver, width, height, true)) {
        s.unusable = true;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT DXUTCreateWindow(const WCHAR* strWindowTitle, HINSTANCE hInstance, HICON hIcon, HMENU hMenu, int x,
                         int y) {
    return DXUTCreateWindow(narrow(strWindowTitle).c_str(), hInstance, hIcon, hMenu, x, y);
}

HRESULT DXUTCreateDevice(bool bWindowed, int nSuggestedWidth, int nSuggestedHeight) {
    State& s = state();
    if (!usable())
        return E_FAIL;
    if (s.device)
        return S_OK;
    if (!s.window && FAILED(DXUTCreateWindow(s.title.c_str())))
        return E_FAIL;

    enumerate();
    const DXUTCommandLine& cl = s.commandLine;
    const bool windowed = cl.fullscreen ? false : (cl.windowed ? true : bWindowed);
    D3D10_DRIVER_TYPE driver = cl.forceRef ? D3D10_DRIVER_TYPE_REFERENCE : D3D10_DRIVER_TYPE_HARDWARE;
    bool chosenWindowed = windowed;
    if (!isAccepted(driver, chosenWindowed)) {
        const D3D10_DRIVER_TYPE other =
            driver == D3D10_DRIVER_TYPE_HARDWARE ? D3D10_DRIVER_TYPE_REFERENCE : D3D10_DRIVER_TYPE_HARDWARE;
        if (isAccepted(driver, !chosenWindowed))
            chosenWindowed = !chosenWindowed;
        else if (isAccepted(other, chosenWindowed))
            driver = other;
        else if (isAccepted(other, !chosenWindowed))
            driver = other, chosenWindowed = !chosenWindowed;
        else {
            reportFailure("DXUT: the program accepted no Direct3D 10 device", DXUT_EXIT_NO_DEVICE);
            s.unusable = true;
            return E_FAIL;
        }
    }

    DXUTDeviceSettings settings{};
    settings.ver = DXUT_D3D10_DEVICE;
    settings.d3d10.AdapterOrdinal = 0;
    settings.d3d10.DriverType = driver;
    settings.d3d10.Output = 0;
    settings.d3d10.BackBufferWidth =
        static_cast<UINT>(cl.width ? cl.width : (nSuggestedWidth > 0 ? nSuggestedWidth : 640));
    settings.d3d10.BackBufferHeight =
        static_cast<UINT>(cl.height ? cl.height : (nSuggestedHeight > 0 ? nSuggestedHeight : 480));
    settings.d3d10.BackBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    settings.d3d10.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    settings.d3d10.Windowed = chosenWindowed ? TRUE : FALSE;
    settings.d3d10.SyncInterval = 0;
    settings.d3d10.CreateFlags = 0;
    // Also the size that leaving full screen comes back to when the program starts in full screen.
    s.windowedWidth = static_cast<int>(settings.d3d10.BackBufferWidth);
    s.windowedHeight = static_cast<int>(settings.d3d10.BackBufferHeight);
    if (!askDeviceChanging(&settings) || settings.ver != DXUT_D3D10_DEVICE) {
        if (!s.shutDown)
            reportFailure("DXUT: the program refused the proposed Direct3D 10 device settings",
                          DXUT_EXIT_NO_DEVICE);
        s.unusable = true;
        return E_FAIL;
    }
    if (s.shutDown)
        return E_FAIL;
    const HRESULT hr = createDevice(settings);
    if (FAILED(hr))
        s.unusable = true;
    return hr;
}

HRESULT DXUTMainLoop(HACCEL) {
    State& s = state();
    if (!usable() || !s.window) {
        if (s.initialised && !s.failureRecorded)
            reportFailure("DXUT: the main loop needs a window and a device", DXUT_EXIT_NO_DEVICE);
        DXUTShutdown(s.exitCode);
        return E_FAIL;
    }
    s.lastTime = static_cast<double>(SDL_GetPerformanceCounter() - s.startCounter) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
    s.fps.start(s.lastTime);
    while (!s.quit && !s.shutDown) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            handleEvent(event);
            continue;
        }
        if (s.window && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_MINIMIZED)) {
            SDL_WaitEventTimeout(nullptr, 100); // nothing to see: no frames while minimised
            continue;
        }
        renderFrame();
    }
    // Closed before -quitafterframe came, or without it: one more frame is the last one drawn.
    if (!s.shutDown && !s.commandLine.screenshot.empty() && s.lastFrame.empty())
        renderFrame();
    DXUTShutdown(0);
    return S_OK;
}

void DXUTShutdown(int nExitCode) {
    State& s = state();
    if (s.shutDown)
        return;
    s.shutDown = true;
    s.quit = true;
    if (s.context && s.window)
        SDL_GL_MakeCurrent(s.window, s.context);
    // Ended from a callback: the back buffer as far as it was drawn.
    if (s.lastFrame.empty() && s.frameCount > 0)
        keepLastFrame();
    releaseDevice();
    destroyWindow();
    writeScreenshot();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (s.galliumSaved)
        selectDriver(D3D10_DRIVER_TYPE_HARDWARE);
    if (!s.failureRecorded) {
        s.exitCode = nExitCode;
        s.failureRecorded = true;
    }
}

int DXUTGetExitCode() {
    return state().exitCode;
}

HRESULT DXUTToggleFullScreen() {
    State& s = state();
    if (!usable() || !s.device || s.inDeviceChange)
        return E_FAIL;
    DXUTDeviceSettings next = s.settings;
    const bool toWindowed = next.d3d10.Windowed == FALSE;
    next.d3d10.Windowed = toWindowed ? TRUE : FALSE;
    if (toWindowed) {
        next.d3d10.BackBufferWidth = static_cast<UINT>(s.windowedWidth);
        next.d3d10.BackBufferHeight = static_cast<UINT>(s.windowedHeight);
    } else {
        s.windowedWidth = static_cast<int>(s.backBuffer.Width);
        s.windowedHeight = static_cast<int>(s.backBuffer.Height);
    }
    s.inDeviceChange = true;
    const bool accepted = askDeviceChanging(&next);
    if (!accepted || s.shutDown) {
        s.inDeviceChange = false;
        return E_FAIL;
    }
    // A change of device, as for the reference device: the program's device objects go and are made
    // anew. The window stays; its mode changes in createDevice.
    releaseDevice();
    s.inDeviceChange = false;
    if (s.shutDown)
        return E_FAIL;
    const HRESULT hr = createDevice(next);
    if (FAILED(hr)) {
        s.unusable = true;
        s.quit = true;
        return hr;
    }
    // The window manager may take a moment; the size events that follow are handled as they come.
    SDL_PumpEvents();
    resizeBackBufferIfNeeded();
    return S_OK;
}

HRESULT DXUTToggleREF() {
    State& s = state();
    if (!usable() || !s.device || s.inDeviceChange)
        return E_FAIL;
    const DXUTDeviceSettings previous = s.settings;
    DXUTDeviceSettings next = s.settings;
    next.d3d10.DriverType = previous.d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE
                                ? D3D10_DRIVER_TYPE_HARDWARE
                                : D3D10_DRIVER_TYPE_REFERENCE;
    if (!isAccepted(next.d3d10.DriverType, next.d3d10.Windowed != FALSE)) {
        std::fprintf(stderr, "DXUT: the program does not accept the %s device\n",
                     next.d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE ? "reference" : "hardware");
        return E_FAIL;
    }
    s.inDeviceChange = true;
    releaseDevice();
    // Only a new window loads the other driver.
    destroyWindow();
    DXUTDeviceSettings proposed = next;
    if (!askDeviceChanging(&proposed))
        proposed = previous; // refused: the old kind of device comes back
    s.inDeviceChange = false;
    if (s.shutDown)
        return E_FAIL;
    const int exitCode = s.exitCode;
    const bool failureRecorded = s.failureRecorded;
    HRESULT hr = createDevice(proposed);
    if (FAILED(hr) && !s.shutDown && proposed.d3d10.DriverType != previous.d3d10.DriverType) {
        // The other driver cannot be had here: the program goes on with the kind of device it had.
        hr = createDevice(previous);
        if (SUCCEEDED(hr)) {
            s.exitCode = exitCode;
            s.failureRecorded = failureRecorded;
            return E_FAIL;
        }
    }
    if (FAILED(hr)) {
        s.unusable = true;
        s.quit = true;
        return hr;
    }
    return proposed.d3d10.DriverType == next.d3d10.DriverType ? S_OK : E_FAIL;
}

void DXUTDisplaySwitchingToREFWarning(DXUTDeviceVersion ver) {
    if (ver != DXUT_D3D10_DEVICE)
        return;
    MessageBoxA(nullptr,
                "Switching to the Direct3D 10 reference device (Mesa softpipe). It draws in software and "
                "runs very slowly.",
                "Reference device", MB_ICONWARNING);
}

ID3D10Device* DXUTGetD3D10Device() {
    return state().device;
}

ID3D10RenderTargetView* DXUTGetD3D10RenderTargetView() {
    State& s = state();
    return s.device ? D3D10GetBackBufferRenderTargetView(s.device) : nullptr;
}

ID3D10DepthStencilView* DXUTGetD3D10DepthStencilView() {
    State& s = state();
    return s.device ? D3D10GetBackBufferDepthStencilView(s.device) : nullptr;
}

IDXGISwapChain* DXUTGetDXGISwapChain() {
    return state().device ? &state().swapChain : nullptr;
}

const DXGI_SURFACE_DESC* DXUTGetDXGIBackBufferSurfaceDesc() {
    return &state().backBuffer;
}

DXUTDeviceSettings DXUTGetDeviceSettings() {
    return state().settings;
}

const char* DXUTGetWindowTitle() {
    return state().title.c_str();
}

HWND DXUTGetHWND() {
    return reinterpret_cast<HWND>(state().window);
}

bool DXUTIsWindowed() {
    return state().settings.d3d10.Windowed != FALSE;
}

bool DXUTGetShowMsgBoxOnError() {
    return state().showMsgBoxes;
}

LPCWSTR DXUTGetFrameStats(bool bIncludeFPS) {
    State& s = state();
    FrameStatsInput in;
    in.driverType = s.settings.d3d10.DriverType;
    in.rendererName = s.device ? D3D10GetRendererName(s.device) : "no device";
    in.vsync = s.window && SDL_GL_GetSwapInterval() != 0;
    in.width = s.backBuffer.Width;
    in.height = s.backBuffer.Height;
    in.format = s.backBuffer.Format;
    in.sampleCount = s.backBuffer.SampleDesc.Count;
    in.sampleQuality = s.backBuffer.SampleDesc.Quality;
    in.includeFps = bIncludeFPS;
    in.fps = s.fps.fps();
    s.statsText = ComposeFrameStats(in);
    return s.statsText.c_str();
}

float DXUTGetFPS() {
    return state().fps.fps();
}
double DXUTGetTime() {
    return state().time;
}
float DXUTGetElapsedTime() {
    return state().elapsed;
}
UINT DXUTGetFrameCount() {
    return state().frameCount;
}
