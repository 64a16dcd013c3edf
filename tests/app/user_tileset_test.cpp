// The user's own tile sets in the running demo: rows from -tileset: and from 4x4.NAME.png files
// beside the fixed ones, pictures dropped onto the window (an SDL_DROPFILE event, as the window
// system delivers it) made into tile sets on a worker thread, and what cancelling, a new device,
// closing the window and damaged files leave behind.
#include "app_state.h"
#include "compare_render.h"
#include "compare_view.h"
#include "control_panel.h"
#include "d3d10_debug.h"
#include "effect_interface.h"
#include "image_picture.h"
#include "jpeg_fixtures.h"
#include "format_registry.h"
#include "image.h"
#include "make_panel.h"
#include "png_writer.h"
#include "scripted_demo.h"
#include "tile_resources.h"
#include "tile_set.h"
#include "tileset_maker.h"
#include "tileset_worker.h"
#include "user_tilesets.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "Made NAME", with or without the words on where the set's grid or seams may show.
bool SaysMade(const std::string& message, const std::string& name) {
    const std::string made = "Made " + name;
    return message == made || message.rfind(made + "; ", 0) == 0;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The threads of the process that make tile sets: the worker names itself, and the maker's own
// threads inherit its name.
int MakerThreadCount() {
    int count = 0;
    for (const std::string& task : FilesIn("/proc/self/task")) {
        std::ifstream comm("/proc/self/task/" + task + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "tileset-maker";
    }
    return count;
}

std::string RowText(int row) {
    const std::wstring text(g_TileSetList->GetItem(row)->strText);
    return std::string(text.begin(), text.end());
}

std::vector<std::string> RowTexts() {
    std::vector<std::string> texts;
    for (int row = 0; row < g_TileSetList->GetSize(); ++row)
        texts.push_back(RowText(row));
    return texts;
}

std::vector<uint8_t> PackedLevel0() {
    D3D10TextureReadback readback;
    EXPECT_EQ(D3D10ReadTexture2D(g_Tex2D, 0, 0, &readback), S_OK);
    return readback.texels;
}

// A tile-set file's texels as the builder keeps them: RGBA with alpha 0.
std::vector<uint8_t> TileSetTexels(const std::string& path) {
    std::string message;
    std::unique_ptr<ImageRGBA> image = TryLoadTileSetRGBA(path.c_str(), &message);
    EXPECT_TRUE(image) << message;
    if (!image)
        return {};
    return std::vector<uint8_t>(image->getData(), image->getData() + size_t(image->getWidth()) * image->getHeight() * 4);
}

// The back buffer as an RGB PNG in the build's screenshots folder, to look at.
void SaveFrame(const std::string& name) {
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    ASSERT_EQ(D3D10ReadBackBuffer(DXUTGetD3D10Device(), &rgba, &w, &h), S_OK);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = rgba[i * 4 + c];
    ::mkdir(TESSARINE_SHOT_DIR, 0755);
    std::string error;
    EXPECT_TRUE(writePng8(std::string(TESSARINE_SHOT_DIR) + "/" + name + ".png", w, h, 3, rgb.data(), &error))
        << error;
}

// The mean colour of the back buffer over [x0, x1) x [y0, y1).
std::vector<double> MeanColour(int x0, int y0, int x1, int y1) {
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    EXPECT_EQ(D3D10ReadBackBuffer(DXUTGetD3D10Device(), &rgba, &w, &h), S_OK);
    std::vector<double> mean(3, 0.0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (size_t c = 0; c < 3; ++c)
                mean[c] += rgba[(size_t(y) * w + size_t(x)) * 4 + c];
    for (double& m : mean)
        m /= double((x1 - x0) * (y1 - y0));
    return mean;
}

// A drop of one file, pushed as the window system's drop arrives: SDL owns the copied path.
void DropFile(const std::string& path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    event.drop.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PressKey(SDL_Keycode key) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
}

// As the window manager's close button does.
void CloseTheWindow() {
    SDL_Event close{};
    close.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
}

CDXUTControl* PanelControl(int id) {
    return g_MakeDlg.GetControl(id);
}

// A step that waits, frame after frame, until done() holds, and fails after two minutes. What it
// waits for happens on other threads (a make, a read, a thread's end): a make under the
// sanitizers on a loaded machine takes tens of seconds, and a small window draws thousands of
// frames meanwhile, so a count of frames is no measure of that wait.
DemoStep WaitUntil(std::function<bool()> done, const char* what) {
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>();
    return [=] {
        if (done())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (*deadline == std::chrono::steady_clock::time_point{})
            *deadline = now + std::chrono::minutes(2);
        if (now < *deadline)
            RepeatThisStep();
        else
            ADD_FAILURE() << "gave up waiting: " << what;
    };
}

// The demo in a folder of its own: the effect file and the eight fixed sets (links to media/),
// two extra sets beside them, and pictures to drop.
class UserTileSets : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        char pattern[] = "/tmp/tessarine-user-tilesets-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        for (const std::string& name : FilesIn(TESSARINE_MEDIA_DIR))
            ASSERT_EQ(::symlink((std::string(TESSARINE_MEDIA_DIR) + "/" + name).c_str(), (folder + "/" + name).c_str()), 0);
        Shell("cp " + Quoted(media("4x4.candies.png")) + " " + Quoted(folder + "/4x4.zeta.png"));
        Shell("convert " + Quoted(media("4x4.leopard.png")) + " -rotate 90 " + Quoted(folder + "/4x4.alpha.png"));
        ::mkdir((folder + "/elsewhere").c_str(), 0755);
        Shell("convert " + Quoted(media("4x4.towel.png")) + " -modulate 100,100,40 " + Quoted(folder + "/elsewhere/4x4.mine.png"));
        Shell("convert " + Quoted(media("4x4.peppers.png")) + " -negate " + Quoted(folder + "/elsewhere/turned.png"));
        // A stand-in for a photograph of rock: fine grain over large patches of light and colour.
        // TESSARINE_TEST_PHOTO names a real one (a JPEG) to use instead.
        if (const char* photo = std::getenv("TESSARINE_TEST_PHOTO"))
            Shell("mkdir -p " + Quoted(folder + "/pictures") + " && cp " + Quoted(photo) + " " +
                  Quoted(folder + "/pictures/rock.jpg"));
        else
            Shell("convert -size 512x512 -seed 11 xc:gray +noise Random -blur 0x2.5 -normalize \\( -size 512x512 "
              "-seed 5 plasma:fractal -blur 0x8 \\) -compose overlay -composite -quality 90 " +
              Quoted(folder + "/pictures/rock.jpg"));
        ASSERT_EQ(::chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        EXPECT_EQ(D3D10DebugLiveTotal(), 0);
        EXPECT_FALSE(IsMakingTileSet());
        if (::chdir("/") == 0 && !folder.empty())
            Shell("rm -rf " + Quoted(folder));
    }
    void Shell(const std::string& command) {
        if (command.find("pictures/") != std::string::npos)
            ::mkdir((folder + "/pictures").c_str(), 0755);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static std::string media(const std::string& name) { return std::string(TESSARINE_MEDIA_DIR) + "/" + name; }
    // With `quitsAfter`, the run must end by itself after that many steps.
    int Run(std::vector<DemoStep> steps, const std::wstring& options = L"", size_t quitsAfter = 0) {
        const size_t count = quitsAfter ? quitsAfter : steps.size();
        // So that LeakSanitizer (the soak build) can tell the driver's blocks from ours.
        DemoStep first = std::move(steps.front());
        steps.front() = [first] {
            KeepSharedLibrariesLoaded();
            first();
        };
        const std::wstring line = L"-noerrormsgboxes " + options;
        const ScriptedRun run = RunScriptedDemo(std::move(steps), line.c_str());
        EXPECT_EQ(run.stepsRun, count) << "the run stopped before its steps ended";
        return run.exitCode;
    }
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    std::string folder;
};

const std::vector<std::string> kFixedRows = {"Pebbles", "Leopard", "Candies", "Peppers",
                                             "Pipes",   "Towel",   "Borders", "Flat"};

std::vector<std::string> WithUserRows(std::vector<std::string> user) {
    std::vector<std::string> rows = kFixedRows;
    rows.insert(rows.end(), user.begin(), user.end());
    return rows;
}

TEST(TileSetRowName, NameBetweenThePrefixAndTheExtensionElseTheFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"4x4.rock.png", "rock"},       {"/some/where/4x4.Old Wall.png", "Old Wall"},
        {"turned.png", "turned"},       {"dir.with.dots/photo.final.jpg", "photo.final"},
        {"4x4.png", "4x4"},             {"4x4.a.b.PNG", "a.b"},
        {"noextension", "noextension"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileSetRowName(c.first), c.second) << c.first;
}

TEST_F(UserTileSets, RowsComeAfterTheEightAndStayThroughReloadAndNewDevices) {
    const std::string mine = folder + "/elsewhere/4x4.mine.png";
    std::vector<uint8_t> pipes;
    const auto userRows = WithUserRows({"mine", "turned", "alpha", "zeta"});
    EXPECT_EQ(Run({[&] {
                       EXPECT_EQ(RowTexts(), userRows);
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), -1);
                       pipes = PackedLevel0();
                       SelectRow(g_TileSetList, 8, IDC_TILESET_LIST);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(mine));
                       SelectRow(g_TechniqueList, 3, IDC_TECHNIQUE_LIST);
                   },
                   [&] {
                       SaveFrame("user-row-mine");
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_RELOAD_SHADER, nullptr, nullptr);
                   },
                   [&] {
                       // F5: the eight again, then the user's rows; the tile set stays.
                       EXPECT_EQ(RowTexts(), userRows);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(mine));
                       EXPECT_EQ(g_CurrentTechnique, g_RenderInterpTMTechnique);
                       SelectRow(g_TileSetList, 11, IDC_TILESET_LIST);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(folder + "/4x4.zeta.png"));
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEREF, nullptr, nullptr);
                   },
                   [&] {
                       // A new device: "Pipes" and no selection, the user's rows after the eight.
                       EXPECT_EQ(D3D10GetDriverType(DXUTGetD3D10Device()), D3D10_DRIVER_TYPE_REFERENCE);
                       EXPECT_EQ(RowTexts(), userRows);
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), -1);
                       EXPECT_EQ(PackedLevel0(), pipes);
                       EXPECT_EQ(g_CurrentTechnique, g_RenderInterpTMTechnique);
                       SelectRow(g_TileSetList, 9, IDC_TILESET_LIST);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(folder + "/elsewhere/turned.png"));
                   }},
                  L"-tileset:" + Wide(mine) + L" -tileset:elsewhere/turned.png -tileset:4x4.pipes.png"),
              0);
}

