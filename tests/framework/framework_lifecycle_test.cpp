// The framework on the real Mesa driver: the order of the callbacks across creation, resize,
// full screen, the reference device and close; input routing; the statistics text; screenshots;
// text and dialogs drawn on top; failures and shutdown. Each test runs in a process of its own.
#include "DXUT.h"
#include "gl_state.h"
#include "d3d10_debug.h"
#include "framework_debug.h"
#include "load_image.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The registered callbacks are plain functions, so they and the tests meet in these globals. A
// test sets hooks, calls runFramework and then reads the log. Most hooks capture locals of their
// test by reference, so they may run only inside that test; SetUp drops them before the next.
std::vector<std::string> g_Log;
std::function<void(int frame)> g_OnFrame;
// Returning false refuses the settings; with no hook every change is accepted.
std::function<bool(DXUTDeviceSettings*)> g_OnChanging;
std::function<bool(UINT, WPARAM, LPARAM)> g_SwallowMessage; // true: no further processing
std::function<HRESULT(ID3D10Device*)> g_OnCreated;
std::function<void()> g_OnDestroyed;
bool g_LogMoves = true;
int g_Frame = 0;
// Read at the start of OnFrameRender, before the hook runs, so a colour set inside a hook shows
// from the next frame on.
float g_Clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};

const char* driverName(D3D10_DRIVER_TYPE type) {
    return type == D3D10_DRIVER_TYPE_REFERENCE ? "REF" : "HAL";
}

void log(const std::string& line) {
    g_Log.push_back(line);
}

// Logged before the hook decides, so a refused change is in the log too.
bool CALLBACK OnDeviceChanging(DXUTDeviceSettings* s, void*) {
    log(std::string("changing ") + driverName(s->d3d10.DriverType) +
        (s->d3d10.Windowed ? " windowed" : " fullscreen"));
    return g_OnChanging ? g_OnChanging(s) : true;
}

LRESULT CALLBACK OnMsgProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing,
                           void*) {
    // WM_SIZE stays out of the log; a change of size shows there as a "resized" line.
    if (uMsg != WM_SIZE && (uMsg != WM_MOUSEMOVE || g_LogMoves))
        log("message " + std::to_string(uMsg) + " " + std::to_string(GET_X_LPARAM(lParam)) + " " +
            std::to_string(GET_Y_LPARAM(lParam)));
    // The flag is only raised here and never lowered, so without a hook it keeps the value the
    // framework passed in.
    if (g_SwallowMessage && g_SwallowMessage(uMsg, wParam, lParam))
        *pbNoFurtherProcessing = true;
    return 0;
}

void CALLBACK OnKeyboard(UINT nChar, bool bKeyDown, bool, void*) {
    log("keyboard " + std::to_string(nChar) + (bKeyDown ? " down" : " up"));
}

void CALLBACK OnFrameMove(double, float, void*) {}

// The three digits are the left, right and middle button: "mouse 110 0 -40 -3" means left and
// right held, no wheel, and a position left of and above the window.
void CALLBACK OnMouse(bool l, bool r, bool m, bool, bool, int wheel, int x, int y, void*) {
    log("mouse " + std::to_string(l) + std::to_string(r) + std::to_string(m) + " " + std::to_string(wheel) +
        " " + std::to_string(x) + " " + std::to_string(y));
}

bool CALLBACK IsDeviceAcceptable(UINT, UINT, D3D10_DRIVER_TYPE type, DXGI_FORMAT format, bool windowed,
                                 void*) {
    EXPECT_EQ(format, DXGI_FORMAT_R8G8B8A8_UNORM);
    log(std::string("acceptable ") + driverName(type) + (windowed ? " windowed" : " fullscreen"));
    return true;
}

