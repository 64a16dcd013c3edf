// The comparison view.
#include "compare_view.h"

#include "app_state.h"
#include "compare_render.h"
#include "control_panel.h"
#include "d3dx10_font.h"
#include "effect_interface.h"
#include "file_names.h"
#include "ground_truth_build.h"
#include "release.h"
#include "tile_map.h"
#include "tile_resources.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

CDXUTDialog g_CompareDlg;

namespace {

constexpr UINT kMagnifierKey = 'M';
constexpr int kDrawsInMedian = 60;
constexpr double kPlotSeconds = 5.0;
constexpr double kFiguresEverySeconds = 0.5;
constexpr double kMeasureEverySeconds = 0.1;
constexpr int kDividerGrip = 5; // pixels either side of the divider that pick it up
constexpr int kDividerColumns = 2;
constexpr int kDividerGap = 4; // between the divider's last column and the panels
constexpr int kPsnrGap = 8;    // between the divider and the PSNR written beside it
// The panel: controls stacked from the bottom up, 125 wide, 35 in from the dialog's left edge.
constexpr int kPanelWidth = 170;
constexpr int kPanelHeight = 232;
constexpr int kToggleFromBottom = 28; // the toggle, in the control panel, this far above the bottom
constexpr int kListTop = 116;       // the comparison's list, from the panel's top
constexpr int kPlotTop = 76;        // the plot, below the figures' top
constexpr int kProgressTop = 52;    // the build's bar, below three lines of the figures
constexpr int kFiguresHeight = 72;  // the figures' lines; above the bar, while it shows, only three
constexpr int kInUseLineHeight = 24; // the line below the tile-set list
constexpr int kToggleBelowButtons = 82; // the toggle's place in a short window, after the buttons
constexpr int kBesideColumn = 160;      // a column left of the panel's, over the square
constexpr int kBelowStatistics = 34;    // room for the statistics text in two lines

// What the user picked, where the divider and the mouse are.
struct State {
    bool on = false;
    bool difference = false;
    int rightRow = -1; // in g_CompareList; the last row is the ground truth
    double divider = 0.5; // a share of the back buffer's width
    bool dragging = false;
    bool lens = false;
    int mouseX = 0, mouseY = 0;
    std::string optionName; // -compare:NAME, matched once the rows exist
    bool groundTruthPossible = true;
    bool opening = false; // turned on, its first frame not yet prepared
    // Started from the command line: the first ground truth is waited for, so that frame N of
    // -quitafterframe shows what the command line asked for.
    bool waitForGroundTruth = false;
};
State g_State;

CDXUTButton* g_Toggle = nullptr;
CDXUTListBox* g_CompareList = nullptr;
CDXUTButton* g_DifferenceButton = nullptr;
CDXUTStatic* g_Figures = nullptr;
CDXUTPlot* g_Plot = nullptr;
CDXUTProgressBar* g_Progress = nullptr;

// The ground truth: built for the tile map it was made from, which is held so that its address
// names that map for as long as the texture lives.
GroundTruthBuild g_Build;
ID3D10Texture2D* g_GroundTruthMap = nullptr;
std::chrono::steady_clock::time_point g_BuildStart;
std::string g_GroundTruthNote; // its memory and build time, once made
std::string g_BuildStep;       // what its build is doing

// The draw times of the last frames, and what the panel shows of them. While the ground truth is
// built, the first technique is drawn and timed alone: its right and total are NaN.
struct DrawSample {
    double time;
    float leftMs, rightMs, totalMs;
    bool both() const { return !std::isnan(rightMs); }
};
std::deque<DrawSample> g_Samples;
// What the panel shows now, which the line at exit repeats.
struct ShownFigures {
    double leftMs = 0, rightMs = 0, totalMs = 0;
    size_t draws = 0; // the draws the medians are of
};
ShownFigures g_Shown;
double g_FiguresShownAt = -1; // -1: at the next frame
FrameComparison g_Comparison;
bool g_Compared = false;
// Set when the device goes: the next device's first frame starts the figures anew, so no median
// spans two devices; the exit line still reports the last device's.
bool g_FiguresFromOldDevice = false;
// The camera, size, pair and tile map that the PSNR was taken for.
struct ViewKey {
    std::array<float, 16> view{};
    int width = 0, height = 0;
    const void* left = nullptr;
    const void* right = nullptr;
    const void* map = nullptr;
    bool operator==(const ViewKey& o) const {
        return view == o.view && width == o.width && height == o.height && left == o.left && right == o.right &&
               map == o.map;
    }
};
ViewKey g_ViewKey;
double g_MeasuredAt = -1e9;
std::string g_Message; // why the comparison cannot be shown, in place of the figures
std::string g_Notice;  // a passing remark, for a few seconds
double g_NoticeUntil = 0;

bool IsGroundTruthRow(int row) {
    return g_CompareList && row >= 0 && row == g_CompareList->GetSize() - 1;
}

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text; ++text)
        out.push_back(*text < 128 ? char(*text) : '?');
    return out;
}