// The selected row is among those the list shows.
void ExpectSelectedRowShows() {
    const int row = g_TileSetList->GetSelectedIndex();
    const int top = g_TileSetList->GetScrollPosition();
    EXPECT_GE(row, top);
    EXPECT_LT(row, top + g_TileSetList->GetVisibleRowCount());
}

struct ShownRect {
    int id, x, y, width, height;
};

// The shown controls of a dialog, in the back buffer's pixels.
std::vector<ShownRect> ShownControls(const CDXUTDialog& dialog) {
    POINT at;
    dialog.GetLocation(at);
    std::vector<ShownRect> shown;
    for (int i = 0; i < dialog.GetControlCount(); ++i) {
        const CDXUTControl* c = dialog.GetControlAt(i);
        if (c->GetVisible() && c->GetHeight() > 0)
            shown.push_back({c->GetID(), int(at.x) + c->GetX(), int(at.y) + c->GetY(), c->GetWidth(), c->GetHeight()});
    }
    return shown;
}

bool Overlap(const ShownRect& a, const ShownRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// No two shown controls of the panel below the lists overlap, nor any of them a control of the
// control panel or of the comparison view; all are below the lists and inside the window; with
// `inColumn`, inside the panel's column too.
void ExpectPanelStacked(bool inColumn = true) {
    const std::vector<ShownRect> mine = ShownControls(g_MakeDlg);
    std::vector<ShownRect> others = ShownControls(g_ControlDlg);
    if (g_CompareDlg.GetVisible())
        for (const ShownRect& r : ShownControls(g_CompareDlg))
            others.push_back(r);
    const int column = g_BackBufferWidth - 170;
    for (size_t i = 0; i < mine.size(); ++i) {
        const ShownRect& a = mine[i];
        EXPECT_GE(a.y, g_TileSetList->GetY() + g_TileSetList->GetHeight()) << "control " << a.id;
        EXPECT_LE(a.y + a.height, g_BackBufferHeight) << "control " << a.id;
        if (inColumn) {
            EXPECT_GE(a.x, column) << "control " << a.id;
            EXPECT_LE(a.x + a.width, g_BackBufferWidth) << "control " << a.id;
        }
        for (size_t j = i + 1; j < mine.size(); ++j)
            EXPECT_FALSE(Overlap(a, mine[j])) << "controls " << a.id << " and " << mine[j].id << " overlap";
        for (const ShownRect& b : others)
            EXPECT_FALSE(Overlap(a, b)) << "control " << a.id << " covers control " << b.id;
    }
}

// A click as the list reports it: the selection, then its end when the button goes up.
void ClickRow(CDXUTListBox* list, int row, int controlId) {
    SelectRow(list, row, controlId);
    OnControlEvent(EVENT_LISTBOX_SELECTION_END, controlId, list, nullptr);
}

CDXUTStatic* MessageControl() {
    return static_cast<CDXUTStatic*>(g_MakeDlg.GetControl(IDC_MAKE_MESSAGE));
}

CDXUTStatic* SuccessesControl() {
    return static_cast<CDXUTStatic*>(g_MakeDlg.GetControl(IDC_MAKE_SUCCESSES));
}

// Every line the message draws ends where a word of its text ends (at a space, a line end or a
// path's '/'), unless the line shortens a name with "…".
void ExpectNoWordCut(const CDXUTStatic* message) {
    const std::string text = message->GetTextUtf8();
    size_t from = 0; // the lines follow one another through the text
    for (const std::string& line : message->GetDrawnLines()) {
        if (line.empty() || line.find("\xE2\x80\xA6") != std::string::npos)
            continue;
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "a line not in the text: " << line;
        const size_t end = at + line.size();
        from = end;
        EXPECT_TRUE(end == text.size() || text[end] == ' ' || text[end] == '\n' || line.back() == '/')
            << "cut inside a word: " << line;
    }
}

TEST_F(UserTileSets, UnusableFilesAreLeftOutWithTheirMessageAndAGoneFileKeepsThePreviousSet) {
    Shell("convert -size 100x60 xc:red PNG24:" + Quoted(folder + "/4x4.wide.png"));
    const std::string later = folder + "/elsewhere/4x4.later.png";
    Shell("cp " + Quoted(media("4x4.flat.png")) + " " + Quoted(later));
    std::vector<uint8_t> before;
    EXPECT_EQ(Run({[&] {
                       EXPECT_EQ(RowTexts(), WithUserRows({"later", "alpha", "zeta"}));
                       // A file by its name and the reason, then the loader's own text; of two,
                       // the count and the last (standard error has both).
                       EXPECT_EQ(PanelMessageText(),
                                 "2 files refused; the last:\n"
                                 "4x4.wide.png is not a tile set: a tile set is square, 4 \xC3\x97 4 tiles of "
                                 "2^k \xC3\x97 2^k texels; drop the picture onto the window to make one from it\n"
                                 "TileSet::load - unsupported tile set size (100 x 60 in 4x4.wide.png): a tile "
                                 "set is square, 4 x 4 tiles of 2^k x 2^k texels");
                       EXPECT_EQ(MessageControl()->GetLook(), DXUT_STATIC_LOOK::Error);
                       // Rows start at Pipes; Flat, then the gone file's row.
                       ClickRow(g_TileSetList, 7, IDC_TILESET_LIST);
                       before = PackedLevel0();
                       ASSERT_EQ(std::remove(later.c_str()), 0);
                       ::testing::internal::CaptureStderr();
                       ClickRow(g_TileSetList, 8, IDC_TILESET_LIST);
                       const std::string err = ::testing::internal::GetCapturedStderr();
                       // Once, though the click reported a selection and its end.
                       const std::string message = "4x4.later.png cannot be found: there is no such file\n"
                                                   "ImageFormat_PNG::load - cannot open " + later + "\n";
                       EXPECT_EQ(err, message);
                   },
                   [&] {
                       // The square keeps Flat, and so does the highlight: no row claims a set
                       // that is not drawn.
                       EXPECT_EQ(PackedLevel0(), before);
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 7);
                       ExpectSelectedRowShows();
                       EXPECT_EQ(InUseText(), "Interpolation \xC2\xB7 Flat");
                       EXPECT_EQ(PanelMessageText().substr(0, 14), "4x4.later.png ");
                   }},
                  L"-tileset:missing.png -tileset:" + Wide(later)),
              0);
}