// The renderer name comes straight from GL, so the line proves which Mesa driver is behind the
// device, llvmpipe or softpipe, and not merely which type was asked for.
HRESULT CALLBACK OnCreated(ID3D10Device* device, const DXGI_SURFACE_DESC* desc, void*) {
    EXPECT_EQ(device, DXUTGetD3D10Device());
    log("created " + std::to_string(desc->Width) + "x" + std::to_string(desc->Height) + " " +
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return g_OnCreated ? g_OnCreated(device) : S_OK;
}

HRESULT CALLBACK OnResized(ID3D10Device* device, IDXGISwapChain* swapChain, const DXGI_SURFACE_DESC* desc,
                           void*) {
    EXPECT_EQ(device, DXUTGetD3D10Device());
    EXPECT_EQ(swapChain, DXUTGetDXGISwapChain());
    log("resized " + std::to_string(desc->Width) + "x" + std::to_string(desc->Height));
    return S_OK;
}

// The count rises first, so hooks see frames from 1. The clears come before the hook, so what a
// hook draws lies on a fresh frame and it can read the result back.
void CALLBACK OnFrameRender(ID3D10Device* device, double, float, void*) {
    ++g_Frame;
    device->ClearRenderTargetView(DXUTGetD3D10RenderTargetView(), g_Clear);
    device->ClearDepthStencilView(DXUTGetD3D10DepthStencilView(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    if (g_OnFrame)
        g_OnFrame(g_Frame);
}

void CALLBACK OnReleasing(void*) {
    log("releasing");
}

void CALLBACK OnDestroyed(void*) {
    log("destroyed");
    if (g_OnDestroyed)
        g_OnDestroyed();
}

// One whole run of the framework, as a program's wWinMain does it; returns the exit code.
int runFramework(const wchar_t* options, bool mouseMoves = true) {
    // The callbacks are set before the window and device are made, since DXUTCreateDevice already
    // runs the first of them. No result is checked on the way: after a failure the later calls do
    // nothing and the exit code carries the reason.
    DXUTInit(true, true, options, false);
    DXUTSetCursorSettings(true, true);
    DXUTSetCallbackDeviceChanging(OnDeviceChanging);
    DXUTSetCallbackMsgProc(OnMsgProc);
    DXUTSetCallbackKeyboard(OnKeyboard);
    DXUTSetCallbackFrameMove(OnFrameMove);
    DXUTSetCallbackMouse(OnMouse, mouseMoves);
    DXUTSetCallbackD3D10DeviceAcceptable(IsDeviceAcceptable);
    DXUTSetCallbackD3D10SwapChainResized(OnResized);
    DXUTSetCallbackD3D10FrameRender(OnFrameRender);
    DXUTSetCallbackD3D10SwapChainReleasing(OnReleasing);
    DXUTSetCallbackD3D10DeviceDestroyed(OnDestroyed);
    DXUTSetCallbackD3D10DeviceCreated(OnCreated);
    DXUTCreateWindow(L"Framework lifecycle test", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    DXUTCreateDevice(true, 1024, 768);
    DXUTMainLoop();
    return DXUTGetExitCode();
}

// The log without frame-by-frame noise, from the first line that starts with `from`.
std::vector<std::string> lifecycle(const std::string& prefixFilter = "") {
    std::vector<std::string> out;
    // With an empty filter the message, mouse and keyboard lines go and the rest keep their order.
    // With a filter only the lines that begin with it stay: "resized" gives just the resized
    // lines. A search by rfind from position 0 can match only at the start of the line.
    for (const std::string& line : g_Log)
        if (prefixFilter.empty() ? (line.rfind("message", 0) != 0 && line.rfind("mouse", 0) != 0 &&
                                    line.rfind("keyboard", 0) != 0)
                                 : line.rfind(prefixFilter, 0) == 0)
            out.push_back(line);
    return out;
}

// "created " is 8 characters long, so the search from there finds the blank after the size. In
// "created 1024x768 softpipe" that is position 16, and the name starts at 17.
std::string renderer(const std::string& createdLine) {
    return createdLine.substr(createdLine.find(' ', 8) + 1);
}

// The event gets the id of the window that exists now, because a toggle to the reference device
// opens a new one. SDL copies the event into its queue, and the framework handles it after the
// current hook has returned.
void pushEvent(SDL_Event e) {
    const Uint32 id = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
    switch (e.type) {
    case SDL_MOUSEMOTION:
        e.motion.windowID = id;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button.windowID = id;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e.key.windowID = id;
        break;
    default:
        break;
    }
    SDL_PushEvent(&e);
}

// The state is derived from the type so that the two cannot disagree.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// No modifier is set; a test that needs one, such as Alt with Enter, adds it to the returned
// event.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

// SetUp puts every global back to its default, and TearDown then checks that nothing made on the
// device outlived the run. Objects a test creates in g_OnCreated must therefore be released in
// g_OnDestroyed.
class Framework : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        // Fresh for every test, so that the tests also run one after another in one process.
        g_Log.clear();
        g_OnFrame = nullptr;
        g_OnChanging = nullptr;
        g_SwallowMessage = nullptr;
        g_OnCreated = nullptr;
        g_OnDestroyed = nullptr;
        g_LogMoves = true;
        g_Frame = 0;
        g_Clear[0] = 0.25f, g_Clear[1] = 0.5f, g_Clear[2] = 0.75f, g_Clear[3] = 1.0f;
        // A fault that was armed but not reached would otherwise strike in the next test.
        FrameworkDebugClearFaults();
        D3D10DebugClearFaults();
    }
    void TearDown() override {
        // Whatever a test made of the device layer is gone once the framework has shut down.
        EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Device), 0);
        // The total also catches views, buffers and other objects that outlive their device. Fonts
        // and sprites keep counts of their own, checked next.
        EXPECT_EQ(D3D10DebugLiveTotal(), 0);
        EXPECT_EQ(ID3DX10Font::liveCount(), 0);
        EXPECT_EQ(ID3DX10Sprite::liveCount(), 0);
    }
};

TEST_F(Framework, StartFramesAndCloseRunTheCallbacksInOrder) {
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -quitafterframe:3"), 0);
    const std::vector<std::string> got = lifecycle();
    // Nine lines: four acceptable, then one each of changing, created, resized, releasing and
    // destroyed. The assertion stops the test before a shorter log is indexed.
    ASSERT_EQ(got.size(), 9u) << ::testing::PrintToString(got);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5),
              (std::vector<std::string>{"acceptable HAL windowed", "acceptable HAL fullscreen",
                                        "acceptable REF windowed", "acceptable REF fullscreen",
                                        "changing HAL windowed"}));
    // Only the beginning is compared, because llvmpipe adds its version and vector width to the
    // name.
    EXPECT_EQ(got[5].rfind("created 1024x768 llvmpipe", 0), 0u) << got[5];
    EXPECT_EQ(got[6], "resized 1024x768");
    EXPECT_EQ(got[7], "releasing");
    EXPECT_EQ(got[8], "destroyed");
    EXPECT_EQ(g_Frame, 3);
    // The frame count can still be read after the shutdown, while the device pointer is already
    // null.
    EXPECT_EQ(DXUTGetFrameCount(), 3u);
    EXPECT_EQ(DXUTGetD3D10Device(), nullptr);
}

TEST_F(Framework, TheWindowHasItsTitlePositionAndTheBackBufferSize) {
    // The calls are written out instead of using runFramework, because the window has to be
    // examined between the creation of the device and the main loop.
    DXUTInit(true, true, L"-noerrormsgboxes -quitafterframe:1", false);
    DXUTSetCallbackD3D10FrameRender(OnFrameRender);
    DXUTCreateWindow(L"Vellonix - Tessarine demo", nullptr, nullptr, nullptr, 40, 30);
    DXUTCreateDevice(true, 1024, 768);
    SDL_Window* window = reinterpret_cast<SDL_Window*>(DXUTGetHWND());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vellonix - Tessarine demo");
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_TRUE(DXUTIsWindowed());
    EXPECT_EQ(DXUTGetDeviceSettings().ver, DXUT_D3D10_DEVICE);
    EXPECT_NE(DXUTGetD3D10RenderTargetView(), nullptr);
    EXPECT_NE(DXUTGetD3D10DepthStencilView(), nullptr);
    DXUTMainLoop();
    EXPECT_EQ(DXUTGetExitCode(), 0);
    // The main loop has destroyed the window by now, so the pointer taken above must not be used
    // any more.
    EXPECT_EQ(DXUTGetHWND(), nullptr);
}

TEST_F(Framework, CommandLineSizeOverridesTheSuggestedOne) {
    // runFramework suggests 1024x768 every time, so 640x400 can only come from the options.
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -quitafterframe:1 -width:640 -height:400"), 0);
    EXPECT_EQ(lifecycle("resized"), (std::vector<std::string>{"resized 640x400"}));
}

TEST_F(Framework, AWindowResizeReleasesAndResizesTheSwapChain) {
    GLint viewport[4] = {};
    g_OnFrame = [&](int frame) {
        if (frame == 1)
            SDL_SetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), 800, 600);
        // The resize takes effect some frames after it is asked for. Frame 200 is the limit, so a
        // resize that never arrives ends in failed expectations and not in an endless loop.
        if (DXUTGetDXGIBackBufferSurfaceDesc()->Width == 800 || frame == 200) {
            // Read inside the frame, while the GL context still exists. It shows that the viewport
            // has followed the new size.
            glGetIntegerv(GL_VIEWPORT, viewport);
            DXUTShutdown(0);
        }
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    const std::vector<std::string> got = lifecycle();
    ASSERT_GE(got.size(), 4u);
    // The first pair belongs to the resize, the second to the shutdown. There is no "destroyed"
    // between them: the device survives a plain resize.
    EXPECT_EQ(std::vector<std::string>(got.end() - 4, got.end()),
              (std::vector<std::string>{"releasing", "resized 800x600", "releasing", "destroyed"}));
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
}

