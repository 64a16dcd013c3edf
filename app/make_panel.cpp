// The panel below the lists.
#include "make_panel.h"

#include "app_state.h"
#include "compare_view.h"
#include "control_panel.h"
#include "d3dx10_font.h"
#include "file_names.h"
#include "make_panel_messages.h"
#include "tileset_worker.h"
#include "user_tilesets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

CDXUTDialog g_MakeDlg;

namespace {

constexpr double kMessageSeconds = 6.0;
constexpr double kErrorSeconds = 12.0; // two lines to read, one of them the library's
// A cancelled make ends within a fraction of a second, a cancelled read or decode soon after;
// only a read that does not return (a stuck network folder) takes longer.
constexpr double kEndSeconds = 3.0;
// The column below the lists: the controls' left edge and width, the messages' wider ones.
constexpr int kColumnX = 35, kColumnWidth = 125;
constexpr int kMessageX = 10, kMessageWidth = 150;
constexpr int kGap = 4;
constexpr int kPanelColumnWidth = 160; // a second column stands this far left of the first

TileSetWorker g_Worker;

// A message control shown for a few seconds.
struct TimedMessage {
    CDXUTStatic* control = nullptr;
    double until = 0;     // framework time at which the message goes
    double seconds = 0;   // how long the message shows
    bool pending = false; // shown before the framework's clock runs: starts at the next frame

