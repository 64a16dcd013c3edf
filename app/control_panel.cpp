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
// The Parts' places of the lists, in the panel's column.
constexpr int kColumnX = 35, kTechniqueTop = 148, kTileSetTop = 298, kTileSetHeight = 120;
constexpr int kListGap = 6;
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

namespace {

// A column left of the panel's, over the square, for a list that has no room in the panel's own.
constexpr int kBesideColumn = 160;
// A list that runs past the window's bottom stays in its place, shortened, while it shows this
// many rows there (or all it has).
constexpr int kFewestRows = 4;

int g_TechniqueListHeight = kTechniqueListHeight; // the height it has where there is room

// A place for a list: at (x, y), `rows` of its rows shown there.
struct ListPlace {
    int x, y, rows;
};

// The place at (x, y) in the panel's dialog for a list that shows `wanted` rows where there is
// room: as many of them as fit above the window's bottom; none left of the window.
ListPlace PlaceAt(const CDXUTListBox* list, int x, int y, int wanted) {
    if (g_BackBufferWidth - 170 + x < 0)
        return {x, y, 0};
    const int fit = (g_BackBufferHeight - y - list->GetHeightForRows(0)) / list->GetRowHeight();
    return {x, y, std::max(0, std::min(wanted, fit))};
}

// The first of the places, in the order preferred, that shows enough rows (kFewestRows, or all
// `wanted` where there are fewer), else the one that shows the most (the earlier of equals).
ListPlace Choose(const std::vector<ListPlace>& places, int wanted) {
    ListPlace best = places.front();
    for (const ListPlace& place : places) {
        if (place.rows >= std::min(wanted, kFewestRows))
            return place;
        if (place.rows > best.rows)
            best = place;
    }
    return best;
}

// `height`: the list's height where it shows all `wanted` rows.
void Put(CDXUTListBox* list, const ListPlace& place, int height, int wanted) {
    list->SetLocation(place.x, place.y);
    const bool whole = place.rows >= wanted && place.y + height <= g_BackBufferHeight;
    list->SetSize(list->GetWidth(), whole ? height : list->GetHeightForRows(place.rows));
    list->KeepSelectedInView();
}

} // namespace

void FitLists() {
    const int rows = g_TechniqueList->GetSize();
    const int room = kTileSetTop - kListGap - kTechniqueTop;
    const int needed = std::max(g_TechniqueList->GetHeightForRows(rows), kTechniqueListHeight);
    g_TechniqueListHeight = rows <= 4 ? kTechniqueListHeight : std::min(needed, room);
    FitListsToWindow();
}

int ColumnListsEnd() {
    int end = 0;
    for (const CDXUTListBox* list : {g_TechniqueList, g_TileSetList})
        if (list->GetX() == kColumnX)
            end = std::max(end, list->GetY() + list->GetHeight());
    return end;
}

void FitListsToWindow() {
    // Where the window is tall enough, the lists stand where the Parts put them. In a shorter one,
    // a list that runs past the bottom is shortened to the rows that fit (it then scrolls), or,
    // with too few of them, moves where it shows more: the tile-set list up below the technique
    // list, either list to a column left of the panel, over the square below the statistics text.
    // A window too short for any row keeps the Parts' places.
    const int besideTop = StatsTextBottom() + kListGap;
    const int beside = kColumnX - kBesideColumn;
    const int techniqueRows = (g_TechniqueListHeight - g_TechniqueList->GetHeightForRows(0)) / g_TechniqueList->GetRowHeight();
    ListPlace technique = Choose({PlaceAt(g_TechniqueList, kColumnX, kTechniqueTop, techniqueRows),
                                  PlaceAt(g_TechniqueList, beside, besideTop, techniqueRows)},
                                 techniqueRows);
    if (technique.rows == 0)
        technique = {kColumnX, kTechniqueTop, techniqueRows};
    Put(g_TechniqueList, technique, g_TechniqueListHeight, techniqueRows);

    const int tileSetRows = (kTileSetHeight - g_TileSetList->GetHeightForRows(0)) / g_TileSetList->GetRowHeight();
    const int belowTechnique = g_TechniqueList->GetY() + g_TechniqueList->GetHeight() + kListGap;
    std::vector<ListPlace> places = {PlaceAt(g_TileSetList, kColumnX, kTileSetTop, tileSetRows)};
    if (technique.x == kColumnX) {
        places.push_back(PlaceAt(g_TileSetList, kColumnX, belowTechnique, tileSetRows));
        places.push_back(PlaceAt(g_TileSetList, beside, besideTop, tileSetRows));
    } else {
        places.push_back(PlaceAt(g_TileSetList, beside, belowTechnique, tileSetRows));
        places.push_back(PlaceAt(g_TileSetList, beside - kBesideColumn, besideTop, tileSetRows));
    }
    ListPlace tileSet = Choose(places, tileSetRows);
    if (tileSet.rows == 0)
        tileSet = {kColumnX, kTileSetTop, tileSetRows};
    Put(g_TileSetList, tileSet, kTileSetHeight, tileSetRows);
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