std::string RowText(int row) {
    CDXUTListBoxItem* item = g_CompareList ? g_CompareList->GetItem(row) : nullptr;
    return item ? Narrow(item->strText) : std::string();
}

// The first column of the panels, the comparison's and the control column, in window pixels,
// over the rows from top to bottom: the divider stops short of it over the whole height, where it
// could be lost under a panel and not picked up again.
int PanelsLeft(int top = 0, int bottom = std::numeric_limits<int>::max()) {
    int left = g_BackBufferWidth - kPanelWidth;
    POINT at;
    g_CompareDlg.GetLocation(at);
    for (CDXUTControl* control : {static_cast<CDXUTControl*>(g_Figures), static_cast<CDXUTControl*>(g_Plot),
                                  static_cast<CDXUTControl*>(g_Progress), static_cast<CDXUTControl*>(g_CompareList),
                                  static_cast<CDXUTControl*>(g_DifferenceButton)}) {
        const int y = int(at.y) + control->GetY();
        if (control->GetVisible() && y < bottom && y + control->GetHeight() > top)
            left = std::min(left, int(at.x) + control->GetX());
    }
    return left;
}

int DividerLimit() {
    return std::max(0, PanelsLeft() - kDividerColumns - kDividerGap);
}

int DividerPixels() {
    return std::min(int(std::lround(g_State.divider * g_BackBufferWidth)), DividerLimit());
}

std::string Fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The median of the last 60 draws of each side in the same frames, and of the whole comparisons
// they were part of; while no frame had both, of the first technique's alone. The count of
// frames they are of.
size_t MedianDraws(double* left, double* right, double* total) {
    const bool both = std::any_of(g_Samples.begin(), g_Samples.end(), [](const DrawSample& s) { return s.both(); });
    std::vector<double> l, r, t;
    for (auto it = g_Samples.rbegin(); it != g_Samples.rend() && l.size() < size_t(kDrawsInMedian); ++it) {
        if (both && !it->both())
            continue;
        l.push_back(it->leftMs);
        r.push_back(it->rightMs);
        t.push_back(it->totalMs);
    }
    *left = Median(l);
    *right = both ? Median(r) : 0;
    *total = both ? Median(t) : 0;
    return both ? l.size() : 0;
}

// The plot: every frame's first technique, and the second's over the frames since it was last
// drawn with it.
void PlotSamples() {
    std::vector<float> l, r;
    for (const DrawSample& s : g_Samples)
        l.push_back(s.leftMs);
    for (auto it = g_Samples.rbegin(); it != g_Samples.rend() && it->both(); ++it)
        r.insert(r.begin(), it->rightMs);
    g_Plot->SetSeries(0, l);
    g_Plot->SetSeries(1, r);
}

// While the ground truth is built, its bar stands below the figures' first three lines, which
// are all they have then. Each frame, since a build also ends where nothing else is shown anew
// (a tile set too large for its ground truth).
void ShowBuildBar() {
    const bool busy = g_Build.busy();
    g_Progress->SetVisible(busy);
    g_Figures->SetSize(g_Figures->GetWidth(), busy ? kProgressTop - 4 : kFiguresHeight);
}

