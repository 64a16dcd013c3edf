// The control panel and the statistics line.
#include "control_panel.h"

#include "app_state.h"
#include "compare_view.h"
#include "effect_interface.h"
#include "d3dx10_font.h"
#include "make_panel.h"
#include "make_panel_messages.h"
#include "tile_resources.h"
#include "user_tilesets.h"

#include <algorithm>
#include <cstring>

CDXUTListBox* g_TechniqueList = nullptr;
CDXUTListBox* g_TileSetList = nullptr;

namespace {

constexpr int kTechniqueListHeight = 70; // four rows and a little
std::string g_TileSetInUse;
// A click on a user row whose file is gone put the highlight back on the row in use; the rest of
// that click (its end, a double click) must not build that row again.
bool g_SelectionWentBack = false;

std::string RowText(CDXUTListBox* list, int row) {
    return WideToUtf8(list->GetItem(row)->strText);
}

// The row whose item pointer is `data`, or whose file name equals it; -1 for none.
int RowOf(CDXUTListBox* list, const void* data, const char* fileName) {
    for (int row = 0; row < list->GetSize(); ++row) {
        const void* item = list->GetItem(row)->pData;
        if (item == data || (fileName && item && std::strcmp(static_cast<const char*>(item), fileName) == 0))
            return row;
    }
    return -1;
}

void OnTileSetEvent(UINT nEvent) {
    if (nEvent == EVENT_LISTBOX_SELECTION)
        g_SelectionWentBack = false;
    else if (g_SelectionWentBack)
        return;
    CDXUTListBoxItem* item = g_TileSetList->GetSelectedItem();
    if (item && IsUserTileSet(item->pData)) {
        // The user's files may have gone or changed since they were listed: no reason to end.
        std::string message;
        const char* fileName = static_cast<const char*>(item->pData);
        if (!ActivateUserTileSet(fileName, &message)) {
            ShowPanelMessage(MessageForPeople(fileName, message));
            g_TileSetList->SelectItem(TileSetRowInUse());
            g_SelectionWentBack = true;
        }
    } else if (item) {
        CreateTileSetTextures(DXUTGetD3D10Device(), static_cast<const char*>(item->pData));
        BindEffectVariables(DXUTGetD3D10Device());
        NoteTileSetInUse(static_cast<const char*>(item->pData));
    }
}

} // namespace

void NoteTileSetInUse(const char* fileName) {
    g_TileSetInUse = fileName;
}

int TileSetRowInUse() {
    return RowOf(g_TileSetList, nullptr, g_TileSetInUse.c_str());
}

std::string InUseText() {
    const int technique = RowOf(g_TechniqueList, g_CurrentTechnique, nullptr);
    const int tileSet = TileSetRowInUse();
    if (technique < 0 || tileSet < 0)
        return {};
    return RowText(g_TechniqueList, technique) + kInUseSeparator + RowText(g_TileSetList, tileSet);
}

void FitTechniqueList() {
    const int rows = g_TechniqueList->GetSize();
    const int room = g_TileSetList->GetY() - 6 - g_TechniqueList->GetY();
    const int needed = std::max(g_TechniqueList->GetHeightForRows(rows), kTechniqueListHeight);
    g_TechniqueList->SetSize(g_TechniqueList->GetWidth(), rows <= 4 ? kTechniqueListHeight : std::min(needed, room));
}

void InitControls() {
    g_D3DSettingsDlg.Init(&g_DialogResourceManager);
    g_ControlDlg.Init(&g_DialogResourceManager, true);
    g_LowerDlg.Init(&g_DialogResourceManager, true);
    g_ControlDlg.SetCallback(OnControlEvent, nullptr);

    g_ControlDlg.AddButton(IDC_TOGGLEFULLSCREEN, L"Toggle full screen", 35, 10, 125, 22, 0, false);
    g_ControlDlg.AddButton(IDC_TOGGLEREF, L"Toggle REF (F3)", 35, 34, 125, 22, VK_F3, false);
    g_ControlDlg.AddButton(IDC_RELOAD_SHADER, L"Reload shader (F5)", 35, 58, 125, 22, VK_F5, false);
    g_ControlDlg.AddListBox(IDC_TECHNIQUE_LIST, 35, 148, 125, 70, 0, &g_TechniqueList);
    g_ControlDlg.AddListBox(IDC_TILESET_LIST, 35, 298, 125, 120, 0, &g_TileSetList);

    g_LowerDlg.SetCallback(OnControlEvent, nullptr);
    g_Trackball.reset(g_BackBufferWidth, g_BackBufferHeight);
    InitMakePanel();
    InitCompareView();
}