TEST_F(UserTileSets, ADroppedPhotographIsMadeSavedAddedAndSelectedWhileFramesGoOn) {
    const std::string rock = folder + "/pictures/rock.jpg";
    const std::string saved = folder + "/pictures/4x4.rock.png";
    
    UINT framesAtDrop = 0, framesWhileMaking = 0;
    bool sawProgress = false;
    TrackballQuaternion atDrop{}, turned{};
    EXPECT_EQ(Run({[&] {
                       
                       SelectRow(g_TileSetList, 2, IDC_TILESET_LIST);
                       DropFile(rock);
                       framesAtDrop = DXUTGetFrameCount();
                       atDrop = g_Trackball.rotation;
                   },
                   WaitUntil([&] {
                       // The camera keeps turning while the set is made.
                       g_Trackball.buttonDown(TrackballCamera::Left, 0, 0);
                       g_Trackball.motion(2, 0);
                       g_Trackball.buttonUp(TrackballCamera::Left);
                       const auto* bar = static_cast<CDXUTProgressBar*>(PanelControl(IDC_MAKE_PROGRESS));
                       if (IsMakingTileSet() && bar->GetValue() > 0.3f && !sawProgress) {
                           sawProgress = true;
                           EXPECT_TRUE(PanelControl(IDC_MAKE_CANCEL)->GetVisible());
                           EXPECT_NE(bar->GetTextUtf8().find('%'), std::string::npos);
                           SaveFrame("drop-making");
                           // On screen: the filled part of the bar (its left quarter, below the
                           // centred text) is the bar's green, the empty end is not.
                           const int left = g_BackBufferWidth - 170 + bar->GetX() + 3;
                           const std::vector<double> filled =
                               MeanColour(left, bar->GetY() + 3, left + bar->GetWidth() / 4, bar->GetY() + 13);
                           EXPECT_NEAR(filled[0], 70, 25);
                           EXPECT_NEAR(filled[1], 150, 25);
                           EXPECT_NEAR(filled[2], 90, 25);
                           const int right = g_BackBufferWidth - 170 + bar->GetX() + bar->GetWidth() - 8;
                           const std::vector<double> empty =
                               MeanColour(right, bar->GetY() + 3, right + 5, bar->GetY() + 13);
                           EXPECT_LT(empty[1], 110);
                       }
                       if (IsMakingTileSet())
                           framesWhileMaking = DXUTGetFrameCount() - framesAtDrop;
                       turned = g_Trackball.rotation;
                       return !IsMakingTileSet() && g_TileSetList->GetSize() > 8 + 2;
                   }, "the set made from the dropped picture"),
                   [&] {
                       EXPECT_TRUE(sawProgress) << "no progress shown while making";
                       // A make that held the frame loop would leave one frame at most; how
                       // many more come depends on how fast frames are against the make (slow
                       // under the sanitizers), so only a few are asked for.
                       EXPECT_GE(framesWhileMaking, 3u);
                       EXPECT_NE(turned.y, atDrop.y) << "the camera did not turn while the set was made";
                       EXPECT_EQ(RowTexts(), WithUserRows({"alpha", "zeta", "rock"}));
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 10);
                       EXPECT_EQ(static_cast<const char*>(g_TileSetList->GetItem(10)->pData), saved);
                       EXPECT_EQ(TileSetFileFormatError(saved), "");
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(saved));
                       EXPECT_FALSE(PanelControl(IDC_MAKE_CANCEL)->GetVisible());
                       // "Made FILE", and after it the sheet's verdict where the grid may show.
                       const std::string shown = PanelMessageText();
                       EXPECT_TRUE(SaysMade(shown, "4x4.rock.png")) << shown;
                       EXPECT_EQ(SuccessesControl()->GetLook(),
                                 shown == "Made 4x4.rock.png" ? DXUT_STATIC_LOOK::Success : DXUT_STATIC_LOOK::Notice)
                           << shown;
                       EXPECT_EQ(FilesIn(folder + "/pictures"), (std::vector<std::string>{"4x4.rock.png", "rock.jpg"}));
                       EXPECT_EQ(MakerThreadCount(), 0);
                       g_Trackball.rotation = TrackballQuaternion{0, 0, 0, 1};
                       g_Trackball.translation.z = -1.5f;
                   },
                   [&] { SaveFrame("drop-made"); }}),
              0);
}

// 512 x 512 keeps the tile-set format rules, but a photograph's tiles do not meet along their
// edges: it is made into a tile set, not drawn as one.
TEST_F(UserTileSets, ASquarePngPhotographIsMadeIntoATileSet) {
    Shell("convert " + Quoted(folder + "/pictures/rock.jpg") + " " + Quoted(folder + "/pictures/rock.png"));
    EXPECT_EQ(Run({[&] { DropFile(folder + "/pictures/rock.png"); },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the dropped photograph"),
                   [&] {
                       EXPECT_EQ(FilesIn(folder + "/pictures"),
                                 (std::vector<std::string>{"4x4.rock.png", "rock.jpg", "rock.png"}));
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(folder + "/pictures/4x4.rock.png"));
                       // Dropped again, it is made again, and the message says that this is a copy.
                       DropFile(folder + "/pictures/rock.png");
                   },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the photograph dropped again"),
                   [&] {
                       EXPECT_EQ(FilesIn(folder + "/pictures"),
                                 (std::vector<std::string>{"4x4.rock-2.png", "4x4.rock.png", "rock.jpg", "rock.png"}));
                       EXPECT_NE(PanelMessageText().find("another copy, as a drop always makes the set anew"),
                                 std::string::npos)
                           << PanelMessageText();
                   }}),
              0);
}

TEST_F(UserTileSets, ADroppedTileSetBecomesARowAndIsSelected) {
    const std::string mine = folder + "/elsewhere/4x4.mine.png";
    int64_t textureReleases = 0, viewReleases = 0;
    EXPECT_EQ(Run({[&] {
                       textureReleases = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
                       viewReleases = D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView);
                       DropFile(mine);
                   },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the dropped tile set"),
                   [&] {
                       // Built as a click on its row builds: the four tile textures and the
                       // stochastic technique's two, each with its view.
                       EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D), textureReleases + 6);
                       EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView), viewReleases + 6);
                       EXPECT_EQ(RowTexts(), WithUserRows({"alpha", "zeta", "mine"}));
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 10);
                       ExpectSelectedRowShows();
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(mine));
                       // Dropped again, it is the same row.
                       DropFile(mine);
                   },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the dropped tile set"),
                   [&] { EXPECT_EQ(g_TileSetList->GetSize(), 11); }}),
              0);
}

// A tile set saved as image editors often save one (opaque RGBA, grey, palette) is used as it is,
// as make converts it, on a drop and from its row alike, and no set is made from it; one with
// transparent texels is made as a photograph is, and the message says why.
TEST_F(UserTileSets, AnOpaqueRgbaGreyOrPaletteTileSetIsUsedAsItIs) {
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"rgba", "-alpha on PNG32:"}, {"grey", "-colorspace Gray PNG8:"}, {"palette", "-colors 256 PNG8:"}};
    for (const auto& [name, conversion] : forms) {
        const std::string path = folder + "/pictures/4x4." + name + ".png";
        Shell("convert " + Quoted(media("4x4.pebbles.png")) + " " + conversion + Quoted(path));
        Shell("convert " + Quoted(path) + " PNG24:" + Quoted(folder + "/" + name + ".rgb.png"));
    }
    Shell("convert " + Quoted(media("4x4.pebbles.png")) + " -alpha on -channel A -fx 'i<8?0.5:1' PNG32:" +
          Quoted(folder + "/pictures/seethrough.png"));
    std::vector<DemoStep> steps;
    int row = 10;
    for (const auto& form : forms) {
        const std::string name = form.first;
        steps.push_back([this, name] { DropFile(folder + "/pictures/4x4." + name + ".png"); });
        steps.push_back(WaitUntil([] { return !IsMakingTileSet(); }, "the dropped tile set"));
        steps.push_back([this, name, row] {
            EXPECT_EQ(RowText(row), name);
            EXPECT_EQ(g_TileSetList->GetSelectedIndex(), row);
            EXPECT_EQ(PackedLevel0(), TileSetTexels(folder + "/" + name + ".rgb.png")) << name;
            ClickRow(g_TileSetList, 0, IDC_TILESET_LIST);
            ClickRow(g_TileSetList, row, IDC_TILESET_LIST);
            EXPECT_EQ(PackedLevel0(), TileSetTexels(folder + "/" + name + ".rgb.png")) << name << ", from its row";
        });
        ++row;
    }
    steps.push_back([this] { DropFile(folder + "/pictures/seethrough.png"); });
    steps.push_back(WaitUntil([] { return !IsMakingTileSet(); }, "the set made from a transparent picture"));
    steps.push_back([this] {
        EXPECT_EQ(FilesIn(folder + "/pictures"),
                  (std::vector<std::string>{"4x4.grey.png", "4x4.palette.png", "4x4.rgba.png", "4x4.seethrough.png",
                                            "rock.jpg", "seethrough.png"}));
        EXPECT_NE(PanelMessageText().find("; taken as a photograph as it has transparent texels"), std::string::npos)
            << PanelMessageText();
    });
    EXPECT_EQ(Run(std::move(steps)), 0);
}