void ShowControls() {
    const bool on = g_State.on;
    g_Toggle->SetText(on ? "Compare off (C)" : "Compare (C)");
    g_CompareDlg.SetVisible(on);
    g_DifferenceButton->SetText(g_State.difference ? "Split view (D)" : "Difference (D)");
    ShowBuildBar();
}

void DropGroundTruth() {
    g_Build.abandon();
    ReleaseGroundTruthTexture();
    ReleaseAndClear(g_GroundTruthMap);
}

void ResetFigures() {
    g_Samples.clear();
    g_Shown = ShownFigures();
    g_FiguresShownAt = -1;
    g_Compared = false;
    g_ViewKey = ViewKey();
    g_MeasuredAt = -1e9;
}

void SetOn(bool on) {
    g_State.on = on;
    g_State.opening = on;
    if (!on) {
        DropGroundTruth();
        g_State.dragging = false;
    }
    ResetFigures();
    ShowControls();
}

// The technique list's rows, then the ground truth; the picked row stays by position.
void RefillRows() {
    const int rows = g_TechniqueList->GetSize();
    bool same = g_CompareList->GetSize() == rows + 1;
    for (int i = 0; same && i < rows; ++i)
        same = g_CompareList->GetItem(i)->pData == g_TechniqueList->GetItem(i)->pData;
    // The device is asked again only for another size or another device.
    static ID3D10Device* askedDevice = nullptr;
    static UINT askedSide = 0;
    static bool possible = true;
    const UINT side = UINT(g_TileWidth) * kTileMapSide;
    ID3D10Device* device = DXUTGetD3D10Device();
    if (device != askedDevice || side != askedSide) {
        askedDevice = device;
        askedSide = side;
        possible = device && g_TileWidth > 0 && CanMakeGroundTruth(device, side);
    }
    if (same && possible == g_State.groundTruthPossible)
        return;
    g_State.groundTruthPossible = possible;
    const int picked = g_CompareList->GetSelectedIndex();
    g_CompareList->RemoveAllItems();
    for (int i = 0; i < rows; ++i)
        g_CompareList->AddItem(g_TechniqueList->GetItem(i)->strText, g_TechniqueList->GetItem(i)->pData);
    g_CompareList->AddItem(possible ? kGroundTruthRow : "Ground truth (too large)", nullptr);
    if (picked >= 0)
        g_CompareList->SelectItem(std::min(picked, rows));
    g_State.rightRow = g_CompareList->GetSelectedIndex();
    if (!possible && IsGroundTruthRow(g_State.rightRow)) {
        DropGroundTruth();
        ResetFigures(); // the draws timed were against the ground truth of another tile set
    }
}

// The row a comparison opens on: the ground truth, or where it cannot be had, the first technique
// other than the one in use.
int OpeningRow() {
    const int groundTruth = g_CompareList->GetSize() - 1;
    if (g_State.groundTruthPossible)
        return groundTruth;
    for (int row = 0; row < groundTruth; ++row)
        if (g_CompareList->GetItem(row)->pData != g_CurrentTechnique)
            return row;
    return groundTruth;
}

// The -compare name against the rows, once they exist.
void MatchOptionName() {
    if (g_State.optionName.empty())
        return;
    const std::string wanted = AsciiLower(g_State.optionName);
    g_State.optionName.clear();
    for (int row = 0; row < g_CompareList->GetSize(); ++row) {
        const std::string text = IsGroundTruthRow(row) ? std::string(kGroundTruthRow) : RowText(row);
        if (AsciiLower(text) == wanted) {
            g_CompareList->SelectItem(row);
            g_State.rightRow = row;
            return;
        }
    }
    // Only a row of an effect without it: the list then has no such row.
    g_Message = "-compare: this effect has no row '" + wanted + "'.";
    std::fprintf(stderr, "%s\n", g_Message.c_str());
}

