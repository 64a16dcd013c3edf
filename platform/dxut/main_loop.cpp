// The main loop: frames drawn whenever no event waits, the frame's timing and statistics, and
// shutdown.
#include "framework_state.h"

using namespace framework_core;

namespace framework_core {

namespace {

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
    if (s.device)
        D3D10ReturnCompilerMemory(s.device);
    if (last)
        s.quit = true;
}

} // namespace

} // namespace framework_core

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
            checkDrops();
            continue;
        }
        checkDrops();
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
