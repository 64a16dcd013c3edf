// A small program on the framework, shaped like the demo: a control dialog with three buttons and
// two list boxes, the statistics line, a cleared back buffer. It writes every callback and control
// event to standard output, one line each, so that tests that drive it with real input can check
// what arrived and in which order.
#include "DXUT.h"
#include "win_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// The dialogs are set up once in wWinMain and stay through a change of device, while the font,
// sprite and text helper exist only from OnDeviceCreated to OnDeviceDestroyed. The callbacks reach
// both through these globals.
CDXUTDialogResourceManager g_DialogResourceManager;
CD3DSettingsDlg g_D3DSettingsDlg;
CDXUTDialog g_ControlDlg;
CDXUTDialog g_LowerDlg;
// Filled in by the AddListBox calls in wWinMain. OnDeviceCreated and OnControlEvent use both
// pointers without a check, so the boxes must be there before the device is created.
CDXUTListBox* g_TechniqueList = nullptr;
CDXUTListBox* g_TileSetList = nullptr;
ID3DX10Font* g_pFont10 = nullptr;
ID3DX10Sprite* g_pSprite10 = nullptr;
CDXUTTextHelper* g_pTextHelper = nullptr;
bool g_FirstDevice = true;

// The attribute has the compiler check the arguments against the format, which is parameter 1,
// with the values starting at parameter 2. It stands on a separate declaration because GCC does
// not take it after the parameter list of a definition.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    // Standard output is fully buffered when it goes to a pipe, so without the flush a test
    // reading along would see a line long after the event it reports.
    std::fflush(stdout);
}

const char* eventName(UINT nEvent) {
    switch (nEvent) {
    case EVENT_BUTTON_CLICKED:
        return "clicked";
    case EVENT_LISTBOX_SELECTION:
        return "selection";
    case EVENT_LISTBOX_SELECTION_END:
        return "selection-end";
    case EVENT_LISTBOX_ITEM_DBLCLK:
        return "double-click";
    default:
        return "other";
    }
}

// The line is written before the toggles run, because a toggle calls back into this program and
// those callbacks write lines of their own.
void CALLBACK OnControlEvent(UINT nEvent, int nControlID, CDXUTControl*, void*) {
    const char* item = "none";
    // Controls 5 and 6 are the list boxes. Their items carry plain char strings as data, so a
    // selection logs the stored name and not the visible text: "event selection 5 RenderTileMap".
    // With nothing selected the item stays "none".
    if (nControlID == 5 || nControlID == 6) {
        CDXUTListBoxItem* selected = (nControlID == 5 ? g_TechniqueList : g_TileSetList)->GetSelectedItem();
        if (selected)
            item = static_cast<const char*>(selected->pData);
    }
    logLine("event %s %d %s", eventName(nEvent), nControlID, item);
    if (nControlID == 1)
        DXUTToggleFullScreen();
    else if (nControlID == 2)
        DXUTToggleREF();
}

bool CALLBACK OnDeviceChanging(DXUTDeviceSettings* pDeviceSettings, void*) {
    logLine("changing %s %s",
            pDeviceSettings->d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE ? "REF" : "HAL",
            pDeviceSettings->d3d10.Windowed ? "windowed" : "fullscreen");
    // The flag falls at the first call whatever the driver, so the warning is for a start on the
    // reference device. A start on HAL followed by a toggle to REF passes here without it.
    if (g_FirstDevice) {
        g_FirstDevice = false;
        if (pDeviceSettings->d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE)
            DXUTDisplaySwitchingToREFWarning(DXUT_D3D10_DEVICE);
    }
    return true;
}

// A message is offered to the resource manager, then the control dialog, then the lower dialog,
// and the first to take it ends the round with the flag left true. Moves are not logged here,
// since OnMouse already reports them.
LRESULT CALLBACK OnMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing,
                           void*) {
    if (uMsg != WM_MOUSEMOVE)
        logLine("message 0x%04x %lu %d %d", uMsg, static_cast<unsigned long>(wParam), GET_X_LPARAM(lParam),
                GET_Y_LPARAM(lParam));
    *pbNoFurtherProcessing = g_DialogResourceManager.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing)
        return 0;
    *pbNoFurtherProcessing = g_ControlDlg.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing)
        return 0;
    *pbNoFurtherProcessing = g_LowerDlg.MsgProc(hWnd, uMsg, wParam, lParam);
    return 0;
}

void CALLBACK OnMouse(bool left, bool right, bool middle, bool, bool, int wheel, int x, int y, void*) {
    logLine("mouse %d %d %d %d %d %d", left, right, middle, wheel, x, y);
}