// The texels the techniques sample, read back from the device: the tile map and level 0 of the
// packed tile set (the tile-set picture as RGBA).
bool StartGroundTruth() {
    D3D10TextureReadback map, packed;
    if (FAILED(D3D10ReadTexture2D(g_TileMap, 0, 0, &map)) || map.texels.size() != kTileMapBytes ||
        FAILED(D3D10ReadTexture2D(g_Tex2D, 0, 0, &packed)))
        return false;
    auto tileSet = std::make_unique<ImageRGBA>(packed.width, packed.height);
    std::copy(packed.texels.begin(), packed.texels.end(), tileSet->getData());
    g_GroundTruthMap = g_TileMap;
    g_GroundTruthMap->AddRef();
    g_BuildStart = std::chrono::steady_clock::now();
    g_Build.start(std::move(tileSet), std::move(map.texels));
    return true;
}

// Starts, follows and finishes the ground truth's build while it is shown; lets it go when not.
void UpdateGroundTruth(ID3D10Device* device) {
    const bool wanted = g_State.on && IsGroundTruthRow(g_State.rightRow) && g_State.groundTruthPossible;
    // A new tile map (another tile set, a new device) makes the one built stale.
    const bool stale = g_GroundTruthMap && g_GroundTruthMap != g_TileMap;
    if (!wanted || stale) {
        if (g_GroundTruthMap || g_Build.busy() || HasGroundTruthTexture())
            ResetFigures();
        // The line at exit names the ground truth last built for the set in use, and no other's.
        if (stale || !g_State.groundTruthPossible)
            g_GroundTruthNote.clear();
        DropGroundTruth();
    }
    if (!wanted || HasGroundTruthTexture())
        return;
    if (!g_Build.busy()) {
        if (!StartGroundTruth())
            g_Message = "The tile textures cannot be read back for the ground truth.";
        ShowControls();
        if (!g_State.waitForGroundTruth)
            return;
    }
    LevelChain chain;
    while (g_State.waitForGroundTruth && g_Build.busy() && !g_Build.collect(&chain))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_State.waitForGroundTruth = false;
    if (chain.empty() && !g_Build.collect(&chain)) {
        double fraction = 0;
        g_Build.progress(&g_BuildStep, &fraction);
        g_Progress->SetValue(float(fraction));
        g_Progress->SetText((std::to_string(int(std::floor(fraction * 100))) + "%").c_str());
        return;
    }
    const UINT side = chain[0]->getWidth();
    if (!CreateGroundTruthTexture(device, chain)) {
        g_Message = "The device did not make the ground truth's texture.";
        DropGroundTruth();
    } else {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - g_BuildStart).count();
        g_GroundTruthNote = "ground truth " + std::to_string(side) + "x" + std::to_string(side) + ", " +
                            Fixed(double(GroundTruthTextureBytes()) / (1024.0 * 1024.0), 1) + " MiB, built in " +
                            Fixed(seconds, 2) + " s";
        std::fprintf(stderr, "comparison: %s\n", g_GroundTruthNote.c_str());
    }
    ShowControls();
}