// The window system applies a mode change when it gets to it, so the steps wait for the new size
// (at most a few hundred frames) rather than count frames.
TEST_F(Framework, FullScreenToggleResizesToTheDisplayAndBack) {
    SDL_Rect display{};
    // Phase 0 goes to full screen at frame 2, phase 1 waits for the display's width and goes back,
    // and phase 2 waits for 1024 and ends. The waiting count starts again at each step, so each
    // has its own 300 frames.
    int phase = 0, waited = 0;
    g_OnFrame = [&](int frame) {
        const UINT width = DXUTGetDXGIBackBufferSurfaceDesc()->Width;
        if (++waited > 300)
            DXUTShutdown(0);
        else if (phase == 0 && frame == 2) {
            SDL_GetDisplayBounds(0, &display);
            EXPECT_EQ(DXUTToggleFullScreen(), S_OK);
            EXPECT_FALSE(DXUTIsWindowed());
            phase = 1, waited = 0;
        } else if (phase == 1 && width == static_cast<UINT>(display.w)) {
            EXPECT_EQ(DXUTToggleFullScreen(), S_OK);
            EXPECT_TRUE(DXUTIsWindowed());
            phase = 2, waited = 0;
        } else if (phase == 2 && width == 1024)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    const std::string full = "resized " + std::to_string(display.w) + "x" + std::to_string(display.h);
    // Each toggle is a device change in the same window; the window system's new size may come
    // after the new device, with one more releasing and resized.
    std::vector<std::string> got = lifecycle();
    ASSERT_GE(got.size(), 17u) << ::testing::PrintToString(got);
    // The first seven lines are the start: four acceptable, then changing, created and resized.
    got.erase(got.begin(), got.begin() + 7);
    for (std::string& line : got)
        if (line.rfind("created ", 0) == 0)
            line = "created " + renderer(line).substr(0, 8);
    std::vector<std::string> collapsed;
    for (const std::string& line : got) {
        // Looks for "resized A", "releasing", "resized B". The releasing line is dropped and A
        // replaced by B, so the list reads the same whether the new size came with the new device
        // or after it.
        const bool resizedAgain = line.rfind("resized", 0) == 0 && collapsed.size() >= 2 &&
                                  collapsed.back() == "releasing" &&
                                  collapsed[collapsed.size() - 2].rfind("resized", 0) == 0;
        if (resizedAgain) {
            collapsed.pop_back();
            collapsed.back() = line;
        } else
            collapsed.push_back(line);
    }
    EXPECT_EQ(collapsed, (std::vector<std::string>{"changing HAL fullscreen", "releasing", "destroyed",
                                                   "created llvmpipe", full, "changing HAL windowed", "releasing",
                                                   "destroyed", "created llvmpipe", "resized 1024x768", "releasing",
                                                   "destroyed"}))
        << ::testing::PrintToString(got);
}

// Refused, the toggle changes nothing: the device and the window mode stay.
TEST_F(Framework, ARefusedFullScreenToggleKeepsTheDevice) {
    HRESULT toggled = S_OK;
    // Accepts windowed settings only, so the start passes and the toggle is refused.
    g_OnChanging = [](DXUTDeviceSettings* s) { return s->d3d10.Windowed != FALSE; };
    g_OnFrame = [&](int frame) {
        if (frame == 2)
            toggled = DXUTToggleFullScreen();
        // Two more frames are drawn after the refusal, which shows that the old device still
        // works.
        if (frame == 4)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_EQ(toggled, E_FAIL);
    EXPECT_TRUE(DXUTIsWindowed());
    EXPECT_EQ(lifecycle("created").size(), 1u);
    // For full screen the program is asked before anything is released, so a refusal costs nothing
    // and "created" appears once.
    EXPECT_EQ(lifecycle("changing"), (std::vector<std::string>{"changing HAL windowed", "changing HAL fullscreen"}));
}

TEST_F(Framework, RefToggleMakesASoftpipeDeviceInANewWindowAndBack) {
    std::vector<HRESULT> results;
    g_OnFrame = [&](int frame) {
        // Frame 2 goes to the reference device and frame 4 back again, so frame 3 is the one drawn
        // by softpipe, and its statistics must say so.
        if (frame == 2 || frame == 4)
            results.push_back(DXUTToggleREF());
        if (frame == 3) {
            EXPECT_NE(WideToUtf8(DXUTGetFrameStats(true)).find("D3D10 REF (softpipe)"), std::string::npos);
        }
        if (frame == 6)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK}));
    const std::vector<std::string> got = lifecycle();
    // Nineteen lines: seven for the start, five for each toggle and two for the close.
    ASSERT_EQ(got.size(), 19u) << ::testing::PrintToString(got);
    const std::vector<std::string> toggles(got.begin() + 7, got.end());
    // Here the old device is released and destroyed before the program is asked, the opposite of
    // the full screen toggle, where "changing" comes first.
    EXPECT_EQ(toggles[0], "releasing");
    EXPECT_EQ(toggles[1], "destroyed");
    EXPECT_EQ(toggles[2], "changing REF windowed");
    EXPECT_EQ(renderer(toggles[3]), "softpipe");
    EXPECT_EQ(toggles[4], "resized 1024x768");
    EXPECT_EQ(toggles[5], "releasing");
    EXPECT_EQ(toggles[6], "destroyed");
    EXPECT_EQ(toggles[7], "changing HAL windowed");
    EXPECT_EQ(renderer(toggles[8]).rfind("llvmpipe", 0), 0u) << toggles[8];
    EXPECT_EQ(toggles[9], "resized 1024x768");
}