void CALLBACK OnControlEvent(UINT nEvent, int nControlID, CDXUTControl*, void*) {
    switch (nControlID) {
    case IDC_TOGGLEFULLSCREEN:
        DXUTToggleFullScreen();
        break;
    case IDC_TOGGLEREF:
        // As full screen: a set being made goes on, and waits for the next device.
        DXUTToggleREF();
        break;
    case IDC_RELOAD_SHADER:
        LoadEffect(DXUTGetD3D10Device());
        BindEffectVariables(DXUTGetD3D10Device());
        break;
    case IDC_TECHNIQUE_LIST: {
        // A list with the focus but no row picked yet has nothing to offer: ignore the event.
        CDXUTListBoxItem* item = g_TechniqueList->GetSelectedItem();
        if (item)
            g_CurrentTechnique = static_cast<ID3D10EffectTechnique*>(item->pData);
        break;
    }
    case IDC_TILESET_LIST:
        OnTileSetEvent(nEvent);
        break;
    default:
        OnCompareControlEvent(nControlID);
        break;
    }
}

LRESULT CALLBACK OnMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing,
                           void*) {
    *pbNoFurtherProcessing = g_DialogResourceManager.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing)
        return 0;
    *pbNoFurtherProcessing = g_ControlDlg.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing)
        return 0;
    *pbNoFurtherProcessing = g_LowerDlg.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing)
        return 0;
    *pbNoFurtherProcessing = MakePanelMsgProc(hWnd, uMsg, wParam, lParam);
    if (!*pbNoFurtherProcessing)
        *pbNoFurtherProcessing = CompareViewMsgProc(hWnd, uMsg, wParam, lParam);
    return 0;
}

void RenderStatsText() {
    g_pTextHelper->Begin();
    g_pTextHelper->SetInsertionPos(2, 0);
    g_pTextHelper->SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f));
    const std::string stats = WideToUtf8(DXUTGetFrameStats(true));
    for (const std::string& line : StatsTextLines(stats))
        g_pTextHelper->DrawTextLine(line.c_str());
    g_pTextHelper->End();
}

std::vector<std::string> StatsTextLines(const std::string& stats) {
    // Left of the buttons, a little apart from them.
    const int room = g_BackBufferWidth - 170 + 35 - 2 - 6;
    auto width = [](const std::string& text) {
        RECT rect{0, 0, 0, 0};
        g_pFont10->DrawTextA(nullptr, text.c_str(), -1, &rect, DT_LEFT | DT_CALCRECT, D3DXCOLOR(1, 1, 1, 1));
        return int(rect.right - rect.left);
    };
    if (!g_pFont10 || width(stats) <= room)
        return {stats};
    // Too long (a narrow window): broken at the spaces outside parentheses, so that "(llvmpipe
    // (LLVM 15.0.6, 256 bits))" and "(640x400)," stay whole.
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (char c : stats) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ' ' && depth == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back(c);
    }
    std::vector<std::string> lines;
    for (const std::string& piece : pieces) {
        if (!lines.empty() && width(lines.back() + " " + piece) <= room)
            lines.back() += " " + piece;
        else
            lines.push_back(piece);
    }
    return lines;
}

int StatsTextBottom() {
    if (!g_pTextHelper)
        return 15;
    return int(StatsTextLines(WideToUtf8(DXUTGetFrameStats(true))).size()) * g_pTextHelper->GetLineHeight();
}