// After the frame's draws, before the panel: the medians of the draws up to this frame's. While
// fewer than 60 draws are timed, each one moves the medians much and every frame shows them; then
// they are shown twice a second, so that they can be read. The line at exit repeats what the
// panel shows.
void UpdateFigures() {
    const double now = DXUTGetTime();
    const bool filling = g_Samples.size() <= size_t(kDrawsInMedian);
    if (!filling && g_FiguresShownAt >= 0 && now - g_FiguresShownAt < kFiguresEverySeconds)
        return;
    g_FiguresShownAt = now;
    // Also under a message: what it replaces (a ground truth too large) draws nothing to plot.
    PlotSamples();
    if (!g_Message.empty() || now < g_NoticeUntil) {
        g_Figures->SetText((g_Message.empty() ? g_Notice : g_Message).c_str());
        return;
    }
    if (IsGroundTruthRow(g_State.rightRow) && !g_State.groundTruthPossible) {
        g_Figures->SetText("This tile set's ground truth is too large for the device: pick another row.");
        return;
    }
    if (g_Build.busy()) {
        // The first technique goes on being timed and plotted; the second waits for the build,
        // whose bar stands below these lines.
        double left = 0, right = 0, total = 0;
        MedianDraws(&left, &right, &total);
        const std::string first = g_Samples.empty() ? std::string() : "Left " + Fixed(left, 2) + " ms\n";
        g_Figures->SetText((first + "Right: ground truth, " + g_BuildStep).c_str());
        return;
    }
    if (g_Samples.empty()) {
        g_Figures->SetText("No draws timed yet.");
        return;
    }
    g_Shown.draws = MedianDraws(&g_Shown.leftMs, &g_Shown.rightMs, &g_Shown.totalMs);
    if (g_Shown.draws == 0) {
        g_Figures->SetText(("Left " + Fixed(g_Shown.leftMs, 2) + " ms").c_str());
        return;
    }
    const double left = g_Shown.leftMs, right = g_Shown.rightMs;
    std::string text = "Left " + Fixed(left, 2) + " ms\nRight " + Fixed(right, 2) + " ms";
    if (left > 0)
        text += "\nRight / left " + Fixed(right / left, 2);
    if (g_Compared)
        text += "\nPSNR " + (g_Comparison.psnrDb >= kIdenticalPsnrDb ? std::string("equal")
                                                                      : Fixed(g_Comparison.psnrDb, 2) + " dB");
    g_Figures->SetText(text.c_str());
}

void CALLBACK OnCompareEvent(UINT, int nControlID, CDXUTControl*, void*) {
    OnCompareControlEvent(nControlID);
}

} // namespace

void OnCompareControlEvent(int nControlID) {
    switch (nControlID) {
    case IDC_COMPARE_TOGGLE:
        g_Message.clear();
        SetOn(!g_State.on);
        break;
    case IDC_COMPARE_DIFFERENCE:
        g_State.difference = !g_State.difference;
        ShowControls();
        break;
    case IDC_COMPARE_LIST: {
        const int row = g_CompareList->GetSelectedIndex();
        if (row < 0)
            break;
        if (IsGroundTruthRow(row) && !g_State.groundTruthPossible) {
            // The row only says why it cannot be had: the pick goes back.
            g_CompareList->SelectItem(g_State.rightRow);
            g_Notice = "The ground truth of this tile set needs a texture of " +
                       std::to_string(UINT(g_TileWidth) * kTileMapSide) + " texels a side; this device makes " +
                       std::to_string(D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) + " at most.";
            g_NoticeUntil = DXUTGetTime() + 5.0;
            g_FiguresShownAt = -1;
            break;
        }
        g_Message.clear();
        g_State.rightRow = row;
        ResetFigures();
        break;
    }
    default:
        break;
    }
}

namespace {

// Whether the PSNR must be taken again: the camera, the size, the pair or the map changed. While
// the camera moves, it is taken ten times a second, which its three read-backs allow.
bool MeasureAgain(const D3DXMATRIX& view, ID3D10EffectTechnique* left, ID3D10EffectTechnique* right) {
    ViewKey key;
    std::copy(static_cast<const float*>(view), static_cast<const float*>(view) + 16, key.view.begin());
    key.width = g_BackBufferWidth;
    key.height = g_BackBufferHeight;
    key.left = left;
    key.right = right;
    key.map = g_TileMap;
    const double now = DXUTGetTime();
    if (key == g_ViewKey || now - g_MeasuredAt < kMeasureEverySeconds)
        return false;
    g_ViewKey = key;
    g_MeasuredAt = now;
    return true;
}

// The last 60 draws, and all of the last five seconds.
void TrimSamples(double now) {
    while (g_Samples.size() > size_t(kDrawsInMedian) && now - g_Samples.front().time > kPlotSeconds)
        g_Samples.pop_front();
}

} // namespace