    void show(const std::string& text, PanelMessageKind kind) {
        control->SetText(text.c_str());
        control->SetLook(kind == PanelMessageKind::Error     ? DXUT_STATIC_LOOK::Error
                         : kind == PanelMessageKind::Success ? DXUT_STATIC_LOOK::Success
                                                             : DXUT_STATIC_LOOK::Notice);
        control->SetVisible(true);
        seconds = kind == PanelMessageKind::Error ? kErrorSeconds : kMessageSeconds;
        pending = true;
    }
    void hide() { control->SetVisible(false); }
    void tick(double now) {
        if (pending) {
            pending = false;
            until = now + seconds;
        }
        if (control->GetVisible() && now >= until)
            hide();
    }
};
// The refusals of a run (and every message outside one); the run's successes below them.
TimedMessage g_Message, g_Successes;

// What the queue's run has said so far, for the panel; standard error has every message whole.
struct RunMessages {
    std::vector<std::string> refused;
    std::vector<std::string> others; // tile sets made, notices
    PanelMessageKind lastOtherKind = PanelMessageKind::Success;
    size_t made = 0;
};
RunMessages g_Run;

CDXUTStatic* g_InUse = nullptr;
CDXUTStatic* g_Status = nullptr;
CDXUTProgressBar* g_Progress = nullptr;
CDXUTButton* g_Cancel = nullptr;
CDXUTStatic* g_Queue = nullptr;

// The work shows while a picture is in work: its step, its progress, Cancel, and how many
// pictures wait after it.
void ShowWork() {
    const bool working = g_Worker.busy();
    g_Status->SetVisible(working);
    g_Progress->SetVisible(working);
    g_Cancel->SetVisible(working);
    const size_t waiting = g_Worker.waiting();
    g_Queue->SetVisible(working && waiting > 0);
    if (waiting > 0)
        g_Queue->SetText((std::to_string(waiting) + (waiting == 1 ? " more picture waits" : " more pictures wait")).c_str());
}

void ShowProgress() {
    std::string step;
    double fraction = 0;
    g_Worker.progress(&step, &fraction);
    g_Status->SetText((BaseName(g_Worker.current()) + ": " + step).c_str());
    g_Progress->SetValue(float(fraction));
    g_Progress->SetText((std::to_string(int(std::floor(fraction * 100))) + "%").c_str());
}

// A stretch of free space for the panel's additions: in the panel's column (x 0) between the
// Parts' controls or below them, or in a column left of it (x < 0), over the square.
struct Room {
    int x, top, bottom;
};

// The free stretches, from `top` down, of the column `x` pixels right of the panel's (0: the
// panel's own, -kPanelColumnWidth the one left of it), kGap clear of every shown control of the
// control panel and of the comparison's panel that reaches into that column.
std::vector<Room> FreeRooms(int x, int top) {
    std::vector<std::pair<int, int>> taken;
    const int left = x + kMessageX, right = left + kMessageWidth;
    auto take = [&](const CDXUTDialog& dialog) {
        if (!dialog.GetVisible())
            return;
        POINT at;
        dialog.GetLocation(at);
        const int dx = int(at.x) - (g_BackBufferWidth - 170);
        for (int i = 0; i < dialog.GetControlCount(); ++i) {
            const CDXUTControl* c = dialog.GetControlAt(i);
            if (c->GetVisible() && dx + c->GetX() < right && dx + c->GetX() + c->GetWidth() > left)
                taken.emplace_back(int(at.y) + c->GetY(), int(at.y) + c->GetY() + c->GetHeight());
        }
    };
    take(g_ControlDlg);
    take(g_CompareDlg);
    std::sort(taken.begin(), taken.end());
    std::vector<Room> rooms;
    int free = top - kGap;
    for (const auto& [from, to] : taken) {
        if (from - kGap > free + kGap)
            rooms.push_back({x, free + kGap, from - kGap});
        free = std::max(free, to);
    }
    if (g_BackBufferHeight - kGap > free + kGap)
        rooms.push_back({x, free + kGap, g_BackBufferHeight - kGap});
    return rooms;
}

struct Placement {
    CDXUTControl* control;
    int x, width, height;
};

// The panel's additions, placed where they cover none of the Parts' controls: the line naming what
// is in use, the work while there is any, then the message, one below the other below the
// tile-set list while there is room there. In a short window the line goes between the lists (or
// below the buttons), and the work and the message to columns left of the panel, over the square,
// below the statistics text.
bool StackControls(bool besideFromTop) {
    const int listsEnd = ColumnListsEnd(); // a list may stand left of the column in a short window
    const int techniqueEnd = g_TechniqueList->GetY() + g_TechniqueList->GetHeight();
    std::vector<Room> below, between;
    for (const Room& room : FreeRooms(0, 0)) {
        if (room.top >= listsEnd)
            below.push_back(room);
        else if (room.top >= techniqueEnd)
            between.insert(between.begin(), room); // between the lists first, then below the buttons
        else if (room.top > 0)
            between.push_back(room);
    }
    // Below the tile-set list, a first line stands 6 below it, as it always has.
    if (!below.empty())
        below.front().top = std::max(below.front().top, listsEnd + 6);
    // Columns left of the panel, around the comparison's controls that stand there: beside the
    // lists' end while there is room below it, else from the statistics text down.
    const int besideTop = besideFromTop ? StatsTextBottom() + kGap + 2 : listsEnd + 6;
    std::vector<Room> beside;
    for (int column = 1; column <= 2; ++column)
        for (const Room& room : FreeRooms(-kPanelColumnWidth * column, besideTop))
            beside.push_back(room);

    auto height = [](const std::vector<Placement>& group) {
        int total = -kGap;
        for (const Placement& p : group)
            total += p.height + kGap;
        return total;
    };
    auto put = [](const std::vector<Placement>& group, Room& room) {
        for (const Placement& p : group) {
            p.control->SetLocation(p.x + room.x, room.top);
            // What reaches below the window shows its start.
            p.control->SetSize(p.width, std::max(0, std::min(p.height, g_BackBufferHeight - room.top)));
            room.top += p.height + kGap;
        }
    };
    // The first room the group fits into; where none has room, the tallest, which shows its start.
    bool fitted = true;
    auto place = [&](const std::vector<Placement>& group, std::initializer_list<std::vector<Room>*> choices) {
        Room* tallest = nullptr;
        for (std::vector<Room>* rooms : choices)
            for (Room& room : *rooms) {
                if (room.bottom - room.top >= height(group)) {
                    put(group, room);
                    return;
                }
                if (!tallest || room.bottom - room.top > tallest->bottom - tallest->top)
                    tallest = &room;
            }
        fitted = false;
        if (tallest)
            put(group, *tallest);
    };
    if (g_InUse->GetVisible())
        place({{g_InUse, kMessageX, kMessageWidth, g_InUse->GetTextHeight()}}, {&below, &between});
    if (g_Status->GetVisible()) {
        std::vector<Placement> work = {{g_Status, kColumnX, kColumnWidth, g_Status->GetTextHeight()},
                                       {g_Progress, kColumnX, kColumnWidth, 16},
                                       {g_Cancel, kColumnX, kColumnWidth, 22}};
        if (g_Queue->GetVisible())
            work.push_back({g_Queue, kColumnX, kColumnWidth, g_Queue->GetTextHeight()});
        place(work, {&below, &beside});
    }
    std::vector<Placement> messages;
    for (CDXUTStatic* message : {g_Message.control, g_Successes.control})
        if (message->GetVisible())
            messages.push_back({message, kMessageX, kMessageWidth, message->GetTextHeight()});
    if (!messages.empty())
        place(messages, {&below, &beside});
    return fitted;
}

void StackControls() {
    if (!StackControls(false))
        StackControls(true);
}

void RefreshPanel() {
    const std::string inUse = InUseText();
    g_InUse->SetText(inUse.c_str());
    // Too long for one line: the technique on the first, the tile set from the second on.
    const size_t dot = inUse.find(kInUseSeparator);
    if (g_InUse->GetDrawnLines().size() > 1 && dot != std::string::npos)
        g_InUse->SetText((inUse.substr(0, dot) + " \xC2\xB7\n" + inUse.substr(dot + std::strlen(kInUseSeparator))).c_str());
    g_InUse->SetVisible(!inUse.empty());
    StackControls();
}

void CALLBACK OnMakePanelEvent(UINT, int nControlID, CDXUTControl*, void*) {
    if (nControlID == IDC_MAKE_CANCEL)
        CancelTileSetMaking();
}

// Selects the row and builds the textures from the picture, as a click on the row does.
void UseTileSet(const std::string& path, const RgbPicture& picture) {
    const int row = AddUserTileSet(path);
    g_TileSetList->SelectItem(row);
    BuildUserTileSetTextures(static_cast<const char*>(g_TileSetList->GetItem(row)->pData),
                             TileSetImageOf(picture.width, picture.height, picture.rgb));
}

// The last of several messages of a kind, after a line that counts them: the panel stays short.
std::string LastOf(const std::vector<std::string>& texts, const std::string& count) {
    return texts.size() > 1 ? count + "; the last:\n" + texts.back() : texts.back();
}

// While the queue runs, each picture's outcome joins the messages of the run, so that none is
// lost to the next: the refusals in one box, with the error's look, the successes in another
// below it, each showing the last and how many there were.
void SayInRun(const std::string& text, PanelMessageKind kind, const std::string& panelText = {}, bool made = false) {
    std::fprintf(stderr, "%s\n", text.c_str());
    const std::string shown = panelText.empty() ? text : panelText;
    // The run's first word takes the place of what an earlier run said.
    if (g_Run.refused.empty() && g_Run.others.empty())
        (kind == PanelMessageKind::Error ? g_Successes : g_Message).hide();
    if (kind == PanelMessageKind::Error) {
        g_Run.refused.push_back(shown);
        g_Message.show(LastOf(g_Run.refused, std::to_string(g_Run.refused.size()) + " files refused"), kind);
        return;
    }
    g_Run.others.push_back(shown);
    g_Run.made += made;
    g_Run.lastOtherKind = kind;
    const size_t notes = g_Run.others.size() - g_Run.made;
    const std::string count = std::to_string(g_Run.made) + " tile sets made" +
                              (notes ? ", " + std::to_string(notes) + (notes == 1 ? " note" : " notes") : "");
    g_Successes.show(LastOf(g_Run.others, count), kind);
}
} // namespace