// Escape cancels instead of quitting, and says so; closing the window ends the work too. Each
// leaves no thread, no file and the previous tile set.
TEST_F(UserTileSets, EscapeCancelsTheMakeAndTheDemoGoesOn) {
    std::vector<uint8_t> before;
    
    EXPECT_EQ(Run({[&] {
                       
                       SelectRow(g_TileSetList, 7, IDC_TILESET_LIST);
                       before = PackedLevel0();
                       DropFile(folder + "/pictures/rock.jpg");
                   },
                   WaitUntil([&] {
                       const auto* bar = static_cast<CDXUTProgressBar*>(PanelControl(IDC_MAKE_PROGRESS));
                       return IsMakingTileSet() && bar->GetValue() > 0.05f;
                   }, "the make to get going"),
                   [&] { PressKey(SDLK_ESCAPE); }, [] {},
                   [&] {
                       EXPECT_FALSE(IsMakingTileSet());
                       EXPECT_EQ(PanelMessageText(), "Cancelled: rock.jpg; nothing was saved.");
                   },
                   // The make's threads end on their own, soon.
                   WaitUntil([] { return MakerThreadCount() == 0; }, "the make's threads to end"),
                   [&] {
                       EXPECT_EQ(PackedLevel0(), before);
                       EXPECT_EQ(g_TileSetList->GetSize(), 10);
                       EXPECT_EQ(FilesIn(folder + "/pictures"), std::vector<std::string>{"rock.jpg"});
                       SaveFrame("drop-cancelled");
                   },
                   // Escape with nothing being made quits, as before.
                   [&] { PressKey(SDLK_ESCAPE); }, [] { ADD_FAILURE() << "Escape did not quit"; }},
                  L"", 8),
              0);
}

// Cancel stops the decode itself: a progressive file of 499 scans, each a pass over the whole
// picture, takes seconds to read; Escape while it is read ends the job's thread long before
// the decode would have ended.
TEST_F(UserTileSets, CancelStopsASlowDecode) {
    LibjpegWrite how;
    how.width = how.height = 3072;
    how.colours = LibjpegWrite::Grey;
    how.scans = 499;
    const std::string slow = WriteJpegWithLibjpeg(folder + "/pictures/slow.jpg", how);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point decodeStart = Clock::now();
    {
        RgbPicture whole;
        std::string error;
        ASSERT_EQ(ReadPicture(slow, {}, &whole, &error), ReadStatus::Read) << error;
    }
    const Clock::duration decode = Clock::now() - decodeStart;
    Clock::time_point dropped, pressed;
    EXPECT_EQ(Run({[&] {
                       dropped = Clock::now();
                       DropFile(slow);
                   },
                   WaitUntil([&] { return IsMakingTileSet() && Clock::now() - dropped > decode / 8; }, "the read"),
                   [&] {
                       const auto* status = static_cast<CDXUTStatic*>(PanelControl(IDC_MAKE_STATUS));
                       EXPECT_NE(status->GetTextUtf8().find("reading"), std::string::npos);
                       pressed = Clock::now();
                       PressKey(SDLK_ESCAPE);
                   },
                   [&] {
                       // The next frame comes long before the rest of the decode (over 7/8 of it
                       // was left when Escape was pressed): Cancel never waits for it. A bound
                       // relative to the decode holds on a loaded machine as well as on a quiet one.
                       EXPECT_LT(Clock::now() - pressed, decode / 2);
                       EXPECT_FALSE(IsMakingTileSet());
                   },
                   WaitUntil([] { return TileSetWorker::RunningJobs() == 0; }, "the read to stop"),
                   [&] {
                       const double stopped = std::chrono::duration<double>(Clock::now() - pressed).count();
                       const double whole = std::chrono::duration<double>(decode).count();
                       EXPECT_LT(stopped, whole / 3)
                           << "stopped " << stopped << " s after Escape, a decode of " << whole << " s";
                       EXPECT_EQ(PanelMessageText(), "Cancelled: slow.jpg; nothing was saved.");
                       EXPECT_EQ(FilesIn(folder + "/pictures"), (std::vector<std::string>{"rock.jpg", "slow.jpg"}));
                   }}),
              0);
}

// F3 and full screen alike: the make goes on, and its set waits for the next device.
TEST_F(UserTileSets, NewDeviceOrFullScreenWhileMakingKeepTheWork) {
    const std::string saved = folder + "/pictures/4x4.rock.png";
    EXPECT_EQ(Run({[&] { DropFile(folder + "/pictures/rock.jpg"); },
                   WaitUntil([&] { return IsMakingTileSet(); }, "the make to start"),
                   [&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEREF, nullptr, nullptr); },
                   [&] {
                       // Cancelled, the make would add no row.
                       EXPECT_EQ(D3D10GetDriverType(DXUTGetD3D10Device()), D3D10_DRIVER_TYPE_REFERENCE);
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEFULLSCREEN, nullptr, nullptr);
                   },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the set made across new devices"),
                   [&] {
                       EXPECT_EQ(RowTexts(), WithUserRows({"alpha", "zeta", "rock"}));
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 10);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(saved));
                       EXPECT_TRUE(SaysMade(PanelMessageText(), "4x4.rock.png")) << PanelMessageText();
                       EXPECT_EQ(FilesIn(folder + "/pictures"), (std::vector<std::string>{"4x4.rock.png", "rock.jpg"}));
                   }}),
              0);
}

// Only files are read: a named pipe would block the reader until another program writes to it
// (the demo froze for good at Cancel or close), a device never ends. Each is refused at once.
TEST_F(UserTileSets, NamedPipesDevicesAndSocketsAreRefusedAtOnce) {
    const std::string pipe = folder + "/pictures/pic.jpg";
    Shell("mkfifo " + Quoted(pipe));
    const std::string socket = folder + "/pictures/socket.png";
    Shell("python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' " + Quoted(socket));
    struct Case {
        std::string path, message;
    };
    const std::vector<Case> cases = {
        {pipe, "pic.jpg is a named pipe, not a picture file; only files are read"},
        {"/dev/zero", "zero is a device, not a picture file; only files are read"},
        {socket, "socket.png is a socket, not a picture file; only files are read"},
    };
    std::vector<DemoStep> steps = {[] {}};
    for (const Case& c : cases) {
        steps.push_back([&] { DropFile(c.path); });
        steps.push_back(WaitUntil([&] { return !IsMakingTileSet(); }, "the refusal"));
        steps.push_back([&] {
            EXPECT_EQ(PanelMessageText(), c.message);
            EXPECT_EQ(g_TileSetList->GetSize(), 10);
        });
    }
    EXPECT_EQ(Run(std::move(steps)), 0);
    EXPECT_EQ(TileSetWorker::RunningJobs(), 0);
}

// A read that cannot stop at once: the plug-in of this test's "stuck" files ignores every
// cancel and returns only when the test lets it (or after 60 s). Cancel and closing the window
// never wait for it; it ends on its own, and what it read is dropped.
class StuckFormat : public ImageFormat_plugin {
  public:
    void save(const char*, Image*) override {}
    Image* load(const char* fileName) override {
        std::string message;
        return tryLoad(fileName, &message);
    }
    Image* tryLoad(const char*, std::string*) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_free; });
        return new ImageRGBA(64, 64);
    }
    const char* getExtension() override { return "stuck"; }
    int entered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free = true;
        m_released.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_entered = 0;
    bool m_free = false;
};

TEST_F(UserTileSets, AReadThatCannotStopIsLeftToEndOnItsOwn) {
    static StuckFormat stuck; // the registry keeps it for the process's life
    ImageFormatManager::getInstance()->registerPlugin(&stuck);
    const std::string first = folder + "/pictures/first.stuck";
    Shell("echo stuck > " + Quoted(first));
    std::chrono::steady_clock::time_point pressed;
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = Run({[&] { DropFile(first); },
                              WaitUntil([&] { return stuck.entered() == 1; }, "the read to start"),
                              [&] {
                                  pressed = std::chrono::steady_clock::now();
                                  PressKey(SDLK_ESCAPE);
                              },
                              [&] {
                                  // The read never ends until released: any bound catches a Cancel that
                                  // waits for it; five seconds is far above a slow frame.
                                  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5))
                                      << "Cancel waited for the read";
                                  EXPECT_FALSE(IsMakingTileSet());
                                  EXPECT_EQ(PanelMessageText(), "Cancelled: first.stuck; nothing was saved.");
                                  EXPECT_EQ(TileSetWorker::RunningJobs(), 1);
                                  // The next drop is worked on while the first read still hangs.
                                  DropFile(folder + "/elsewhere/4x4.mine.png");
                              },
                              WaitUntil([&] { return !IsMakingTileSet(); }, "the next drop"),
                              [&] {
                                  EXPECT_EQ(RowTexts(), WithUserRows({"alpha", "zeta", "mine"}));
                                  EXPECT_EQ(TileSetWorker::RunningJobs(), 1);
                                  stuck.release(); // the first read ends: nothing of it is used
                              },
                              WaitUntil([&] { return TileSetWorker::RunningJobs() == 0; }, "the read to end"),
                              [&] {
                                  EXPECT_EQ(RowTexts(), WithUserRows({"alpha", "zeta", "mine"}));
                                  EXPECT_EQ(FilesIn(folder + "/pictures"),
                                            (std::vector<std::string>{"first.stuck", "rock.jpg"}));
                              }});
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
}

