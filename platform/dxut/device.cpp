// The device: enumeration, creation and release with their callbacks, the back buffer that
// follows the window, and the toggles between full screen and window, hardware and reference.
#include "framework_state.h"

#include "gl_state.h"
#include "x11_full_screen.h"

#include <cstdio>

using namespace framework_core;

namespace framework_core {

namespace {

// The device's calls expect the viewport to cover the back buffer, as a swap chain's does.
void coverBackBuffer() {
    State& s = state();
    GLState().Viewport(0, 0, static_cast<GLsizei>(s.backBuffer.Width),
                       static_cast<GLsizei>(s.backBuffer.Height));
}

} // namespace

// Swap-chain-releasing and device-destroyed for the current device, then its last reference.
void releaseDevice() {
    // Callbacks run in the reverse order of creation: what depends on the back buffer goes first,
    // then what depends on the device. The device itself is still in the state while they run.
    // With no device and no flags set, the call does nothing.
    State& s = state();
    if (s.resizedCalled && s.callbacks.releasing) {
        // Lowered before the callback, so that a release started from inside it does not call it a
        // second time. The assignment after the block covers the case of no callback.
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
        // Cleared before the Release, so that the state never points to a device whose last
        // reference is gone.
        s.device = nullptr;
        // Release returns the count that remains. Anything above zero is only reported; the extra
        // references are not forced away.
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
    // The old device must already be released, because s.device is overwritten here without a
    // Release. The order is window, context, device, callbacks, each step needing the one before.
    // After a failure the callers decide whether to try other settings or mark the framework
    // unusable.
    State& s = state();
    const DXUTD3D10DeviceSettings& d = settings.d3d10;
    const bool windowed = d.Windowed != FALSE;
    const int width = static_cast<int>(d.BackBufferWidth);
    const int height = static_cast<int>(d.BackBufferHeight);
    // Full-screen sizes are not remembered here, since they would replace the size to which the
    // window later returns.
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
    // A new window is needed when there is none, when the driver type changes, or when an
    // offscreen window without a context has the wrong size, for example 640 by 480 when 800 by
    // 600 is asked. Otherwise the existing window is adapted.
    if (!s.window || s.windowDriver != d.DriverType || offscreenResize) {
        if (!makeWindow(d.DriverType, width, height, windowed))
            return E_FAIL;
        if (!windowed)
            CoverDisplayWithoutWindowManager(s.window);
    } else {
        int shownX = 0, shownY = 0;
        // Position and mode are read before SDL_SetWindowFullscreen, which changes both.
        // wasWindowed then keeps a window that already covers the display from saving that place
        // as the one to return to.
        SDL_GetWindowPosition(s.window, &shownX, &shownY);
        const bool wasWindowed = !(SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN);
        SDL_SetWindowFullscreen(s.window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (!windowed && CoverDisplayWithoutWindowManager(s.window) && wasWindowed) {
            // Nobody else remembers where the window stood.
            s.coveredFromX = shownX;
            s.coveredFromY = shownY;
            s.coveredDisplay = true;
        }
        if (windowed) {
            SDL_SetWindowSize(s.window, width, height);
            // A window placed by default was centred for its first size; centre it for this one.
            if (s.x == static_cast<int>(SDL_WINDOWPOS_CENTERED) &&
                s.y == static_cast<int>(SDL_WINDOWPOS_CENTERED))
                SDL_SetWindowPosition(s.window, s.x, s.y);
            else if (s.coveredDisplay)
                SDL_SetWindowPosition(s.window, s.coveredFromX, s.coveredFromY);
            // The saved position serves one return to windowed mode; a later covering records a
            // new one.
            s.coveredDisplay = false;
        }
    }
    if (!makeContext())
        return E_FAIL;
    // The swap interval belongs to the current OpenGL context, so it can be set only after
    // makeContext.
    SDL_GL_SetSwapInterval(d.SyncInterval ? 1 : 0);

    s.settings = settings;
    // The drawable may differ from the requested size: a request for 640 by 480 in full screen on
    // a 1920 by 1080 desktop gives a back buffer of the desktop's size. The stored settings take
    // the real size, so they agree with what the callbacks receive.
    s.backBuffer = drawableDesc();
    s.settings.d3d10.BackBufferWidth = s.backBuffer.Width;
    s.settings.d3d10.BackBufferHeight = s.backBuffer.Height;

    ID3D10Device* device = nullptr;
    HRESULT hr =
        D3D10CreateDeviceOnCurrentContext(d.DriverType, s.backBuffer.Width, s.backBuffer.Height, &device);
    if (FAILED(hr) || !device) {
        reportFailure("DXUT: cannot create the Direct3D 10 device on the OpenGL context",
                      DXUT_EXIT_NO_DEVICE);
        // A success code with a null device also counts as failure, so it is turned into E_FAIL.
        return FAILED(hr) ? hr : E_FAIL;
    }
    s.device = device;
    coverBackBuffer();
    applyCursorSettings();

    // Raised before the callback, so that if the callback fails halfway, releaseDevice still calls
    // the destroyed callback and the program can free what it had made.
    s.createdCalled = true;
    if (s.callbacks.created) {
        hr = s.callbacks.created(s.device, &s.backBuffer, s.callbacks.createdContext);
        // The callback may have shut the framework down. This is tested before its result, and
        // nothing more is done with the device.
        if (s.shutDown)
            return E_FAIL;
        if (FAILED(hr)) {
            reportFailure("DXUT: OnD3D10DeviceCreated failed", DXUT_EXIT_NO_DEVICE);
            releaseDevice();
            return hr;
        }
    }
    // Raised first for the same reason as createdCalled: a failed resize callback is followed by
    // releasing and then destroyed.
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
    // The device and the objects made from it stay; only the releasing and resized callbacks run.
    // When the size has not changed this returns early, so it can be called at any time without
    // disturbing the program.
    State& s = state();
    if (!s.device || !s.window)
        return;
    const DXGI_SURFACE_DESC now = drawableDesc();
    if (now.Width == s.backBuffer.Width && now.Height == s.backBuffer.Height)
        return;
    // The program must let go of what it tied to the old back buffer before D3D10ResizeBackBuffer
    // replaces it.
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
        // Unlike in createDevice, a failure here is only printed: the device is kept and the
        // program runs on.
        if (FAILED(hr) && !s.shutDown)
            std::fprintf(stderr, "DXUT: OnD3D10SwapChainResized failed (0x%08x)\n",
                         static_cast<unsigned>(hr));
    }
}

// Tries hardware and reference, each windowed and in full screen, and keeps the combinations the
// program accepts. Without a callback all four are kept. The list is cleared first, so a second
// call does not add duplicates.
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

// No callback counts as consent. The callback gets a writable pointer and may alter the proposal,
// so callers must go on with the settings as they stand after the call.
bool askDeviceChanging(DXUTDeviceSettings* settings) {
    State& s = state();
    if (!s.callbacks.deviceChanging)
        return true;
    return s.callbacks.deviceChanging(settings, s.callbacks.deviceChangingContext);
}

} // namespace framework_core

// Both arguments are ignored; waiting for the display is governed by the swap interval set in
// createDevice.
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

HRESULT DXUTCreateDevice(bool bWindowed, int nSuggestedWidth, int nSuggestedHeight) {
    State& s = state();
    if (!usable())
        return E_FAIL;
    // A second call succeeds without looking at its arguments; an existing device keeps its size
    // and mode.
    if (s.device)
        return S_OK;
    if (!s.window && FAILED(DXUTCreateWindow(s.title.c_str())))
        return E_FAIL;

    enumerate();
    const DXUTCommandLine& cl = s.commandLine;
    // The command line outranks the program: -fullscreen first, then -windowed, and bWindowed only
    // when neither is given.
    const bool windowed = cl.fullscreen ? false : (cl.windowed ? true : bWindowed);
    D3D10_DRIVER_TYPE driver = cl.forceRef ? D3D10_DRIVER_TYPE_REFERENCE : D3D10_DRIVER_TYPE_HARDWARE;
    bool chosenWindowed = windowed;
    if (!isAccepted(driver, chosenWindowed)) {
        // The driver is given up last: first the other mode on the same driver, then the other
        // driver in the wanted mode, then both changed. With -forceref in a window and a program
        // that accepts only hardware in full screen, the third step is the one taken.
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
    // Zero means not given. With -width:800 and a suggestion of 1024 the width is 800; with no
    // option and a suggestion of 0 it is 640.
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
    // A changed version counts as a refusal, because only Direct3D 10 devices can be made here. If
    // the callback shut the framework down, no failure is reported on top of that.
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

HRESULT DXUTToggleFullScreen() {
    State& s = state();
    if (!usable() || !s.device || s.inDeviceChange)
        return E_FAIL;
    // Works on a copy: s.settings changes only in createDevice, so a refusal leaves the running
    // device as it was.
    DXUTDeviceSettings next = s.settings;
    const bool toWindowed = next.d3d10.Windowed == FALSE;
    next.d3d10.Windowed = toWindowed ? TRUE : FALSE;
    if (toWindowed) {
        next.d3d10.BackBufferWidth = static_cast<UINT>(s.windowedWidth);
        next.d3d10.BackBufferHeight = static_cast<UINT>(s.windowedHeight);
    } else {
        // Saves the present size and not the one at creation: a window made at 640 by 480 and
        // dragged to 1000 by 700 comes back at 1000 by 700.
        s.windowedWidth = static_cast<int>(s.backBuffer.Width);
        s.windowedHeight = static_cast<int>(s.backBuffer.Height);
    }
    // Makes a toggle called from the deviceChanging, releasing or destroyed callback return
    // E_FAIL, so that it cannot release the device a second time.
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
        // The old device is already gone, so there is nothing to fall back on and the program is
        // asked to end.
        s.quit = true;
        return hr;
    }
    // The window manager may take a moment; the size events that follow are handled as they come.
    SDL_PumpEvents();
    // Brings the back buffer to the window's new size before the caller draws again, if the size
    // has already changed.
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
    // Checked before anything is released, so a driver the program rejected at enumeration costs
    // it nothing.
    if (!isAccepted(next.d3d10.DriverType, next.d3d10.Windowed != FALSE)) {
        std::fprintf(stderr, "DXUT: the program does not accept the %s device\n",
                     next.d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE ? "reference" : "hardware");
        return E_FAIL;
    }
    s.inDeviceChange = true;
    // Here the device goes before the program is asked, unlike in DXUTToggleFullScreen. A refusal
    // therefore still means a full rebuild, with the previous settings.
    releaseDevice();
    // Only a new window loads the other driver.
    destroyWindow();
    DXUTDeviceSettings proposed = next;
    if (!askDeviceChanging(&proposed))
        proposed = previous; // refused: the old kind of device comes back
    s.inDeviceChange = false;
    if (s.shutDown)
        return E_FAIL;
    // Kept because the first attempt may record a failure. If the previous kind of device then
    // comes back, these values are restored, and a later normal end does not carry the failed
    // attempt's exit code.
    const int exitCode = s.exitCode;
    const bool failureRecorded = s.failureRecorded;
    HRESULT hr = createDevice(proposed);
    // Tried again only when the failed driver differs from the previous one; otherwise the same
    // kind of device has just failed.
    if (FAILED(hr) && !s.shutDown && proposed.d3d10.DriverType != previous.d3d10.DriverType) {
        // The other driver cannot be had here: the program goes on with the kind of device it had.
        hr = createDevice(previous);
        if (SUCCEEDED(hr)) {
            s.exitCode = exitCode;
            s.failureRecorded = failureRecorded;
            // E_FAIL here comes with a working device: it says that the switch did not happen, not
            // that drawing must stop.
            return E_FAIL;
        }
    }
    if (FAILED(hr)) {
        s.unusable = true;
        s.quit = true;
        return hr;
    }
    // A device was made, but perhaps not the wanted one: if the program refused, or set the driver
    // type back in its callback, the result is E_FAIL although drawing can go on.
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
    // Null before creation and between a release and the next creation. Both toggles replace the
    // device, so a pointer kept across them is stale.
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
    // The same swap-chain object serves each device in turn; null only tells that there is no
    // device now.
    return state().device ? &state().swapChain : nullptr;
}

const DXGI_SURFACE_DESC* DXUTGetDXGIBackBufferSurfaceDesc() {
    // Points into the live state, so the contents change with each resize, and it is not null even
    // without a device. Copy it to keep an old size.
    return &state().backBuffer;
}

DXUTDeviceSettings DXUTGetDeviceSettings() {
    // Returned by value, so the caller's copy does not follow later changes.
    return state().settings;
}

bool DXUTIsWindowed() {
    // Reads the stored settings, not the window. During a toggle it gives the old mode until
    // createDevice stores the new settings, which it does before the created callback.
    return state().settings.d3d10.Windowed != FALSE;
}