void QueueTileSetPicture(const std::string& path) {
    if (!g_Worker.busy()) // a new run
        g_Run = RunMessages();
    g_Worker.add(path);
    ShowProgress();
    ShowWork();
}

void InitMakePanel() {
    g_MakeDlg.Init(&g_DialogResourceManager, true);
    g_MakeDlg.SetCallback(OnMakePanelEvent, nullptr);
    // Places are set by StackControls each frame.
    g_MakeDlg.AddStatic(IDC_MAKE_STATUS, "", kColumnX, 0, kColumnWidth, 0, &g_Status);
    g_MakeDlg.AddProgressBar(IDC_MAKE_PROGRESS, kColumnX, 0, kColumnWidth, 16, &g_Progress);
    g_MakeDlg.AddButton(IDC_MAKE_CANCEL, "Cancel", kColumnX, 0, kColumnWidth, 22, VK_ESCAPE, false, &g_Cancel);
    g_MakeDlg.AddStatic(IDC_MAKE_MESSAGE, "", kMessageX, 0, kMessageWidth, 0, &g_Message.control);
    g_MakeDlg.AddStatic(IDC_MAKE_SUCCESSES, "", kMessageX, 0, kMessageWidth, 0, &g_Successes.control);
    g_MakeDlg.AddStatic(IDC_IN_USE, "", kColumnX, 0, kColumnWidth, 0, &g_InUse);
    g_MakeDlg.AddStatic(IDC_MAKE_QUEUE, "", kColumnX, 0, kColumnWidth, 0, &g_Queue);
    // A file name in the progress text shows whole or shortened, never cut across two lines.
    g_Status->SetLongWords(LongWords::Shorten);
    ShowWork();
    g_Message.hide();
    g_Successes.hide();
    g_InUse->SetVisible(false);
}