// A full disk beside the picture: the set goes to the data folder, and the message says why.
TEST_F(UserTileSets, ASetThatDoesNotFitBesideThePictureGoesToTheDataFolderAndSaysWhy) {
    const std::string full = folder + "/full";
    ::mkdir(full.c_str(), 0755);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string path;
        ~Unmount() {
            ::unsetenv("XDG_DATA_HOME");
            ::umount2(path.c_str(), MNT_DETACH);
        }
    } unmount{full};
    Shell("cp " + Quoted(folder + "/pictures/rock.jpg") + " " + Quoted(full + "/rock.jpg") + " && (dd if=/dev/zero of=" +
          Quoted(full + "/filler") + " bs=4k 2>/dev/null || true)");
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    const std::string saved = folder + "/data/tessarine/4x4.rock.png";
    EXPECT_EQ(Run({[&] { DropFile(full + "/rock.jpg"); },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the set made from the picture on a full disk"),
                   [&] {
                       const std::vector<std::string> lines = Lines(PanelMessageText());
                       ASSERT_EQ(lines.size(), 2u) << PanelMessageText();
                       EXPECT_TRUE(SaysMade(lines[0], saved)) << lines[0];
                       EXPECT_EQ(lines[1], "not saved beside the picture: " + full + ": the disk is full");
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(saved));
                       EXPECT_EQ(FilesIn(full), (std::vector<std::string>{"filler", "rock.jpg"}));
                   }}),
              0);
}

// Closing the window while a read hangs: the window goes at once, the program gives the read a
// moment and ends with 0 all the same.
TEST_F(UserTileSets, ClosingTheWindowWhileAReadCannotStopEnds) {
    static StuckFormat stuck;
    ImageFormatManager::getInstance()->registerPlugin(&stuck);
    const std::string picture = folder + "/pictures/pic.stuck";
    Shell("echo stuck > " + Quoted(picture));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run({[&] { DropFile(picture); },
                   WaitUntil([&] { return stuck.entered() == 1; }, "the read to start"),
                   [] { CloseTheWindow(); },
                   [] { ADD_FAILURE() << "the window did not close"; }},
                  L"", 3),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(TileSetWorker::RunningJobs(), 1);
    stuck.release();
    EXPECT_TRUE(TileSetWorker::WaitForRunningJobs(20));
}

// Drops that arrive during a make, and every file of a drop of several, wait their turn; the
// panel says how many wait, and each file's outcome is said.
TEST_F(UserTileSets, EveryDroppedFileWaitsItsTurnAndIsMade) {
    Shell("convert " + Quoted(folder + "/pictures/rock.jpg") + " -flop " + Quoted(folder + "/pictures/wall.png"));
    const std::string notes = folder + "/pictures/notes.txt";
    Shell("echo hello > " + Quoted(notes));
    const std::string mine = folder + "/elsewhere/4x4.mine.png";
    bool sawTwoWaiting = false;
    EXPECT_EQ(Run({[&] {
                       DropFile(folder + "/pictures/rock.jpg");
                       DropFile(notes);
                       DropFile(folder + "/pictures/wall.png");
                   },
                   [&] {
                       const auto* queue = PanelControl(IDC_MAKE_QUEUE);
                       EXPECT_TRUE(queue->GetVisible());
                       EXPECT_EQ(static_cast<const CDXUTStatic*>(queue)->GetTextUtf8(), "2 more pictures wait");
                       EXPECT_EQ(PanelMessageText(), "") << "a drop put a message over the work";
                       SaveFrame("drop-queue");
                   },
                   WaitUntil([&] {
                       const std::string status = static_cast<const CDXUTStatic*>(PanelControl(IDC_MAKE_STATUS))->GetTextUtf8();
                       sawTwoWaiting |= status.rfind("rock.jpg: ", 0) == 0;
                       return IsMakingTileSet() && status.rfind("wall.png: ", 0) == 0;
                   }, "the make of wall.png"),
                   [&] {
                       EXPECT_TRUE(sawTwoWaiting);
                       EXPECT_FALSE(PanelControl(IDC_MAKE_QUEUE)->GetVisible());
                       DropFile(mine); // arrives during a make: waits too
                   },
                   [&] {
                       EXPECT_EQ(static_cast<const CDXUTStatic*>(PanelControl(IDC_MAKE_QUEUE))->GetTextUtf8(),
                                 "1 more picture waits");
                   },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the queue to empty"),
                   [&] {
                       EXPECT_EQ(RowTexts(), WithUserRows({"alpha", "zeta", "rock", "wall", "mine"}));
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 12);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(mine));
                       EXPECT_EQ(FilesIn(folder + "/pictures"),
                                 (std::vector<std::string>{"4x4.rock.png", "4x4.wall.png", "notes.txt", "rock.jpg",
                                                           "wall.png"}));
                       // The refusal with the error's look; below it, the successes' count and the last.
                       EXPECT_EQ(MessageControl()->GetTextUtf8(),
                                 "notes.txt is not a picture; the demo reads PNG and JPEG files\n"
                                 "ImageFormatManager - Cannot find any plugin for 'txt' (unknown format)");
                       EXPECT_EQ(MessageControl()->GetLook(), DXUT_STATIC_LOOK::Error);
                       const std::vector<std::string> lines = Lines(SuccessesControl()->GetTextUtf8());
                       ASSERT_EQ(lines.size(), 2u) << SuccessesControl()->GetTextUtf8();
                       EXPECT_EQ(lines[0], "2 tile sets made; the last:");
                       EXPECT_TRUE(SaysMade(lines[1], "4x4.wall.png")) << lines[1];
                       EXPECT_NE(SuccessesControl()->GetLook(), DXUT_STATIC_LOOK::Error);
                       ExpectNoWordCut(MessageControl());
                       ExpectNoWordCut(SuccessesControl());
                       ExpectPanelStacked();
                       SaveFrame("drop-queue-done");
                   }}),
              0);
}

// A -tileset: file is taken as a drop is: a photograph is made into a set; a set of tiny tiles is
// a row.
TEST_F(UserTileSets, ACommandLinePhotographIsMadeIntoATileSetAsADropIs) {
    const std::string saved = "pictures/4x4.rock.png";
    Shell("convert -size 8x8 pattern:checkerboard PNG24:" + Quoted(folder + "/elsewhere/4x4.tiny.png"));
    EXPECT_EQ(Run({WaitUntil([&] { return !IsMakingTileSet(); }, "the set made from the photograph"),
                   [&] {
                       EXPECT_EQ(RowTexts(), WithUserRows({"tiny", "alpha", "zeta", "rock"}));
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(saved));
                       EXPECT_EQ(TileSetFileFormatError(saved), "");
                       EXPECT_TRUE(SaysMade(PanelMessageText(), "4x4.rock.png")) << PanelMessageText();
                   }},
                  L"-tileset:elsewhere/4x4.tiny.png -tileset:pictures/rock.jpg"),
              0);
}

TEST_F(UserTileSets, ClosingTheWindowWhileMakingEndsTheWork) {
    
    EXPECT_EQ(Run({[&] {
                       DropFile(folder + "/pictures/rock.jpg");
                   },
                   WaitUntil([&] { return IsMakingTileSet(); }, "the make to start"),
                   [] { CloseTheWindow(); },
                   [] { ADD_FAILURE() << "the window did not close"; }},
                  L"", 3),
              0);
    // Their work ended before the program did; the threads themselves go a moment later.
    EXPECT_EQ(TileSetWorker::RunningJobs(), 0);
    for (int tries = 0; MakerThreadCount() > 0 && tries < 2000; ++tries)
        ::usleep(10000);
    EXPECT_EQ(MakerThreadCount(), 0);
    EXPECT_EQ(FilesIn(folder + "/pictures"), std::vector<std::string>{"rock.jpg"});
}