void CALLBACK OnKeyboard(UINT nChar, bool bKeyDown, bool bAltDown, void*) {
    logLine("keyboard %u %d %d", nChar, bKeyDown, bAltDown);
}

// Runs again for each new device. On a failure the objects made so far stay in the globals, where
// OnDeviceDestroyed finds and releases them.
HRESULT CALLBACK OnDeviceCreated(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* desc, void*) {
    logLine("created %ux%u %s", desc->Width, desc->Height, D3D10GetRendererName(pd3dDevice));
    if (FAILED(g_DialogResourceManager.OnD3D10CreateDevice(pd3dDevice)) ||
        FAILED(g_D3DSettingsDlg.OnD3D10CreateDevice(pd3dDevice)) ||
        FAILED(D3DX10CreateFont(pd3dDevice, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &g_pFont10)) ||
        FAILED(D3DX10CreateSprite(pd3dDevice, 512, &g_pSprite10)))
        return E_FAIL;
    // The helper draws with the font and sprite, so it comes after both. Its line height of 15
    // matches the height the font was created with.
    g_pTextHelper = new CDXUTTextHelper(nullptr, nullptr, g_pFont10, g_pSprite10, 15);
    static const char* const techniques[] = {"RenderTileMap", "RenderInterpolatedTileMap",
                                             "RenderInterpolatedTileMapConditional", "RenderPackedTileMap"};
    static const wchar_t* const techniqueTexts[] = {L"No interpolation", L"Interpolation",
                                                    L"Interpolation (cond.)", L"Packing"};
    // The boxes outlive the device, so without this a second device would leave eight rows in
    // place of four. Text i and name i belong together, which ties the order and length of both
    // arrays to the loop.
    g_TechniqueList->RemoveAllItems();
    for (int i = 0; i < 4; ++i)
        g_TechniqueList->AddItem(techniqueTexts[i], const_cast<char*>(techniques[i]));
    static const char* const files[] = {"4x4.pebbles.png", "4x4.leopard.png", "4x4.candies.png",
                                        "4x4.peppers.png", "4x4.pipes.png",   "4x4.towel.png",
                                        "4x4.borders.png", "4x4.flat.png"};
    static const wchar_t* const fileTexts[] = {L"Pebbles", L"Leopard", L"Candies", L"Peppers",
                                               L"Pipes",   L"Towel",   L"Borders", L"Flat"};
    g_TileSetList->RemoveAllItems();
    for (int i = 0; i < 8; ++i)
        g_TileSetList->AddItem(fileTexts[i], const_cast<char*>(files[i]));
    return S_OK;
}

HRESULT CALLBACK OnSwapChainResized(ID3D10Device* pd3dDevice, IDXGISwapChain*, const DXGI_SURFACE_DESC* desc,
                                    void*) {
    logLine("resized %ux%u", desc->Width, desc->Height);
    HRESULT hr = g_DialogResourceManager.OnD3D10ResizedSwapChain(pd3dDevice, desc);
    if (FAILED(hr))
        return hr;
    // The sizes become signed before the subtraction: a window 100 wide gives -70, where unsigned
    // arithmetic would wrap to a huge number. At 1024x768 the dialogs land at (854, 0) and (854,
    // 468).
    const int w = static_cast<int>(desc->Width), h = static_cast<int>(desc->Height);
    g_ControlDlg.SetLocation(w - 170, 0);
    g_ControlDlg.SetSize(170, 170);
    g_LowerDlg.SetLocation(w - 170, h - 300);
    g_LowerDlg.SetSize(170, 300);
    return S_OK;
}

void CALLBACK OnFrameRender(ID3D10Device* pd3dDevice, double, float fElapsedTime, void*) {
    // The clear colour comes from the environment so that screenshot tests can pick one.
    static float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The variable is read once, at the first frame. Components missing from the text keep their
    // defaults, so "1,0" clears to 1, 0, 0.75, and alpha stays 1.
    static bool parsed = false;
    if (!parsed) {
        parsed = true;
        if (const char* text = std::getenv("FRAMEWORK_CLIENT_CLEAR"))
            std::sscanf(text, "%f,%f,%f", &clear[0], &clear[1], &clear[2]);
    }
    pd3dDevice->ClearRenderTargetView(DXUTGetD3D10RenderTargetView(), clear);
    pd3dDevice->ClearDepthStencilView(DXUTGetD3D10DepthStencilView(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    // It is enough that the variable exists, whatever its value; the frame is then the clear
    // colour alone.
    if (!std::getenv("FRAMEWORK_CLIENT_NO_OVERLAY")) {
        g_ControlDlg.OnRender(fElapsedTime);
        g_pTextHelper->Begin();
        g_pTextHelper->SetInsertionPos(2, 0);
        g_pTextHelper->SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f));
        g_pTextHelper->DrawTextLine(DXUTGetFrameStats(true));
        g_pTextHelper->End();
    }
    // Logged once per process, not once per device, and also when the overlay is off.
    static bool first = true;
    if (first) {
        first = false;
        logLine("stats %s", WideToUtf8(DXUTGetFrameStats(true)).c_str());
    }
}

