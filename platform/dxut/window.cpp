// The video driver and the window: SDL video, Mesa's driver picked for each device, the window
// and its OpenGL 3.3 core context.
#include "framework_state.h"

#include "x11_errors.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace framework_core;

namespace framework_core {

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

namespace {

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
    // After SDL's start, which puts its own handler (ending the process) in place.
    InstallX11ErrorHandler();
    DropWatch::enableWindowSystemEvents();
    return true;
}

} // namespace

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

} // namespace framework_core

void DXUTSetCursorSettings(bool bShowCursorWhenFullScreen, bool bClipCursorWhenFullScreen) {
    State& s = state();
    s.showCursorWhenFullScreen = bShowCursorWhenFullScreen;
    s.clipCursorWhenFullScreen = bClipCursorWhenFullScreen;
    applyCursorSettings();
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

const char* DXUTGetWindowTitle() {
    return state().title.c_str();
}

HWND DXUTGetHWND() {
    return reinterpret_cast<HWND>(state().window);
}