TEST_F(UserTileSets, DamagedOrUnusableDropsShowTheMessageAndKeepThePreviousSet) {
    const std::string damaged = folder + "/pictures/damaged.jpg";
    Shell("head -c 3000 " + Quoted(folder + "/pictures/rock.jpg") + " > " + Quoted(damaged));
    const std::string tiny = folder + "/pictures/tiny.png";
    Shell("convert -size 6x6 xc:blue " + Quoted(tiny));
    const std::string text = folder + "/pictures/notes.txt";
    Shell("echo hello > " + Quoted(text));
    const std::string half = folder + "/pictures/half.png";
    Shell("convert " + Quoted(folder + "/pictures/rock.jpg") + " PNG24:- | head -c 20000 > " + Quoted(half));
    const std::string named = folder + "/pictures/letter.png";
    Shell("echo hello > " + Quoted(named));
    std::vector<uint8_t> before;
    // A message that ends in a line break gives its first line: the reader's own text follows.
    struct Case {
        std::string path, message;
    };
    const std::vector<Case> cases = {
        {damaged, "damaged.jpg is damaged: it ends early\n"
                  "ImageFormat_JPEG::load - corrupted JPEG file (" + damaged + "): Premature end of JPEG file"},
        {tiny, "tiny.png is too small to make a tile set from (6 x 6 texels; at least 8 x 8)"},
        {text, "notes.txt is not a picture; the demo reads PNG and JPEG files\n"
               "ImageFormatManager - Cannot find any plugin for 'txt' (unknown format)"},
        {folder + "/pictures", "pictures is a folder, not a picture"},
        {half, "half.png is damaged: it ends early\n"},
        {named, "letter.png is damaged or not what its name says: it holds no PNG picture\n"},
    };
    std::vector<DemoStep> steps = {[&] {
        SelectRow(g_TileSetList, 0, IDC_TILESET_LIST);
        before = PackedLevel0();
    }};
    for (const Case& c : cases) {
        steps.push_back([&] { DropFile(c.path); });
        steps.push_back(WaitUntil([&] { return !IsMakingTileSet(); }, "the dropped file"));
        steps.push_back([&] {
            if (c.message.back() == '\n') {
                const std::string shown = PanelMessageText();
                EXPECT_EQ(shown.substr(0, c.message.size()), c.message) << shown;
                EXPECT_GT(shown.size(), c.message.size()) << "no text of the reader's own";
            } else {
                EXPECT_EQ(PanelMessageText(), c.message);
            }
            EXPECT_EQ(MessageControl()->GetLook(), DXUT_STATIC_LOOK::Error);
            // The path in the reader's text breaks at its separators, not inside a name.
            ExpectNoWordCut(MessageControl());
            EXPECT_EQ(PackedLevel0(), before);
            EXPECT_EQ(g_TileSetList->GetSize(), 10);
            EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 0);
        });
    }
    steps.push_back([&] { SaveFrame("drop-damaged"); });
    EXPECT_EQ(Run(std::move(steps)), 0);
}

// Two files of one name, or one named like a fixed row, get rows that read differently.
TEST_F(UserTileSets, RowsOfTheSameNameAreNumbered) {
    ::mkdir((folder + "/other").c_str(), 0755);
    Shell("cp " + Quoted(media("4x4.pebbles.png")) + " " + Quoted(folder + "/other/4x4.mine.png"));
    Shell("convert " + Quoted(media("4x4.flat.png")) + " -negate PNG24:" + Quoted(folder + "/other/4x4.Flat.png"));
    const std::string mine = folder + "/elsewhere/4x4.mine.png";
    EXPECT_EQ(Run({[&] {
                       EXPECT_EQ(RowTexts(), WithUserRows({"mine", "mine (2)", "Flat (2)", "alpha", "zeta"}));
                       // The second "mine" is its own file.
                       SelectRow(g_TileSetList, 9, IDC_TILESET_LIST);
                       EXPECT_EQ(PackedLevel0(), TileSetTexels(folder + "/other/4x4.mine.png"));
                       EXPECT_EQ(InUseText(), "Interpolation \xC2\xB7 mine (2)");
                       ExpectSelectedRowShows();
                       DropFile(mine);
                   },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the dropped tile set"),
                   [&] {
                       // Dropped again, a file keeps its row and its name.
                       EXPECT_EQ(g_TileSetList->GetSize(), 13);
                       EXPECT_EQ(g_TileSetList->GetSelectedIndex(), 8);
                       EXPECT_EQ(InUseText(), "Interpolation \xC2\xB7 mine");
                   }},
                  L"-tileset:" + Wide(mine) + L" -tileset:other/4x4.mine.png -tileset:other/4x4.Flat.png"),
              0);
}

// Tiles of 1 or 2 texels keep the format rules: such a set is used as it is, and the panel says
// how small its tiles are.
TEST_F(UserTileSets, ATinyTileSetIsUsedAndTheMessageSaysHowSmallItsTilesAre) {
    struct Case {
        std::string path, message;
    };
    const std::vector<Case> cases = {
        {folder + "/pictures/speck.png",
         "speck.png is in use, but its tiles are tiny: 1 \xC3\x97 1 texel each, so the square shows only a few colours per tile"},
        {folder + "/pictures/grain.png",
         "grain.png is in use, but its tiles are tiny: 2 \xC3\x97 2 texels each, so the square shows only a few colours per tile"},
    };
    Shell("convert -size 4x4 -seed 3 plasma: PNG24:" + Quoted(cases[0].path));
    Shell("convert -size 8x8 -seed 4 plasma: PNG24:" + Quoted(cases[1].path));
    std::vector<DemoStep> steps;
    for (const Case& c : cases) {
        steps.push_back([&] { DropFile(c.path); });
        steps.push_back(WaitUntil([&] { return !IsMakingTileSet(); }, "the dropped tiny set"));
        steps.push_back([&] {
            ASSERT_GE(g_TileSetList->GetSelectedIndex(), 10);
            EXPECT_EQ(static_cast<const char*>(g_TileSetList->GetSelectedItem()->pData), c.path);
            EXPECT_EQ(PackedLevel0(), TileSetTexels(c.path));
            EXPECT_EQ(PanelMessageText(), c.message);
            EXPECT_EQ(MessageControl()->GetLook(), DXUT_STATIC_LOOK::Notice);
        });
    }
    steps.push_back([&] { SaveFrame("tiny-tiles"); });
    EXPECT_EQ(Run(std::move(steps)), 0);
}

// A drop while a set is being made: its message stands below the step, the bar and "Cancel".
TEST_F(UserTileSets, AMessageDuringAMakeStandsClearOfTheProgress) {
    const std::string notes = folder + "/pictures/notes.txt";
    Shell("echo hello > " + Quoted(notes));
    EXPECT_EQ(Run({[&] {
                       // The first is refused at once, with its message, while the second is made.
                       DropFile(notes);
                       DropFile(folder + "/pictures/rock.jpg");
                   },
                   WaitUntil([&] { return !PanelMessageText().empty() || !IsMakingTileSet(); }, "the message"),
                   [&] {
                       ASSERT_TRUE(IsMakingTileSet()) << "the make ended before the message was seen";
                       const CDXUTControl* cancel = PanelControl(IDC_MAKE_CANCEL);
                       EXPECT_TRUE(cancel->GetVisible());
                       EXPECT_GE(MessageControl()->GetY(), cancel->GetY() + cancel->GetHeight());
                       ExpectPanelStacked();
                       SaveFrame("message-during-make");
                       CancelTileSetMaking();
                   }}),
              0);
}

// The comparison view's panel takes the column's lower part: what does not fit above it stands
// beside the column instead of over it.
TEST_F(UserTileSets, WithTheComparisonOnThePanelKeepsClearOfItsControls) {
    Shell("echo hello > " + Quoted(folder + "/pictures/notes.txt"));
    EXPECT_EQ(Run({[&] {
                       ExpectPanelStacked();
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                       ASSERT_TRUE(g_CompareDlg.GetVisible());
                       DropFile(folder + "/pictures/notes.txt");
                   },
                   WaitUntil([&] { return !PanelMessageText().empty(); }, "the message"),
                   [&] {
                       ExpectPanelStacked(false);
                       SaveFrame("message-beside-comparison");
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                   },
                   [&] { ExpectPanelStacked(); }}),
              0);
}

// The Parts' controls stand where they always do, and nothing of the additions covers one of them,
// another addition or the comparison's panel, nor leaves the window.
void ExpectNothingCovered() {
    const std::pair<int, RECT> parts[] = {{IDC_TOGGLEFULLSCREEN, {35, 10, 160, 32}},
                                          {IDC_TOGGLEREF, {35, 34, 160, 56}},
                                          {IDC_RELOAD_SHADER, {35, 58, 160, 80}},
                                          {IDC_TECHNIQUE_LIST, {35, 148, 160, 0}},
                                          {IDC_TILESET_LIST, {35, 298, 160, 418}}};
    for (const auto& [id, rect] : parts) {
        const CDXUTControl* c = g_ControlDlg.GetControl(id);
        EXPECT_EQ(c->GetX(), rect.left) << "control " << id;
        EXPECT_EQ(c->GetY(), rect.top) << "control " << id;
        EXPECT_EQ(c->GetWidth(), rect.right - rect.left) << "control " << id;
        // Where the window is shorter, the tile-set list ends at its bottom (it scrolls).
        if (rect.bottom) {
            EXPECT_EQ(c->GetY() + c->GetHeight(),
                      std::min<int>(rect.bottom, rect.top + g_TileSetList->GetHeightForRows(
                                                     (g_BackBufferHeight - rect.top - 4) / g_TileSetList->GetRowHeight())))
                << "control " << id;
        }
    }
    std::vector<ShownRect> shown = ShownControls(g_ControlDlg);
    for (const CDXUTDialog* dialog : {&g_MakeDlg, &g_CompareDlg})
        if (dialog->GetVisible())
            for (const ShownRect& r : ShownControls(*dialog))
                shown.push_back(r);
    for (size_t i = 0; i < shown.size(); ++i) {
        const ShownRect& a = shown[i];
        const bool part = a.id <= IDC_TILESET_LIST;
        EXPECT_GE(a.x, 0) << "control " << a.id;
        EXPECT_GE(a.y, part ? 0 : 15) << "control " << a.id << " is over the statistics text";
        EXPECT_LE(a.y + a.height, g_BackBufferHeight) << "control " << a.id << " leaves the window";
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(Overlap(a, shown[j])) << "controls " << a.id << " and " << shown[j].id << " overlap";
    }
}