void InitCompareView() {
    g_CompareDlg.Init(&g_DialogResourceManager, true);
    g_CompareDlg.SetCallback(OnCompareEvent, nullptr);
    g_CompareDlg.AddStatic(IDC_COMPARE_FIGURES, "", 35, 0, 125, kFiguresHeight, &g_Figures);
    g_CompareDlg.AddPlot(IDC_COMPARE_PLOT, 35, 76, 125, 36, &g_Plot);
    g_CompareDlg.AddProgressBar(IDC_COMPARE_PROGRESS, 35, kProgressTop, 125, 16, &g_Progress);
    g_CompareDlg.AddListBox(IDC_COMPARE_LIST, 35, 116, 125, 88, 0, &g_CompareList);
    g_CompareDlg.AddButton(IDC_COMPARE_DIFFERENCE, "Difference (D)", 35, 208, 125, 22, 'D', false,
                           &g_DifferenceButton);
    // The toggle is the one control shown while the comparison is off: it stands in the control
    // panel, whose drawing it joins, at the window's bottom.
    g_ControlDlg.AddButton(IDC_COMPARE_TOGGLE, "Compare (C)", 35, g_BackBufferHeight - kToggleFromBottom, 125, 22,
                           'C', false, &g_Toggle);
    ShowControls();
}

void AddCompareOptions() {
    const auto knownRow = [](const std::string& name) {
        static const char* const kRows[] = {"No interpolation", "Interpolation", "Interpolation (cond.)", "Packing",
                                            "Stochastic (by example)", kGroundTruthRow};
        std::string rows;
        for (const char* row : kRows) {
            if (AsciiLower(row) == AsciiLower(name))
                return std::string();
            rows += std::string(rows.empty() ? "" : ", ") + "\"" + row + "\"";
        }
        return "option -compare: no row reads '" + name + "'; the rows are " + rows;
    };
    DXUTAddProgramOption("compare", "NAME",
                         "start with the split view against the technique whose row reads NAME, or \"Ground truth\"",
                         knownRow);
    DXUTAddProgramOption("difference", "", "start with the difference view (against the ground truth without -compare)");
}

void ApplyCompareOptions() {
    const std::vector<std::string> names = DXUTGetProgramOptionValues("compare");
    const bool difference = !DXUTGetProgramOptionValues("difference").empty();
    if (names.empty() && !difference)
        return;
    const std::string name = names.empty() ? std::string() : names.back();
    // -difference alone compares the technique in use with the ground truth.
    g_State.optionName = name.empty() ? std::string(kGroundTruthRow) : name;
    g_State.difference = difference;
    g_State.divider = 0.5;
    g_State.waitForGroundTruth = true;
    SetOn(true);
}

void PlaceCompareView(int backBufferWidth, int backBufferHeight) {
    // The toggle stands at the window's bottom, below the tile-set list; in a window too short for
    // that, below the three buttons, as a fourth.
    const int listsEnd = ColumnListsEnd();
    const bool toggleAtBottom = backBufferHeight - kToggleFromBottom >= listsEnd + 4;
    g_Toggle->SetLocation(35, toggleAtBottom ? backBufferHeight - kToggleFromBottom : kToggleBelowButtons);
    int top = (toggleAtBottom ? backBufferHeight - kToggleFromBottom : backBufferHeight - 4) - kPanelHeight;
    // In a short window the figures and the plot would lie over the tile-set list and the line
    // below it: they go beside the comparison's list, left of the column; in a shorter one the
    // list would too, and the whole panel stands left of the column, over the square.
    const int columnBottom = listsEnd + kInUseLineHeight;
    const bool beside = top < columnBottom;
    const bool wholeBeside = top + kListTop < columnBottom;
    if (wholeBeside)
        top = std::max(top, kBelowStatistics);
    // A tile-set list that moved left of the column in a very short window keeps that column.
    const int besideColumns = g_TileSetList->GetX() < 35 ? 1 + (35 - g_TileSetList->GetX()) / kBesideColumn : 1;
    g_CompareDlg.SetLocation(backBufferWidth - kPanelWidth - (wholeBeside ? kBesideColumn * besideColumns : 0), top);
    g_CompareDlg.SetSize(kPanelWidth, kPanelHeight);
    const int x = beside && !wholeBeside ? 35 - 130 : 35, y = beside && !wholeBeside ? kListTop : 0;
    g_Figures->SetLocation(x, y);
    g_Plot->SetLocation(x, y + kPlotTop);
    g_Progress->SetLocation(x, y + kProgressTop);
}