TEST_F(Framework, ARefusedReferenceDeviceBringsTheHardwareOneBack) {
    HRESULT toggled = S_OK;
    g_OnChanging = [](DXUTDeviceSettings* s) { return s->d3d10.DriverType != D3D10_DRIVER_TYPE_REFERENCE; };
    g_OnFrame = [&](int frame) {
        if (frame == 2)
            toggled = DXUTToggleREF();
        if (frame == 3)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_EQ(toggled, E_FAIL);
    const std::vector<std::string> created = lifecycle("created");
    // The hardware device was already gone when the program refused, so it had to be made anew:
    // two "created" lines, although the toggle failed.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(renderer(created[1]).rfind("llvmpipe", 0), 0u);
}

TEST_F(Framework, AReferenceDeviceThatCannotBeMadeLeavesTheHardwareOneInPlace) {
    HRESULT toggled = S_OK;
    g_OnFrame = [&](int frame) {
        if (frame == 2) {
            // Count 1 means the next creation, which is the reference device. The one after it,
            // for the hardware device that comes back, goes through.
            D3D10DebugFailNthCall(D3D10FaultPoint::CreateDevice, 1);
            toggled = DXUTToggleREF();
        }
        if (frame == 4)
            DXUTShutdown(0);
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(toggled, E_FAIL);
    EXPECT_EQ(g_Frame, 4);
    const std::vector<std::string> created = lifecycle("created");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(renderer(created[1]).rfind("llvmpipe", 0), 0u);
    // The last question was about the reference device: the returning hardware device is made
    // without asking the program again.
    EXPECT_EQ(lifecycle("changing").back(), "changing REF windowed");
}

TEST_F(Framework, AFullScreenStartComesBackToTheAskedSizeWhenLeavingFullScreen) {
    SDL_Rect display{};
    bool toggled = false;
    g_OnFrame = [&](int frame) {
        if (frame == 1) {
            SDL_GetDisplayBounds(0, &display);
            // The width is tested only once the toggle has succeeded. Frame 300 is the limit if
            // the window never gets its size.
            toggled = SUCCEEDED(DXUTToggleFullScreen());
        } else if ((toggled && DXUTGetDXGIBackBufferSurfaceDesc()->Width == 800) || frame > 300)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -fullscreen -width:800 -height:600"), 0);
    EXPECT_EQ(lifecycle("changing"),
              (std::vector<std::string>{"changing HAL fullscreen", "changing HAL windowed"}));
    const std::vector<std::string> resized = lifecycle("resized");
    ASSERT_GE(resized.size(), 2u);
    // The display's size wins while the window is full screen. The 800x600 of the options is kept
    // for the return to a window, as the last line shows.
    EXPECT_EQ(resized.front(), "resized " + std::to_string(display.w) + "x" + std::to_string(display.h));
    EXPECT_EQ(resized.back(), "resized 800x600");
    EXPECT_EQ(lifecycle("created").size(), 2u);
}

TEST_F(Framework, ForceRefStartsOnTheReferenceDeviceAndTheStatsSaySo) {
    std::string stats;
    // Taken inside the frame, because the device it names is gone once runFramework returns.
    g_OnFrame = [&](int) { stats = WideToUtf8(DXUTGetFrameStats(true)); };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -forceref -quitafterframe:1"), 0);
    EXPECT_EQ(lifecycle("changing"), (std::vector<std::string>{"changing REF windowed"}));
    EXPECT_EQ(renderer(lifecycle("created").at(0)), "softpipe");
    EXPECT_EQ(stats.rfind("D3D10 REF (softpipe) vsync ", 0), 0u) << stats;
}

TEST_F(Framework, StatsNameTheApiDeviceSizeFormatSamplingAndRate) {
    std::string stats;
    g_OnFrame = [&](int) { stats = WideToUtf8(DXUTGetFrameStats(true)); };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -quitafterframe:2"), 0);
    EXPECT_EQ(stats.rfind("D3D10 HAL (llvmpipe", 0), 0u) << stats;
    // MS1 and Q0 are the sample count 1 and quality 0 of a back buffer without multisampling.
    EXPECT_NE(stats.find("(1024x768), R8G8B8A8_UNORM (MS1, Q0), "), std::string::npos) << stats;
    EXPECT_NE(stats.find(" fps"), std::string::npos) << stats;
    EXPECT_EQ(WideToUtf8(DXUTGetFrameStats(false)).find("fps"), std::string::npos);
}

TEST_F(Framework, EveryMouseMessageReachesTheMouseCallbackBeforeTheMessageCallback) {
    g_OnFrame = [](int frame) {
        if (frame == 1) {
            SDL_Event move{};
            move.type = SDL_MOUSEMOTION;
            move.motion.x = 100;
            move.motion.y = 50;
            pushEvent(move);
            pushEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50));
            pushEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 50));
            move.motion.x = -40; // dragged off the window: signed positions
            move.motion.y = -3;
            // The motion event carries the held buttons itself, as SDL reports a drag.
            move.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
            pushEvent(move);
            pushEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -40, -3));
            pushEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, -40, -3));
        }
        if (frame == 3)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    std::vector<std::string> input;
    // Picked by position, so that other messages, such as those of the real pointer, do not
    // disturb the comparison.
    for (const std::string& line : g_Log)
        if (line.find(" 100 50") != std::string::npos || line.find(" -40 -3") != std::string::npos)
            input.push_back(line);
    // Each event gives a mouse line and then its message. The digits are the state after the
    // event: the left press gives 100, the right press 110, and letting go of the left leaves 010.
    EXPECT_EQ(input,
              (std::vector<std::string>{"mouse 000 0 100 50", "message 512 100 50", "mouse 100 0 100 50",
                                        "message 513 100 50", "mouse 110 0 100 50", "message 516 100 50",
                                        "mouse 110 0 -40 -3", "message 512 -40 -3", "mouse 010 0 -40 -3",
                                        "message 514 -40 -3", "mouse 000 0 -40 -3", "message 517 -40 -3"}));
}

TEST_F(Framework, MovesReachTheMouseCallbackOnlyWhenAskedFor) {
    g_OnFrame = [](int frame) {
        if (frame == 1) {
            SDL_Event move{};
            move.type = SDL_MOUSEMOTION;
            move.motion.x = 7;
            move.motion.y = 8;
            pushEvent(move);
            pushEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7, 8));
        }
        if (frame == 3)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes", false), 0);
    std::vector<std::string> at78;
    for (const std::string& line : g_Log)
        if (line.find(" 7 8") != std::string::npos)
            at78.push_back(line);
    // The move still arrives as message 512 but has no mouse line of its own; the middle press has
    // both.
    EXPECT_EQ(at78, (std::vector<std::string>{"message 512 7 8", "mouse 001 0 7 8", "message 519 7 8"}));
}