// Small windows: the toggle, the line naming what is in use, the work and the messages find room
// between the Parts' controls or beside them, with the comparison on too (at 800 x 600 its
// figures stand left of the column, at 640 x 400 its whole panel).
class SmallWindow : public UserTileSets, public ::testing::WithParamInterface<const wchar_t*> {};
INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindow, ::testing::Values(L"-width:640 -height:400", L"-width:800 -height:600"));

TEST_P(SmallWindow, TheAdditionsCoverNothing) {
    Shell("echo hello > " + Quoted(folder + "/pictures/notes.txt"));
    EXPECT_EQ(Run({[&] {
                       ExpectNothingCovered();
                       EXPECT_TRUE(PanelControl(IDC_IN_USE)->GetVisible());
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                   },
                   [&] {
                       ExpectNothingCovered();
                       SaveFrame("small-compare");
                       DropFile(folder + "/pictures/notes.txt");
                       DropFile(folder + "/pictures/rock.jpg");
                   },
                   WaitUntil([&] { return IsMakingTileSet() && !PanelMessageText().empty(); }, "the make"),
                   [&] {
                       ExpectNothingCovered();
                       SaveFrame("small-compare-making");
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                   },
                   [&] { ExpectNothingCovered(); },
                   WaitUntil([&] { return !IsMakingTileSet(); }, "the set made"),
                   [&] {
                       ExpectNothingCovered();
                       SaveFrame("small-made");
                   }},
                  GetParam()),
              0);
}

// Windows of every shape, one after another in one run: at the Parts' heights the lists stand
// where they always do; in shorter ones each list lies inside the window, clear of every other
// control and of the statistics text, shows a row at least, and its wheel reaches its first and
// last rows; the selected row (a user row at the end) stays in view through each resize.
TEST_F(UserTileSets, EveryRowCanBeReachedAtAnyWindowSize) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1024, 768}, {640, 400}, {1200, 300}, {800, 344}, {640, 250},
                          {900, 180}, {420, 200}, {1280, 1024}, {1024, 418}};
    auto wheel = [](CDXUTListBox* list, int notches) {
        POINT at;
        g_ControlDlg.GetLocation(at);
        const int x = int(at.x) + list->GetX() + list->GetWidth() / 2, y = int(at.y) + list->GetY() + 6;
        for (int i = 0; i < std::abs(notches); ++i) {
            bool done = false;
            OnMsgProc(DXUTGetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA),
                      MAKELPARAM(x, y), &done, nullptr);
        }
    };
    auto expectReachable = [&](CDXUTListBox* list, const char* name) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(g_BackBufferWidth) + " x " +
                     std::to_string(g_BackBufferHeight));
        POINT at;
        g_ControlDlg.GetLocation(at);
        const int x = int(at.x) + list->GetX(), y = list->GetY();
        EXPECT_GE(x, 0);
        EXPECT_LE(x + list->GetWidth(), g_BackBufferWidth);
        EXPECT_LE(y + list->GetHeight(), g_BackBufferHeight);
        if (list->GetX() != 35) {
            EXPECT_GE(y, StatsTextBottom()) << "a list moved beside the panel is over the statistics text";
        }
        ASSERT_GE(list->GetHeight(), list->GetHeightForRows(1));
        wheel(list, 40);
        EXPECT_EQ(list->RowAt(POINT{list->GetX() + 4, list->GetY() + 4}), 0);
        wheel(list, -40);
        const int lastShown = list->GetHeightForRows(list->GetVisibleRowCount()) - 4;
        EXPECT_EQ(list->RowAt(POINT{list->GetX() + 4, list->GetY() + lastShown}), list->GetSize() - 1);
    };
    std::vector<DemoStep> steps = {[&] {
        ASSERT_EQ(g_TileSetList->GetSize(), 10);
        SelectRow(g_TileSetList, 9, IDC_TILESET_LIST);
    }};
    for (const Size& size : sizes) {
        steps.push_back([size] { SDL_SetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), size.width, size.height); });
        steps.push_back(WaitUntil([size] { return g_BackBufferWidth == size.width && g_BackBufferHeight == size.height; },
                                  "the new size"));
        steps.push_back([&, size] {
            if (size.height >= 418) {
                EXPECT_EQ(g_TechniqueList->GetY(), 148);
                EXPECT_EQ(g_TechniqueList->GetHeight(), g_TechniqueList->GetHeightForRows(5));
                EXPECT_EQ(g_TileSetList->GetY(), 298);
                EXPECT_EQ(g_TileSetList->GetHeight(), 120);
                EXPECT_EQ(g_TileSetList->GetX(), 35);
                EXPECT_EQ(g_TechniqueList->GetX(), 35);
            }
            const int scroll = g_TileSetList->GetScrollPosition();
            EXPECT_LE(scroll, 9) << "the selected row is out of view";
            EXPECT_GT(scroll + g_TileSetList->GetVisibleRowCount(), 9) << "the selected row is out of view";
            std::vector<ShownRect> shown = ShownControls(g_ControlDlg);
            for (const ShownRect& r : ShownControls(g_MakeDlg))
                shown.push_back(r);
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(Overlap(shown[i], shown[j]))
                        << "controls " << shown[i].id << " and " << shown[j].id << " overlap at " << size.width << " x "
                        << size.height;
            expectReachable(g_TechniqueList, "technique list");
            expectReachable(g_TileSetList, "tile-set list");
            SaveFrame("reach-" + std::to_string(size.width) + "x" + std::to_string(size.height));
        });
    }
    EXPECT_EQ(Run(std::move(steps)), 0);
}

// A file name too long for the column is shortened in its middle, never cut across two lines.
TEST_F(UserTileSets, TheProgressTextKeepsALongFileNameOnOneLine) {
    const std::string name = "a-photograph-of-the-north-face-of-the-old-quarry.jpg";
    Shell("cp " + Quoted(folder + "/pictures/rock.jpg") + " " + Quoted(folder + "/pictures/" + name));
    EXPECT_EQ(Run({[&] { DropFile(folder + "/pictures/" + name); },
                   WaitUntil([&] { return IsMakingTileSet(); }, "the make to start"),
                   [&] {
                       const auto* status = static_cast<CDXUTStatic*>(PanelControl(IDC_MAKE_STATUS));
                       const std::vector<std::string> lines = status->GetDrawnLines();
                       ASSERT_GE(lines.size(), 2u);
                       const std::string& first = lines[0];
                       EXPECT_EQ(first.substr(0, 6), "a-phot");
                       EXPECT_NE(first.find("\xE2\x80\xA6"), std::string::npos) << first;
                       EXPECT_EQ(first.substr(first.size() - 5), ".jpg:");
                       for (size_t i = 1; i < lines.size(); ++i)
                           EXPECT_EQ(lines[i].find("quarry"), std::string::npos) << lines[i];
                       SaveFrame("long-name-making");
                       CancelTileSetMaking();
                   }}),
              0);
}

} // namespace

namespace {

// The comparison's list exists once the demo has built its controls.
CDXUTListBox* CompareRows() {
    return g_CompareDlg.GetListBox(IDC_COMPARE_LIST);
}

std::wstring LastRowText() {
    return CompareRows()->GetItem(CompareRows()->GetSize() - 1)->strText;
}

} // namespace