bool MakePanelMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_DROPFILES) {
        // Every file of the drop, in the order given, after those waiting already.
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        // A drop that brought no file says what it held instead.
        if (count == 0 && *DragQueryNote(drop))
            ShowPanelMessage(DragQueryNote(drop));
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFileA(drop, i, nullptr, 0);
            std::string path(length + 1, '\0');
            path.resize(DragQueryFileA(drop, i, &path[0], length + 1));
            QueueTileSetPicture(path);
        }
        DragFinish(drop);
        return true;
    }
    return g_MakeDlg.MsgProc(hWnd, uMsg, wParam, lParam);
}

void UpdateMakePanel() {
    const double now = DXUTGetTime();
    g_Message.tick(now);
    g_Successes.tick(now);
    RefreshPanel();
    // Between devices there is nothing to build on; the result waits for the next frame.
    if (!g_Worker.busy() || DXUTGetD3D10Device() == nullptr)
        return;

    TileSetJobResult result;
    if (!g_Worker.collect(&result)) {
        ShowProgress();
        return;
    }
    // The next picture of the queue, if any, is in work now.
    ShowProgress();
    ShowWork();
    switch (result.kind) {
    case TileSetJobResult::Kind::TileSet:
        UseTileSet(result.path, result.picture);
        break;
    case TileSetJobResult::Kind::Made:
        UseTileSet(result.path, result.picture);
        SayInRun("Made " + result.path + (result.message.empty() ? "" : "; " + result.message) +
                     (result.notBeside.empty() ? "" : "\nnot saved beside the picture: " + result.notBeside),
                 result.message.empty() && result.notBeside.empty() ? PanelMessageKind::Success
                                                                    : PanelMessageKind::Notice,
                 MadeForPanel(result.path, result.message, result.notBeside), true);
        break;
    case TileSetJobResult::Kind::Cancelled:
        break;
    case TileSetJobResult::Kind::Failed:
        SayInRun(MessageForPeople(result.picturePath, result.message), PanelMessageKind::Error);
        break;
    }
    // What is in use and what shows have changed: stacked anew before this frame draws them.
    RefreshPanel();
}

void CancelTileSetMaking() {
    if (!g_Worker.busy())
        return;
    const std::string current = BaseName(g_Worker.current());
    const size_t waiting = g_Worker.cancel() - 1;
    ShowWork();
    ShowPanelMessage("Cancelled: " + current +
                         (waiting == 0   ? std::string()
                          : waiting == 1 ? " and the picture waiting"
                                         : " and the " + std::to_string(waiting) + " pictures waiting") +
                         "; nothing was saved.",
                     PanelMessageKind::Notice);
}

bool EndTileSetMaking() {
    g_Worker.cancel();
    return TileSetWorker::WaitForRunningJobs(kEndSeconds);
}

bool IsMakingTileSet() {
    return g_Worker.busy();
}

void ShowPanelMessage(const std::string& text, PanelMessageKind kind) {
    if (g_Worker.busy()) {
        SayInRun(text, kind);
        return;
    }
    const bool again = g_Message.control->GetVisible() && g_Message.control->GetTextUtf8() == ValidUtf8(text.c_str());
    if (!again)
        std::fprintf(stderr, "%s\n", text.c_str());
    g_Successes.hide();
    g_Message.show(text, kind);
}

void ShowPanelRefusals(const std::vector<std::string>& texts) {
    if (texts.empty())
        return;
    if (g_Worker.busy()) {
        for (const std::string& text : texts)
            SayInRun(text, PanelMessageKind::Error);
        return;
    }
    for (const std::string& text : texts)
        std::fprintf(stderr, "%s\n", text.c_str());
    g_Successes.hide();
    g_Message.show(LastOf(texts, std::to_string(texts.size()) + " files refused"), PanelMessageKind::Error);
}

std::string PanelMessageText() {
    std::string text;
    for (const TimedMessage* message : {&g_Message, &g_Successes})
        if (message->control && message->control->GetVisible())
            text += (text.empty() ? "" : "\n") + message->control->GetTextUtf8();
    return text;
}