TEST_F(Framework, NoFurtherProcessingKeepsKeysFromTheKeyboardCallbackAndEscape) {
    bool swallow = true;
    // Only the press of Escape is held back, and only while the local flag is set. The release
    // goes through, so the first keyboard line in the log is an "up".
    g_SwallowMessage = [&](UINT msg, WPARAM wParam, LPARAM) {
        return swallow && msg == WM_KEYDOWN && wParam == VK_ESCAPE;
    };
    g_OnFrame = [&](int frame) {
        if (frame == 1) {
            pushEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)); // swallowed: the window stays
            pushEvent(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
        }
        if (frame == 4) {
            swallow = false;
            pushEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)); // now Escape closes
        }
        // A way out with exit code 1, so that the expected 0 fails if Escape did not close the
        // window.
        if (frame == 100)
            DXUTShutdown(1);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_LT(g_Frame, 10);
    EXPECT_EQ(lifecycle("keyboard"), (std::vector<std::string>{"keyboard 27 up", "keyboard 27 down"}));
    EXPECT_EQ(lifecycle("message 16"), (std::vector<std::string>{"message 16 0 0"})); // WM_CLOSE once
}

TEST_F(Framework, AltEnterTogglesFullScreen) {
    g_OnFrame = [](int frame) {
        if (frame == 1) {
            SDL_Event down = keyEvent(SDL_KEYDOWN, SDLK_RETURN);
            // Alt has to travel in the event's own modifier field, which keyEvent leaves empty.
            down.key.keysym.mod = KMOD_LALT;
            pushEvent(down);
        }
        // Only the request is checked, so a fixed number of frames will do and there is no wait
        // for the new size.
        if (frame == 5)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_EQ(lifecycle("changing"),
              (std::vector<std::string>{"changing HAL windowed", "changing HAL fullscreen"}));
}

TEST_F(Framework, AWindowCloseEndsTheLoopWithExitCodeZero) {
    g_OnFrame = [](int frame) {
        if (frame == 2) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    // The close is handled before another frame is drawn. With a screenshot asked for, one more
    // frame follows; see ScreenshotFrame.
    EXPECT_EQ(g_Frame, 2);
    EXPECT_EQ(lifecycle().back(), "destroyed");
}

TEST_F(Framework, ScreenshotOfAClearedFrameHasTheClearColour) {
    const std::string file = ::testing::TempDir() + "framework_shot_" + std::to_string(::getpid()) + ".png";
    // The path is widened character by character, which is right for plain ASCII names such as
    // this one.
    const std::wstring options = L"-noerrormsgboxes -quitafterframe:2 -width:320 -height:200 -screenshot:" +
                                 std::wstring(file.begin(), file.end());
    g_Clear[0] = 1.0f, g_Clear[1] = 0.5f, g_Clear[2] = 0.0f;
    EXPECT_EQ(runFramework(options.c_str()), 0);
    ImageRGB* shot = loadImage<ImageRGB>(file.c_str());
    ASSERT_EQ(shot->getWidth(), 320u);
    ASSERT_EQ(shot->getHeight(), 200u);
    const unsigned char* p = shot->getData();
    size_t wrong = 0;
    // Every pixel is checked, three bytes each. Green 0.5 is 127.5 of 255, so the driver may round
    // it to 127 or 128.
    for (size_t i = 0; i < 320u * 200u; ++i)
        if (p[3 * i] != 255 || p[3 * i + 1] < 127 || p[3 * i + 1] > 128 || p[3 * i + 2] != 0)
            ++wrong;
    EXPECT_EQ(wrong, 0u);
    delete shot;
    std::remove(file.c_str());
}

// Frame k is cleared to red 40 k: the file tells which frame it holds.
struct ScreenshotCase {
    const char* name;
    const wchar_t* options;
    int closeAt;    // push a window close after this frame; 0: never
    int shutDownAt; // DXUTShutdown inside this frame; 0: never
    int written;    // the frame in the file
};
// GoogleTest finds this overload by the argument's type and prints the name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ScreenshotCase& c, std::ostream* os) {
    *os << c.name;
}
class ScreenshotFrame : public Framework, public ::testing::WithParamInterface<ScreenshotCase> {};

TEST_P(ScreenshotFrame, IsTheLastFrameDrawn) {
    const ScreenshotCase& c = GetParam();
    const std::string file = ::testing::TempDir() + "framework_frame_" + std::to_string(::getpid()) + ".png";
    // A file left by an earlier run must not pass for the one written now.
    std::remove(file.c_str());
    g_Clear[0] = 40 / 255.0f, g_Clear[1] = 0.0f, g_Clear[2] = 0.0f;
    g_OnFrame = [&](int frame) {
        // The frame has been cleared already when the hook runs, so this is the colour of the next
        // one: in frame 2 it sets 120 for frame 3. Red fits a byte up to frame 6, at 240.
        g_Clear[0] = static_cast<float>(40 * (frame + 1)) / 255.0f;
        if (frame == c.closeAt) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        if (frame == c.shutDownAt)
            DXUTShutdown(0);
        if (frame > 20)
            DXUTShutdown(0);
    };
    const std::wstring options = std::wstring(L"-noerrormsgboxes -width:64 -height:32 ") + c.options +
                                 L" -screenshot:" + std::wstring(file.begin(), file.end());
    EXPECT_EQ(runFramework(options.c_str()), 0);
    // A window close still draws one more frame and the file holds that one, while a shutdown or
    // -quitafterframe ends with the current frame.
    EXPECT_EQ(g_Frame, c.closeAt ? c.closeAt + 1 : c.written);
    ImageRGB* shot = loadImage<ImageRGB>(file.c_str());
    EXPECT_EQ(shot->getWidth(), 64u);
    EXPECT_EQ(shot->getData()[0], 40 * c.written);
    // The red of the last pixel, at byte 3 * 64 * 32 - 3 = 6141. With the first pixel it shows
    // that the whole image comes from one frame.
    EXPECT_EQ(shot->getData()[3 * 64 * 32 - 3], 40 * c.written);
    delete shot;
    std::remove(file.c_str());
}

// "Closed" closes after frame 2 and keeps frame 3, red 120. "ClosedBeforeItsFrame" closes after
// frame 4, well before the requested 9, and keeps frame 5, red 200.
INSTANTIATE_TEST_SUITE_P(Ends, ScreenshotFrame,
                         ::testing::Values(ScreenshotCase{"QuitAfterFrame", L"-quitafterframe:3", 0, 0, 3},
                                           ScreenshotCase{"Closed", L"", 2, 0, 3},
                                           ScreenshotCase{"ClosedBeforeItsFrame", L"-quitafterframe:9", 4, 0, 5},
                                           ScreenshotCase{"ShutDownInAFrame", L"", 0, 2, 2}),
                         [](const ::testing::TestParamInfo<ScreenshotCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so a case name may hold no blanks.
                             return std::string(param.param.name);
                         });

// A folder that does not exist is refused before any window opens, and never made; a file that
// cannot be written is found at the end.
TEST_F(Framework, AScreenshotThatCannotBeWrittenIsAFailure) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -quitafterframe:1 -screenshot:/nonexistent-dir/x.png"),
              DXUT_EXIT_BAD_COMMAND_LINE);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("-screenshot:/nonexistent-dir/x.png names a folder "
                                                            "that does not exist"),
              std::string::npos);
    // An empty log means that no callback ran, not even the questions about acceptable devices.
    EXPECT_TRUE(g_Log.empty()) << ::testing::PrintToString(g_Log);
    EXPECT_NE(access("/nonexistent-dir", F_OK), 0);

    // A folder bearing the file's own name: its parent exists, so the check at the start passes,
    // and opening it for writing fails at the end whatever rights the user has.
    const std::string folder = ::testing::TempDir() + "framework_shot_folder_" + std::to_string(::getpid()) + ".png";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::wstring options =
        L"-noerrormsgboxes -quitafterframe:1 -screenshot:" + std::wstring(folder.begin(), folder.end());
    EXPECT_EQ(runFramework(options.c_str()), DXUT_EXIT_SCREENSHOT);
    rmdir(folder.c_str());
}