// The comparison's ground truth: built on the worker when its row is picked, let go when no
// longer shown or when the tile set changes, and refused, with the row saying so, for a set whose
// whole texture would be larger than the device's largest (128-texel tiles: 16384 texels a side).
TEST_F(UserTileSets, TheGroundTruthIsBuiltWhenPickedLetGoWhenNotShownAndRefusedWhenTooLarge) {
    Shell("convert " + Quoted(media("4x4.pipes.png")) + " -sample 200% " + Quoted(folder + "/4x4.twice.png"));
    const int twice = int(WithUserRows({"alpha", "twice", "zeta"}).size()) - 2;
    // 8192 x 8192 with every level down to one texel.
    size_t expected = 0;
    for (size_t side = 8192; side >= 1; side /= 2)
        expected += side * side * 4;
    EXPECT_EQ(Run({[&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); },
                   WaitUntil([&] { return HasGroundTruthTexture(); }, "the ground truth"),
                   [&] {
                       EXPECT_EQ(GroundTruthTextureBytes(), expected);
                       EXPECT_EQ(LastRowText(), L"Ground truth");
                       EXPECT_EQ(CompareRows()->GetSelectedIndex(), CompareRows()->GetSize() - 1);
                       SelectRow(g_TileSetList, twice, IDC_TILESET_LIST);
                   },
                   [&] {
                       EXPECT_FALSE(HasGroundTruthTexture()) << "the old map's ground truth is still shown";
                       EXPECT_EQ(LastRowText(), L"Ground truth (too large)");
                       // Nothing is drawn to time now: the plot does not go on showing Pipes' draws.
                       const auto* plot = static_cast<CDXUTPlot*>(g_CompareDlg.GetControl(IDC_COMPARE_PLOT));
                       EXPECT_TRUE(plot->GetSeries(0).empty() && plot->GetSeries(1).empty())
                           << plot->GetSeries(0).size() << " and " << plot->GetSeries(1).size() << " draws plotted";
                       SelectRow(CompareRows(), 0, IDC_COMPARE_LIST);
                       SelectRow(CompareRows(), CompareRows()->GetSize() - 1, IDC_COMPARE_LIST);
                       EXPECT_EQ(CompareRows()->GetSelectedIndex(), 0) << "the row that cannot be had was taken";
                   },
                   [&] {
                       const auto* figures = static_cast<CDXUTStatic*>(g_CompareDlg.GetControl(IDC_COMPARE_FIGURES));
                       EXPECT_EQ(figures->GetTextUtf8(), "The ground truth of this tile set needs a texture of 16384 "
                                                         "texels a side; this device makes 8192 at most.");
                       SelectRow(g_TileSetList, 4, IDC_TILESET_LIST); // Pipes
                   },
                   [&] {
                       EXPECT_EQ(LastRowText(), L"Ground truth");
                       SelectRow(CompareRows(), CompareRows()->GetSize() - 1, IDC_COMPARE_LIST);
                   },
                   WaitUntil([&] { return HasGroundTruthTexture(); }, "the ground truth again"),
                   [&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); },
                   [&] {
                       EXPECT_FALSE(HasGroundTruthTexture()) << "kept after the comparison went off";
                       // On again, with the ground truth still picked: its build starts ...
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                   },
                   // ... and is abandoned at once; its thread ends on its own and nothing arrives.
                   [&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); },
                   [&] { std::this_thread::sleep_for(std::chrono::seconds(2)); },
                   [&] { EXPECT_FALSE(HasGroundTruthTexture()) << "an abandoned build arrived"; },
                   // Counted with the work the program's end waits for, it ends and is counted out.
                   [&] { EXPECT_TRUE(TileSetWorker::WaitForRunningJobs(20)); }}),
              0);
}

// While the ground truth is built, the technique in use goes on being drawn, timed and plotted,
// and the figures say what the second one waits for; once it is there, both are plotted.
TEST_F(UserTileSets, WhileTheGroundTruthIsBuiltThePlotGoesOnWithTheTechniqueInUse) {
    const auto plot = [] { return static_cast<CDXUTPlot*>(g_CompareDlg.GetControl(IDC_COMPARE_PLOT)); };
    const auto building = [] { return g_CompareDlg.GetControl(IDC_COMPARE_PROGRESS)->GetVisible(); };
    const auto figures = [] {
        return static_cast<CDXUTStatic*>(g_CompareDlg.GetControl(IDC_COMPARE_FIGURES))->GetTextUtf8();
    };
    size_t duringBuild = 0; // frames drawn while the bar was shown
    EXPECT_EQ(Run({[&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); },
                   WaitUntil([&] {
                       if (!building())
                           return true;
                       // Two frames after the first draw: two draws to plot.
                       if (++duringBuild >= 3) {
                           EXPECT_TRUE(plot()->GetVisible());
                           EXPECT_GE(plot()->GetSeries(0).size(), 2u) << "the technique in use is not plotted";
                           EXPECT_TRUE(plot()->GetSeries(1).empty()) << "a second technique plotted before it was drawn";
                           EXPECT_EQ(figures().rfind("Left ", 0), 0u) << figures();
                           EXPECT_NE(figures().find("Right: ground truth, "), std::string::npos) << figures();
                       }
                       return false;
                   }, "the ground truth"),
                   WaitUntil([&] { return plot()->GetSeries(1).size() >= 2; }, "the ground truth's draws"),
                   [&] {
                       EXPECT_GT(plot()->GetSeries(0).size(), plot()->GetSeries(1).size())
                           << "the first technique's draws during the build are gone from the plot";
                       EXPECT_NE(figures().find("Right / left"), std::string::npos) << figures();
                   }}),
              0);
    // A build shorter than three frames leaves nothing to check: say so rather than pass silently.
    if (duringBuild < 3)
        GTEST_SKIP() << "the ground truth was built before two frames were drawn";
}

// The panel's draw times in a frame are the line's at exit after that frame: while the 60 draws of
// the medians fill, the medians of every draw up to that frame's (the panel showed older ones);
// then what the panel shows, which changes twice a second.
TEST_F(UserTileSets, ThePanelShowsTheFiguresTheExitLineGives) {
    const auto figures = [] {
        return static_cast<CDXUTStatic*>(g_CompareDlg.GetControl(IDC_COMPARE_FIGURES))->GetTextUtf8();
    };
    const auto reportLine = [] {
        testing::internal::CaptureStdout();
        ReportCompareView();
        return testing::internal::GetCapturedStdout();
    };
    // "Left 1.23 ms\nRight 4.56 ms..." against "draws 1.23 ms | 4.56 ms".
    const auto sameFigures = [&](int frame) {
        const std::string shown = figures(), line = reportLine();
        const size_t left = shown.find("Left "), right = shown.find("\nRight ");
        ASSERT_TRUE(left != std::string::npos && right != std::string::npos) << shown;
        const std::string leftMs = shown.substr(left + 5, shown.find(" ms", left) - left - 5);
        const std::string rightMs = shown.substr(right + 7, shown.find(" ms", right) - right - 7);
        EXPECT_NE(line.find("; draws " + leftMs + " ms | " + rightMs + " ms (median of " + std::to_string(std::min(frame, 60)) + ")"),
                  std::string::npos)
            << "frame " << frame << ": the panel shows\n" << shown << "\nthe line at exit reads\n" << line;
    };
    // The rows are there after the first frame with the comparison on.
    std::vector<DemoStep> steps = {[&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); },
                                   [&] { SelectRow(CompareRows(), 0, IDC_COMPARE_LIST); }}; // No interpolation
    for (int frame = 1; frame <= 70; ++frame)
        steps.push_back([&, frame] { sameFigures(frame); });
    steps.push_back([&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); });
    EXPECT_EQ(Run(std::move(steps)), 0);
}

// A comparison opens on a row it can show: where the set's ground truth is too large, on the
// first technique other than the one in use. Its line at exit claims no times for draws that never
// happened, and names the right-hand row as the row reads.
TEST_F(UserTileSets, AComparisonOpensOnARowItCanShowAndReportsOnlyDrawsItTimed) {
    Shell("convert " + Quoted(media("4x4.pipes.png")) + " -sample 200% " + Quoted(folder + "/4x4.twice.png"));
    const int twice = int(WithUserRows({"alpha", "twice", "zeta"}).size()) - 2;
    const auto reportLine = [] {
        testing::internal::CaptureStdout();
        ReportCompareView();
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(Run({[&] {
                       // On with the ground truth picked, and reported before its first draw.
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                   },
                   [&] {
                       EXPECT_EQ(CompareRows()->GetSelectedIndex(), CompareRows()->GetSize() - 1);
                       const std::string line = reportLine();
                       EXPECT_EQ(line, "comparison: \"Interpolation\" | \"Ground truth\"; nothing drawn to time\n");
                       OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr);
                       SelectRow(g_TechniqueList, 0, IDC_TECHNIQUE_LIST); // No interpolation
                       SelectRow(g_TileSetList, twice, IDC_TILESET_LIST);
                   },
                   [&] { OnControlEvent(EVENT_BUTTON_CLICKED, IDC_COMPARE_TOGGLE, nullptr, nullptr); },
                   [&] {
                       EXPECT_EQ(LastRowText(), L"Ground truth (too large)");
                       EXPECT_EQ(CompareRows()->GetSelectedIndex(), 1) << "not the first row other than the one in use";
                   },
                   [&] {
                       const std::string line = reportLine();
                       EXPECT_EQ(line.rfind("comparison: \"No interpolation\" | \"Interpolation\": PSNR ", 0), 0u)
                           << line;
                       EXPECT_NE(line.find("; draws "), std::string::npos) << line;
                       EXPECT_EQ(line.find(" 0.00 ms"), std::string::npos) << line;
                   }}),
              0);
}