bool CompareViewMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if ((uMsg == WM_KEYDOWN || uMsg == WM_KEYUP) && wParam == kMagnifierKey) {
        g_State.lens = uMsg == WM_KEYDOWN;
        return true;
    }
    return g_CompareDlg.MsgProc(hWnd, uMsg, wParam, lParam);
}

bool CompareViewMouse(bool leftButtonDown, int x, int y) {
    g_State.mouseX = x;
    g_State.mouseY = y;
    if (!g_State.on) {
        g_State.dragging = false;
        return false;
    }
    if (g_State.dragging) {
        if (!leftButtonDown) {
            g_State.dragging = false;
            return true;
        }
        if (g_BackBufferWidth > 0)
            g_State.divider = double(std::clamp(x, 0, DividerLimit())) / g_BackBufferWidth;
        return true;
    }
    // A press near the divider, left of the panels, picks it up.
    if (leftButtonDown && x < PanelsLeft() && std::abs(x - DividerPixels()) <= kDividerGrip) {
        g_State.dragging = true;
        return true;
    }
    return false;
}

void UpdateCompareView() {
    ID3D10Device* device = DXUTGetD3D10Device();
    if (!device || !g_TechniqueList || g_TechniqueList->GetSize() == 0)
        return;
    if (!g_State.on)
        return;
    if (g_FiguresFromOldDevice) {
        g_FiguresFromOldDevice = false;
        ResetFigures();
    }
    RefillRows();
    MatchOptionName();
    // Against the ground truth until the user picks another row; a comparison never opens on the
    // ground truth of a set too large for it.
    if (g_State.rightRow < 0 ||
        (g_State.opening && IsGroundTruthRow(g_State.rightRow) && !g_State.groundTruthPossible)) {
        g_State.rightRow = OpeningRow();
        g_CompareList->SelectItem(g_State.rightRow);
    }
    g_State.opening = false;
    std::string message;
    if (!PrepareCompareEffect(device, &message)) {
        g_Message = message;
        std::fprintf(stderr, "%s\n", message.c_str());
        SetOn(false);
        return;
    }
    UpdateGroundTruth(device);
    // Only the first frame waits; a ground truth picked later is built while frames go on.
    g_State.waitForGroundTruth = false;
}

bool DrawCompareView(ID3D10Device* pd3dDevice, const D3DXMATRIX& proj, const D3DXMATRIX& view) {
    if (!g_State.on || g_State.rightRow < 0 || !g_Message.empty())
        return false;
    CompareDraw request;
    request.left = g_CurrentTechnique;
    if (!IsGroundTruthRow(g_State.rightRow)) {
        CDXUTListBoxItem* item = g_CompareList->GetItem(g_State.rightRow);
        request.right = item ? static_cast<ID3D10EffectTechnique*>(item->pData) : nullptr;
        if (!request.right)
            return false;
    } else if (!HasGroundTruthTexture()) {
        if (!g_Build.busy())
            return false;
        // Still being built: the frame shows the technique in use meanwhile, timed.
        const double now = DXUTGetTime();
        g_Samples.push_back({now, float(DrawTimedSquare(pd3dDevice, g_CurrentTechnique)), NAN, NAN});
        TrimSamples(now);
        return true;
    }
    request.proj = proj;
    request.view = view;
    request.divider = DividerPixels();
    request.difference = g_State.difference;
    request.measure = MeasureAgain(view, request.left, request.right);
    CompareResult result;
    if (!DrawComparedSquare(pd3dDevice, request, &result)) {
        g_Message = "The device did not make the second technique's frame: the comparison cannot be drawn.";
        std::fprintf(stderr, "%s\n", g_Message.c_str());
        return false;
    }

    const double now = DXUTGetTime();
    g_Samples.push_back({now, float(result.leftMs), float(result.rightMs), float(result.totalMs)});
    TrimSamples(now);
    if (result.measured) {
        g_Comparison = result.comparison;
        g_Compared = true;
        g_FiguresShownAt = -1;
    }
    return true;
}