// Text at (2, 0) in yellow and a button, drawn over the cleared frame.
TEST_F(Framework, TextAndDialogsAreDrawnOnTopOfTheFrame) {
    CDXUTDialogResourceManager manager;
    CDXUTDialog dialog;
    dialog.Init(&manager);
    dialog.AddButton(1, L"Toggle full screen", 35, 10, 125, 22);
    ID3DX10Font* font = nullptr;
    ID3DX10Sprite* sprite = nullptr;
    std::vector<uint8_t> pixels;
    UINT width = 0, height = 0;
    // Font and sprite belong to a device, so they are made in this hook and released in the next
    // one, before TearDown counts what is left.
    g_OnCreated = [&](ID3D10Device* device) {
        EXPECT_EQ(manager.OnD3D10CreateDevice(device), S_OK);
        EXPECT_EQ(D3DX10CreateFont(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &font),
                  S_OK);
        // Arial is asked for and the bold Liberation Sans file is what gets loaded.
        EXPECT_NE(font->fileName().find("LiberationSans-Bold"), std::string::npos) << font->fileName();
        EXPECT_EQ(D3DX10CreateSprite(device, 512, &sprite), S_OK);
        return S_OK;
    };
    g_OnDestroyed = [&] {
        manager.OnD3D10DestroyDevice();
        font->Release();
        sprite->Release();
    };
    g_Clear[0] = g_Clear[1] = g_Clear[2] = 1.0f; // white, as the demo clears
    g_OnFrame = [&](int frame) {
        dialog.SetLocation(854, 0);
        EXPECT_EQ(dialog.OnRender(0.0f), S_OK);
        CDXUTTextHelper text(nullptr, nullptr, font, sprite, 15);
        text.Begin();
        text.SetInsertionPos(2, 0);
        text.SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f));
        text.DrawTextLine(DXUTGetFrameStats(true));
        text.End();
        // Read after all drawing of the frame and before the shutdown, which takes the device
        // away.
        if (frame == 2) {
            D3D10ReadBackBuffer(DXUTGetD3D10Device(), &pixels, &width, &height);
            DXUTShutdown(0);
        }
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    ASSERT_EQ(width, 1024u);
    auto at = [&](UINT x, UINT y) { return &pixels[(size_t(y) * width + x) * 4]; };
    int yellow = 0, yellowBelow = 0, buttonPixels = 0;
    // The text starts at the top left in a 15-pixel font, so yellow belongs in the first 16 rows.
    // Stopping at column 700 keeps the button out of the count. On white, low blue is what marks a
    // yellow pixel.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < 700; ++x) {
            const uint8_t* p = at(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] < 60)
                (y < 16 ? yellow : yellowBelow)++;
        }
    // The button's rectangle on screen: 854 + 35 = 889 to 889 + 125 = 1014 across, and 10 to 32
    // down.
    for (UINT y = 10; y < 32; ++y)
        for (UINT x = 889; x < 1014; ++x)
            if (at(x, y)[2] < 200)
                ++buttonPixels;
    EXPECT_GT(yellow, 300);
    EXPECT_EQ(yellowBelow, 0);
    // More than half of the button's 2750 pixels must differ from the white behind it.
    EXPECT_GT(buttonPixels, 125 * 22 / 2);
    EXPECT_EQ(at(500, 500)[0], 255); // untouched background stays the clear colour
    EXPECT_EQ(at(500, 500)[2], 255);
}

// Dialogs drawn in one batch look as when each draws its own, the later ones over the earlier:
// here the second dialog's message lies over the first one's button, and the first one's list
// clips its rows, so a batch in the wrong order or with the clip left on would show.
TEST_F(Framework, DialogsDrawnInOneBatchLookAsWhenDrawnOneByOne) {
    CDXUTDialogResourceManager manager, otherManager;
    CDXUTDialog panel, column, stranger;
    panel.Init(&manager);
    column.Init(&manager);
    stranger.Init(&otherManager);
    panel.AddButton(1, L"Toggle full screen", 35, 10, 125, 22);
    panel.AddListBox(2, 35, 40, 125, 30);
    for (const wchar_t* row : {L"First row", L"Second row", L"Third row, too long for the list"})
        panel.GetListBox(2)->AddItem(row, nullptr);
    CDXUTStatic* message = nullptr;
    // On screen the message covers x 874 to 1024 and y 16 to 56, and so lies over the lower part
    // of the first dialog's button, which spans y 10 to 32.
    column.AddStatic(3, "A message over the button", 20, 16, 150, 40, &message);
    column.AddButton(4, L"Cancel", 35, 80, 125, 22);
    panel.SetLocation(854, 0);
    column.SetLocation(854, 0);
    stranger.SetLocation(854, 0);
    g_OnCreated = [&](ID3D10Device* device) { return manager.OnD3D10CreateDevice(device); };
    g_OnDestroyed = [&] { manager.OnD3D10DestroyDevice(); };
    std::vector<uint8_t> oneByOne, together;
    HRESULT withStranger = S_OK;
    UINT width = 0, height = 0;
    // Frame 1 draws the dialogs separately and frame 2 in one batch, both over the same clear
    // colour, so the two images can be compared byte for byte.
    g_OnFrame = [&](int frame) {
        CDXUTDialog* const both[] = {&panel, &column};
        if (frame == 1) {
            EXPECT_EQ(panel.OnRender(0.0f), S_OK);
            EXPECT_EQ(column.OnRender(0.0f), S_OK);
            D3D10ReadBackBuffer(DXUTGetD3D10Device(), &oneByOne, &width, &height);
        } else {
            EXPECT_EQ(CDXUTDialog::OnRenderTogether(both, 2, 0.0f), S_OK);
            CDXUTDialog* const mixed[] = {&panel, &stranger};
            // The second dialog has a different manager, so the batch is refused as a whole. It
            // runs before the pixels are read: had it drawn the panel again, the panel's button
            // would cover the message and the images would differ.
            withStranger = CDXUTDialog::OnRenderTogether(mixed, 2, 0.0f); // draws nothing
            D3D10ReadBackBuffer(DXUTGetD3D10Device(), &together, &width, &height);
            DXUTShutdown(0);
        }
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_EQ(withStranger, E_FAIL);
    // Both sizes are settled first, since the loop uses one index for both images.
    ASSERT_EQ(oneByOne.size(), size_t(width) * height * 4);
    ASSERT_EQ(together.size(), oneByOne.size());
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < oneByOne.size(); i += 4) {
        differing += std::memcmp(&oneByOne[i], &together[i], 3) != 0;
        // Pixel 0 is background, as the dialogs start far to its right, so whatever differs from
        // it was drawn. The count keeps two empty images from passing as equal.
        drawn += oneByOne[i] != oneByOne[0] || oneByOne[i + 1] != oneByOne[1] || oneByOne[i + 2] != oneByOne[2];
    }
    EXPECT_GT(drawn, 125u * 22u * 2u); // both buttons, the list and the message are there
    EXPECT_EQ(differing, 0u);
}

