// The panel of the user's own tile sets.
#include "make_panel.h"

#include "app_state.h"
#include "control_panel.h"
#include "file_names.h"
#include "tileset_worker.h"
#include "user_tilesets.h"

#include <cmath>
#include <cstdio>

CDXUTDialog g_MakeDlg;

namespace {

constexpr double kMessageSeconds = 6.0;

TileSetWorker g_Worker;
std::string g_Dropped;        // the picture being worked on
double g_MessageUntil = 0;    // framework time at which the message goes
bool g_MessagePending = false; // shown before the framework's clock runs: starts at the next frame

CDXUTStatic* g_Status = nullptr;
CDXUTProgressBar* g_Progress = nullptr;
CDXUTButton* g_Cancel = nullptr;
CDXUTStatic* g_Message = nullptr;

void ShowWork(bool working) {
    g_Status->SetVisible(working);
    g_Progress->SetVisible(working);
    g_Cancel->SetVisible(working);
    if (working)
        g_Message->SetVisible(false);
}

void CALLBACK OnMakePanelEvent(UINT, int nControlID, CDXUTControl*, void*) {
    if (nControlID == IDC_MAKE_CANCEL)
        CancelTileSetMaking();
}

// Selects the row and builds the textures from the picture, as a click on the row does.
void UseTileSet(const std::string& path, const RgbPicture& picture) {
    const int row = AddUserTileSet(path);
    g_TileSetList->SelectItem(row);
    auto tileSet = std::make_unique<ImageRGBA>(picture.width, picture.height);
    uint8_t* rgba = tileSet->getData();
    for (size_t i = 0, n = size_t(picture.width) * picture.height; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgba[i * 4 + c] = picture.rgb[i * 3 + c];
    BuildUserTileSetTextures(std::move(tileSet));
}

void StartWork(const std::string& path) {
    if (g_Worker.busy()) {
        ShowPanelMessage("A tile set is being made from " + BaseName(g_Dropped) +
                         "; drop the next picture when it is done.");
        return;
    }
    g_Dropped = path;
    g_Status->SetText((BaseName(path) + ": reading the picture").c_str());
    g_Progress->SetValue(0);
    g_Progress->SetText("0%");
    ShowWork(true);
    g_Worker.start(path);
}

} // namespace

void InitMakePanel() {
    g_MakeDlg.Init(&g_DialogResourceManager, true);
    g_MakeDlg.SetCallback(OnMakePanelEvent, nullptr);
    g_MakeDlg.AddStatic(IDC_MAKE_STATUS, "", 35, 428, 125, 40, &g_Status);
    g_MakeDlg.AddProgressBar(IDC_MAKE_PROGRESS, 35, 472, 125, 16, &g_Progress);
    g_MakeDlg.AddButton(IDC_MAKE_CANCEL, "Cancel", 35, 492, 125, 22, VK_ESCAPE, false, &g_Cancel);
    g_MakeDlg.AddStatic(IDC_MAKE_MESSAGE, "", 10, 428, 150, 160, &g_Message);
    ShowWork(false);
    g_Message->SetVisible(false);
}

bool MakePanelMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
        if (DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0) > 0) {
            std::string path(length + 1, '\0');
            path.resize(DragQueryFileA(drop, 0, &path[0], length + 1));
            StartWork(path);
        }
        DragFinish(drop);
        return true;
    }
    return g_MakeDlg.MsgProc(hWnd, uMsg, wParam, lParam);
}

void UpdateMakePanel() {
    const double now = DXUTGetTime();
    if (g_MessagePending) {
        g_MessagePending = false;
        g_MessageUntil = now + kMessageSeconds;
    }
    if (g_Message->GetVisible() && now >= g_MessageUntil)
        g_Message->SetVisible(false);
    // Between devices there is nothing to build on; the result waits for the next frame.
    if (!g_Worker.busy() || DXUTGetD3D10Device() == nullptr)
        return;

    TileSetJobResult result;
    if (!g_Worker.collect(&result)) {
        std::string step;
        double fraction = 0;
        g_Worker.progress(&step, &fraction);
        g_Status->SetText((BaseName(g_Dropped) + ": " + step).c_str());
        g_Progress->SetValue(float(fraction));
        g_Progress->SetText((std::to_string(int(std::floor(fraction * 100))) + "%").c_str());
        return;
    }
    ShowWork(false);
    switch (result.kind) {
    case TileSetJobResult::Kind::TileSet:
        UseTileSet(result.path, result.picture);
        break;
    case TileSetJobResult::Kind::Made:
        UseTileSet(result.path, result.picture);
        ShowPanelMessage("Made " + result.path);
        break;
    case TileSetJobResult::Kind::Cancelled:
        break;
    case TileSetJobResult::Kind::Failed:
        ShowPanelMessage(result.message);
        break;
    }
}

void CancelTileSetMaking() {
    if (!g_Worker.busy())
        return;
    g_Worker.cancel();
    ShowWork(false);
}

bool IsMakingTileSet() {
    return g_Worker.busy();
}

void ShowPanelMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    g_Message->SetText(text.c_str());
    g_Message->SetVisible(true);
    g_MessagePending = true;
}

std::string PanelMessageText() {
    return g_Message && g_Message->GetVisible() ? g_Message->GetTextUtf8() : std::string();
}