void CALLBACK OnSwapChainReleasing(void*) {
    logLine("releasing");
    g_DialogResourceManager.OnD3D10ReleasingSwapChain();
}

void CALLBACK OnDeviceDestroyed(void*) {
    logLine("destroyed");
    g_DialogResourceManager.OnD3D10DestroyDevice();
    g_D3DSettingsDlg.OnD3D10DestroyDevice();
    CDXUTDirectionWidget::StaticOnD3D10DestroyDevice();
    DXUTGetGlobalResourceCache().OnDestroyDevice();
    // The helper goes before the font and sprite it was given. The pointers return to null so that
    // the next device starts afresh, and the checks cover a creation that stopped half way.
    delete g_pTextHelper;
    g_pTextHelper = nullptr;
    if (g_pFont10)
        g_pFont10->Release();
    g_pFont10 = nullptr;
    if (g_pSprite10)
        g_pSprite10->Release();
    g_pSprite10 = nullptr;
}

bool CALLBACK IsDeviceAcceptable(UINT, UINT, D3D10_DRIVER_TYPE type, DXGI_FORMAT, bool windowed, void*) {
    logLine("acceptable %s %s", type == D3D10_DRIVER_TYPE_REFERENCE ? "REF" : "HAL",
            windowed ? "windowed" : "fullscreen");
    return true;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // A box before anything else, for the test that dismisses it as a person would.
    if (const char* text = std::getenv("FRAMEWORK_CLIENT_BOX")) {
        const int answer = MessageBoxA(nullptr, text, "Framework client box", MB_ICONERROR);
        logLine("box returned %d", answer);
        return 0;
    }
    g_D3DSettingsDlg.Init(&g_DialogResourceManager);
    g_ControlDlg.Init(&g_DialogResourceManager, true);
    g_LowerDlg.Init(&g_DialogResourceManager, true);
    g_ControlDlg.SetCallback(OnControlEvent, nullptr);
    // OnControlEvent tells the controls apart by these ids. Buttons 1 and 2 act there; button 4 is
    // only logged.
    g_ControlDlg.AddButton(1, L"Toggle full screen", 35, 10, 125, 22, 0, false);
    g_ControlDlg.AddButton(2, L"Toggle REF (F3)", 35, 34, 125, 22, VK_F3, false);
    g_ControlDlg.AddButton(4, L"Reload shader (F5)", 35, 58, 125, 22, VK_F5, false);
    g_ControlDlg.AddListBox(5, 35, 148, 125, 70, 0, &g_TechniqueList);
    g_ControlDlg.AddListBox(6, 35, 298, 125, 120, 0, &g_TileSetList);
    g_LowerDlg.SetCallback(OnControlEvent, nullptr);

    DXUTInit(true, true, nullptr, false);
    DXUTSetCursorSettings(true, true);
    // The callbacks are set before DXUTCreateDevice because creating the device already calls
    // several of them.
    DXUTSetCallbackDeviceChanging(OnDeviceChanging);
    DXUTSetCallbackMsgProc(OnMsgProc);
    DXUTSetCallbackKeyboard(OnKeyboard);
    // The last argument asks for plain moves as well, not just buttons and the wheel.
    DXUTSetCallbackMouse(OnMouse, true);
    DXUTSetCallbackD3D10DeviceAcceptable(IsDeviceAcceptable);
    DXUTSetCallbackD3D10SwapChainResized(OnSwapChainResized);
    DXUTSetCallbackD3D10FrameRender(OnFrameRender);
    DXUTSetCallbackD3D10SwapChainReleasing(OnSwapChainReleasing);
    DXUTSetCallbackD3D10DeviceDestroyed(OnDeviceDestroyed);
    DXUTSetCallbackD3D10DeviceCreated(OnDeviceCreated);
    DXUTCreateWindow(L"Framework client", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    DXUTCreateDevice(true, 1024, 768);
    DXUTMainLoop();
    const int code = DXUTGetExitCode();
    logLine("exit %d", code);
    return code;
}