// The device layer and the interface renderer set GL state through one shadow and never query it
// back: after the device's clears and after the controls and the text, every value the shadow
// holds is GL's own, frame after frame.
TEST_F(Framework, DrawingControlsAndTextKeepsTheGlStateShadowTrue) {
    CDXUTDialogResourceManager manager;
    CDXUTDialog dialog;
    dialog.Init(&manager);
    dialog.AddButton(1, L"Button", 10, 10, 100, 20);
    dialog.AddListBox(2, 10, 40, 100, 60);
    dialog.GetListBox(2)->AddItem(L"Row", nullptr);
    ID3DX10Font* font = nullptr;
    ID3DX10Sprite* sprite = nullptr;
    g_OnCreated = [&](ID3D10Device* device) {
        manager.OnD3D10CreateDevice(device);
        D3DX10CreateFont(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &font);
        D3DX10CreateSprite(device, 512, &sprite);
        return S_OK;
    };
    g_OnDestroyed = [&] {
        manager.OnD3D10DestroyDevice();
        font->Release();
        sprite->Release();
    };
    std::vector<const char*> mismatches;
    g_OnFrame = [&](int frame) {
        ID3D10Device* device = DXUTGetD3D10Device();
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        device->ClearRenderTargetView(DXUTGetD3D10RenderTargetView(), grey);
        device->ClearDepthStencilView(DXUTGetD3D10DepthStencilView(), D3D10_CLEAR_DEPTH, 1.0f, 0);
        mismatches.push_back(GLState().FirstMismatch());
        dialog.OnRender(0.0f);
        CDXUTTextHelper text(nullptr, nullptr, font, sprite, 15);
        text.Begin();
        text.DrawTextLine(L"text");
        text.End();
        RECT rc{0, 100, 0, 0};
        // Without a sprite the font has to do the drawing by itself, another way through the
        // state. With DT_NOCLIP the empty rectangle only gives the starting point.
        font->DrawTextW(nullptr, L"without a sprite", -1, &rc, DT_NOCLIP, D3DXCOLOR(1, 1, 1, 1));
        mismatches.push_back(GLState().FirstMismatch());
        // Three frames, so that state left by the end of one frame is also checked at the start of
        // the next.
        if (frame == 3)
            DXUTShutdown(0);
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    // Without this the loop below would pass on an empty list if no frame had been drawn.
    ASSERT_FALSE(mismatches.empty());
    for (const char* mismatch : mismatches)
        EXPECT_EQ(mismatch, nullptr) << mismatch;
}

TEST_F(Framework, FontsMeasureTextAndAlignItInARectangle) {
    ID3DX10Font* font = nullptr;
    // The rectangle starts empty at (10, 20). DT_CALCRECT draws nothing and moves its right and
    // bottom edges to fit the text, so the differences below are the measured size.
    RECT measured{10, 20, 10, 20};
    INT height = 0;
    g_OnCreated = [&](ID3D10Device* device) {
        D3DX10CreateFont(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &font);
        height = font->DrawTextA(nullptr, "Two\nlines", -1, &measured, DT_CALCRECT, D3DXCOLOR(1, 1, 1, 1));
        return S_OK;
    };
    g_OnDestroyed = [&] { font->Release(); };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -quitafterframe:1"), 0);
    EXPECT_GE(height, 28); // two lines of a 15-pixel font
    EXPECT_LE(height, 34);
    EXPECT_EQ(measured.bottom - measured.top, height);
    EXPECT_GT(measured.right - measured.left, 20);
    EXPECT_LT(measured.right - measured.left, 60);
}

TEST_F(Framework, AFailingDeviceCreatedCallbackEndsWithoutFramesAndReleasesTheDevice) {
    g_OnCreated = [](ID3D10Device*) { return E_FAIL; };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), DXUT_EXIT_NO_DEVICE);
    EXPECT_EQ(g_Frame, 0);
    // "destroyed" follows even though the created callback failed, so a program's destroy callback
    // has to cope with objects that were never made. "resized" is not reached.
    EXPECT_EQ(lifecycle("destroyed"), (std::vector<std::string>{"destroyed"}));
    EXPECT_EQ(lifecycle("resized"), std::vector<std::string>{});
}