void RenderCompareOverlay(ID3D10Device* pd3dDevice, float fElapsedTime) {
    if (g_State.lens) {
        std::string message;
        if (PrepareCompareEffect(pd3dDevice, &message))
            CopyMagnifierCells(pd3dDevice, g_State.mouseX, g_State.mouseY);
    }
    if (g_State.on && g_State.difference && g_Compared && g_Message.empty() && g_pTextHelper && g_pFont10) {
        const std::string psnr =
            g_Comparison.psnrDb >= kIdenticalPsnrDb ? "equal" : "PSNR " + Fixed(g_Comparison.psnrDb, 2) + " dB";
        // Right of the divider, below the statistics text; left of it where the panels would cover it.
        RECT extent{0, 0, 0, 0};
        g_pFont10->DrawTextA(nullptr, psnr.c_str(), -1, &extent, DT_LEFT | DT_CALCRECT, D3DXCOLOR(1, 1, 1, 1));
        const int textWidth = int(extent.right - extent.left), divider = DividerPixels();
        const int lineHeight = g_pTextHelper->GetLineHeight();
        const int y = int(StatsTextLines(WideToUtf8(DXUTGetFrameStats(true))).size()) * lineHeight + 4;
        int x = divider + kDividerColumns + kPsnrGap;
        if (x + textWidth > PanelsLeft(y, y + lineHeight) - kPsnrGap)
            x = std::max(0, divider - kPsnrGap - textWidth);
        g_pTextHelper->Begin();
        g_pTextHelper->SetInsertionPos(x, y);
        g_pTextHelper->SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f));
        g_pTextHelper->DrawTextLine(psnr.c_str());
        g_pTextHelper->End();
    }
    if (g_State.on) {
        UpdateFigures();
        ShowBuildBar();
        g_CompareDlg.OnRender(fElapsedTime);
    }
}

void RenderCompareLens(ID3D10Device* pd3dDevice) {
    if (g_State.lens)
        DrawMagnifierLens(pd3dDevice);
}

// The figures stay for the report at exit; the next device measures anew.
void ReleaseCompareView() {
    DropGroundTruth();
    ReleaseCompareObjects();
    g_ViewKey = ViewKey();
    g_MeasuredAt = -1e9;
    g_FiguresFromOldDevice = true;
}

void ReportCompareView() {
    if (!g_State.on || !g_CompareList)
        return;
    CDXUTListBoxItem* leftItem = nullptr;
    for (int i = 0; i < g_TechniqueList->GetSize(); ++i)
        if (g_TechniqueList->GetItem(i)->pData == g_CurrentTechnique)
            leftItem = g_TechniqueList->GetItem(i);
    std::string line = "comparison: \"" + (leftItem ? Narrow(leftItem->strText) : std::string("?")) + "\" | \"" +
                       RowText(g_State.rightRow) + "\"";
    if (g_Compared)
        // The number stays for the scripts that read it; "equal" is what the panel says then.
        line += ": PSNR " + Fixed(g_Comparison.psnrDb, 2) + " dB over " + std::to_string(g_Comparison.pixels) +
                " pixels" + (g_Comparison.psnrDb >= kIdenticalPsnrDb ? " (equal)" : "");
    if (g_Shown.draws == 0)
        line += "; nothing drawn to time";
    else
        line += "; draws " + Fixed(g_Shown.leftMs, 2) + " ms | " + Fixed(g_Shown.rightMs, 2) + " ms (median of " +
                std::to_string(g_Shown.draws) + "); whole comparison " + Fixed(g_Shown.totalMs, 2) + " ms";
    if (!g_GroundTruthNote.empty())
        line += "; " + g_GroundTruthNote;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