TEST_F(Framework, InjectedFontAndSpriteFaultsFailCreationWithNothingMade) {
    HRESULT fontResult = S_OK, spriteResult = S_OK;
    // The pointers start as values that are not null and are never followed, so the null found at
    // the end must have been stored by the failing calls.
    ID3DX10Font* font = reinterpret_cast<ID3DX10Font*>(1);
    ID3DX10Sprite* sprite = reinterpret_cast<ID3DX10Sprite*>(1);
    g_OnCreated = [&](ID3D10Device* device) {
        // Armed inside the hook, right before the calls they are meant for. Without a third
        // argument the failure is E_FAIL; the sprite's asks for another code, which must come back
        // unchanged.
        FrameworkDebugFailNthCall(FrameworkFaultPoint::CreateFont, 1);
        FrameworkDebugFailNthCall(FrameworkFaultPoint::CreateSprite, 1, E_OUTOFMEMORY);
        fontResult = D3DX10CreateFont(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &font);
        spriteResult = D3DX10CreateSprite(device, 512, &sprite);
        return S_OK;
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -quitafterframe:1"), 0);
    EXPECT_EQ(fontResult, E_FAIL);
    EXPECT_EQ(spriteResult, E_OUTOFMEMORY);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(sprite, nullptr);
}

TEST_F(Framework, ShutdownFromInsideACallbackReleasesOnceAndStopsTheLoop) {
    g_OnFrame = [](int frame) {
        if (frame == 2) {
            // The second call finds the shutdown already under way and must not release anything
            // again: one "releasing" and one "destroyed" are expected.
            DXUTShutdown(0);
            DXUTShutdown(0);
        }
    };
    EXPECT_EQ(runFramework(L"-noerrormsgboxes"), 0);
    EXPECT_EQ(g_Frame, 2);
    EXPECT_EQ(lifecycle("releasing").size(), 1u);
    EXPECT_EQ(lifecycle("destroyed").size(), 1u);
}

TEST_F(Framework, ABadCommandLineMakesEveryLaterCallDoNothing) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runFramework(L"-noerrormsgboxes -width:abc"), DXUT_EXIT_BAD_COMMAND_LINE);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("-width"), std::string::npos) << err;
    EXPECT_NE(err.find("Options:"), std::string::npos) << err;
    EXPECT_TRUE(g_Log.empty()) << ::testing::PrintToString(g_Log);
}

TEST_F(Framework, HelpPrintsTheOptionsAndEndsNormally) {
    ::testing::internal::CaptureStdout();
    // Help is a normal end: it goes to standard output with exit code 0, where a bad option writes
    // to standard error.
    EXPECT_EQ(runFramework(L"--help"), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    for (const char* option : {"-width:N", "-height:N", "-windowed", "-fullscreen", "-forceref",
                               "-quitafterframe:N", "-screenshot:FILE", "-noerrormsgboxes"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    EXPECT_TRUE(g_Log.empty());
}

// --help and a bad command line draw no frame: nothing is said of a screenshot, and --help wins
// over a screenshot folder that does not exist.
TEST_F(Framework, HelpAndABadCommandLineSayNothingOfTheScreenshot) {
    struct Case {
        const wchar_t* options;
        int exitCode;
    };
    for (const Case& c : {Case{L"-noerrormsgboxes -screenshot:/tmp/x.png --help", 0},
                          Case{L"-noerrormsgboxes -screenshot:/nonexistent-dir/x.png --help", 0},
                          Case{L"-noerrormsgboxes -screenshot:/tmp/x.png -bogus", DXUT_EXIT_BAD_COMMAND_LINE}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.options)));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runFramework(c.options), c.exitCode);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The slash matters: the list of options itself contains "-screenshot:FILE", so only a
        // message that names the given path can match.
        EXPECT_EQ(err.find("screenshot:/"), std::string::npos) << err;
        EXPECT_EQ(err.empty(), c.exitCode == 0) << err;
        // The same list of options appears in both cases, on standard output for --help and on
        // standard error for a bad option.
        EXPECT_NE((c.exitCode == 0 ? out : err).find("Options:"), std::string::npos);
    }
}

// -noerrormsgboxes turns the boxes off; so does -quitafterframe, since nobody waits at a scripted
// run to dismiss one. Errors then go to standard error alone; an interactive start keeps its boxes.
TEST_F(Framework, ErrorBoxesAreOffWithTheOptionAndInAScriptedRun) {
    for (const wchar_t* options : {L"-noerrormsgboxes", L"-quitafterframe:5"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(options)));
        DXUTInit(true, true, options, false);
        EXPECT_FALSE(DXUTGetShowMsgBoxOnError());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "the text", "DX10 Error", MB_ICONERROR), IDOK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "DX10 Error: the text\n");
        // A new DXUTInit without either option turns the boxes on again, so the setting does not
        // carry over from one start to the next.
        DXUTInit(true, true, L"-width:64", false);
        EXPECT_TRUE(DXUTGetShowMsgBoxOnError());
        DXUTShutdown(0);
    }
}

// Runs in the child process of a death test, so the changed environment does not reach the other
// tests. The child must end itself, and its line on standard error is what the parent matches.
void runHeadlessAndExit(const std::string& file) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    g_Clear[0] = 0.0f, g_Clear[1] = 1.0f, g_Clear[2] = 0.0f;
    const std::wstring options =
        L"-quitafterframe:1 -width:64 -height:32 -screenshot:" + std::wstring(file.begin(), file.end());
    const int code = runFramework(options.c_str());
    ImageRGB* shot = loadImage<ImageRGB>(file.c_str());
    const bool green = shot->getWidth() == 64 && shot->getData()[0] == 0 && shot->getData()[1] == 255;
    std::fprintf(stderr, "exit %d green %d\n", code, green);
    std::exit(code == 0 && green ? 0 : 1);
}

// With no display at all SDL falls back to its offscreen driver: the program still runs and its
// screenshot still has the frame.
TEST(FrameworkWithoutDisplay, RunsOffscreenAndStillWritesTheScreenshot) {
    const std::string file =
        ::testing::TempDir() + "framework_headless_" + std::to_string(::getpid()) + ".png";
    // A plain TEST without the Framework fixture, whose SetUp would skip it when there is no
    // display.
    EXPECT_EXIT(runHeadlessAndExit(file), ::testing::ExitedWithCode(0), "exit 0 green 1");
    std::remove(file.c_str());
}

// Without -quitafterframe nothing would ever end an invisible run.
TEST(FrameworkWithoutDisplay, WithoutQuitAfterFrameItSaysSoAndEnds) {
    // SDL_VIDEODRIVER is cleared too, so that no driver is chosen from outside. If a frame was
    // drawn or a callback logged, the child ends with 100 instead of the framework's own code.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            const int code = runFramework(L"-noerrormsgboxes");
            std::exit(g_Frame == 0 && g_Log.empty() ? code : 100);
        },
        ::testing::ExitedWithCode(DXUT_EXIT_NO_DISPLAY), "there is no display to show the window on");
}

TEST(MessageBoxWithoutDisplay, FallsBackToStandardErrorAtOnce) {
    // Boxes are switched on, so the fallback comes from the missing display and not from the
    // setting. Exit code 7 is reached only if MessageBoxA returned without waiting for anyone.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            SetMessageBoxesShown(true);
            MessageBoxA(nullptr, "no display here", "DX10 Error", MB_ICONERROR);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "DX10 Error: no display here");
}

} // namespace
