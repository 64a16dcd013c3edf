// The demo's own state on the real framework and driver: what each device starts from, what the
// control events change, and that nothing outlives its device.
#include "app_state.h"
#include "control_panel.h"
#include "d3d10_debug.h"
#include "device_lifecycle.h"
#include "effect_interface.h"
#include "frame_render.h"
#include "make_panel.h"
#include "scripted_demo.h"
#include "tile_resources.h"
#include "win_user.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The steps run from media/ (or another folder with the effect and the tile sets), one after each
// frame.
int RunDemo(std::vector<DemoStep> steps, const char* folder = TESSARINE_MEDIA_DIR) {
    // The working directory belongs to the process and stays changed after the run, so relative
    // file names keep resolving in this folder.
    if (chdir(folder) != 0)
        ADD_FAILURE() << "no media folder at " << folder;
    // Taken before the move, which may leave the vector empty.
    const size_t count = steps.size();
    const ScriptedRun run = RunScriptedDemo(std::move(steps));
    // Catches a run that ends early with a good exit code, in which the expectations inside the
    // remaining steps would never have been tried. A second run in the same process also fails
    // here, since it reports zero steps.
    EXPECT_EQ(run.stepsRun, count) << "the run stopped before its steps ended";
    return run.exitCode;
}

std::string RowText(CDXUTListBox* list, int row) {
    // Each wide character is cut down to one byte, which is enough only for ASCII row texts.
    const std::wstring text(list->GetItem(row)->strText);
    return std::string(text.begin(), text.end());
}

// Returns the texels as plain bytes so that two textures can be compared whole. A failed read is
// reported as a test failure, but the function still returns what the readback holds.
std::vector<uint8_t> Level0(ID3D10Texture2D* texture) {
    D3D10TextureReadback readback;
    EXPECT_EQ(D3D10ReadTexture2D(texture, 0, 0, &readback), S_OK);
    return readback.texels;
}

// Shared by the first start and the change of device, which have to end in the same state. A
// failing ASSERT leaves only this function; the step that called it goes on.
void ExpectStartState() {
    EXPECT_EQ(g_CurrentTechnique, g_RenderInterpTMTechnique);
    EXPECT_TRUE(g_RenderTMTechnique->IsValid());
    EXPECT_TRUE(g_RenderInterpCondTMTechnique->IsValid());
    EXPECT_TRUE(g_RenderPackedTMTechnique->IsValid());
    EXPECT_EQ(g_TileWidth, 64.0f); // "4x4.pipes.png" is 256 x 256
    ASSERT_EQ(g_TechniqueList->GetSize(), 5);
    EXPECT_EQ(RowText(g_TechniqueList, 0), "No interpolation");
    EXPECT_EQ(RowText(g_TechniqueList, 3), "Packing");
    EXPECT_EQ(RowText(g_TechniqueList, 4), "Stochastic (by example)");
    // The row's data is the technique itself, so a row has to point into the effect that is loaded
    // now.
    EXPECT_EQ(g_TechniqueList->GetItem(2)->pData, g_RenderInterpCondTMTechnique);
    EXPECT_EQ(g_TechniqueList->GetItem(4)->pData, g_RenderStochasticTechnique);
    EXPECT_TRUE(g_RenderStochasticTechnique->IsValid());
    ASSERT_EQ(g_TileSetList->GetSize(), 8);
    EXPECT_EQ(RowText(g_TileSetList, 4), "Pipes");
    EXPECT_STREQ(static_cast<const char*>(g_TileSetList->GetItem(7)->pData), "4x4.flat.png");
}

// Skips without a display and checks after the test that the run left nothing behind.
// RunScriptedDemo allows one run per process, so each of these tests needs a process of its own.
class Demo : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
    }
    void TearDown() override {
        // GoogleTest calls TearDown for a skipped test too, and there no run has taken place that
        // could be checked.
        if (IsSkipped())
            return;
        // After the window closes, every device object and handle of the system is gone.
        EXPECT_EQ(D3D10DebugLiveTotal(), 0);
        // Checked apart from the live total, which would not show a release that reached an object
        // already gone.
        EXPECT_EQ(D3D10DebugDeadReleases(), 0);
        // The globals have to be null as well as released, or a later user would find a dangling
        // pointer. The casts give the list one element type, as the pointers have different
        // classes.
        for (void* pointer :
             {static_cast<void*>(g_pEffect10), static_cast<void*>(g_Tex2D), static_cast<void*>(g_Tex2DRV),
              static_cast<void*>(g_Array2D), static_cast<void*>(g_Array2DRV), static_cast<void*>(g_TileMap),
              static_cast<void*>(g_TileMapRV), static_cast<void*>(g_PFTileMap),
              static_cast<void*>(g_PFTileMapRV), static_cast<void*>(g_GaussTex), static_cast<void*>(g_GaussTexRV),
              static_cast<void*>(g_InvTableTex), static_cast<void*>(g_InvTableRV), static_cast<void*>(g_QuadVB),
              static_cast<void*>(g_QuadIB),
              static_cast<void*>(g_QuadVL), static_cast<void*>(g_pBlendState), static_cast<void*>(g_pFont10),
              static_cast<void*>(g_pSprite10), static_cast<void*>(g_pTextHelper)})
            EXPECT_EQ(pointer, nullptr);
    }
};

TEST_F(Demo, StartsWithTheInterpolatingTechniqueAndThePipes) {
    // Counts the calls of the step, so the test cannot pass without its expectations having run.
    int frames = 0;
    EXPECT_EQ(RunDemo({[&] {
                  ++frames;
                  ExpectStartState();
                  EXPECT_EQ(g_BackBufferWidth, 1024);
                  EXPECT_EQ(g_BackBufferHeight, 768);
                  POINT control, lower;
                  g_ControlDlg.GetLocation(control);
                  g_LowerDlg.GetLocation(lower);
                  // The panel keeps to the right edge: 1024 - 170 = 854. The lower dialog starts
                  // 300 above the bottom: 768 - 300 = 468.
                  EXPECT_EQ(control.x, 854);
                  EXPECT_EQ(control.y, 0);
                  EXPECT_EQ(lower.x, 854);
                  EXPECT_EQ(lower.y, 468);
                  // The camera's reset puts the square at -resetDistance, which is 1 by default.
                  EXPECT_FLOAT_EQ(g_Trackball.translation.z, -1.0f);
              }}),
              0);
    EXPECT_EQ(frames, 1);
}

TEST_F(Demo, TileSetChoiceRebuildsEverythingAndKeepsTheTechnique) {
    // Declared outside the steps because the first one fills these and the second one compares
    // against them a frame later.
    std::vector<uint8_t> pipes, pipesGaussian;
    int64_t textureReleases = 0, viewReleases = 0;
    ID3D10EffectTechnique* chosen = nullptr;
    EXPECT_EQ(RunDemo({[&] {
                           pipes = Level0(g_Tex2D);
                           pipesGaussian = Level0(g_GaussTex);
                           // Row 0 is not the starting technique, so keeping the choice can be
                           // told from falling back to the default.
                           SelectRow(g_TechniqueList, 0, IDC_TECHNIQUE_LIST);
                           chosen = g_CurrentTechnique;
                           // Both counts are read just before the tile set changes, so releases
                           // from the start-up stay out of the difference.
                           textureReleases = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
                           viewReleases = D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView);
                           SelectRow(g_TileSetList, 7, IDC_TILESET_LIST);
                       },
                       [&] {
                           // The four tile textures and views, then the stochastic technique's two.
                           EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D), textureReleases + 6);
                           EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView),
                                     viewReleases + 6);
                           EXPECT_NE(Level0(g_Tex2D), pipes);
                           EXPECT_NE(Level0(g_GaussTex), pipesGaussian) << "the sample follows the tile set";
                           // The same pointer as before shows that a new tile set leaves the
                           // effect and its techniques in place.
                           EXPECT_EQ(g_CurrentTechnique, chosen);
                           EXPECT_EQ(chosen, g_RenderTMTechnique);
                       }}),
              0);
}

// The line below the lists, as drawn: a line break where it wraps reads as the space it replaced.
std::string InUseLine() {
    auto* line = static_cast<CDXUTStatic*>(g_MakeDlg.GetControl(IDC_IN_USE));
    // A hidden line reads as empty, so a comparison with an expected text fails if the line is not
    // shown.
    std::string text = line->GetVisible() ? line->GetTextUtf8() : std::string();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Whatever changes the technique or the tile set, the line names both, in the rows' full texts,
// while the lists select nothing by themselves.
TEST_F(Demo, TheLineBelowTheListsNamesTheTechniqueAndTileSetInUse) {
    // The two bytes are the UTF-8 form of the middle dot, U+00B7, matching the UTF-8 text that
    // InUseLine returns.
    const std::string dot = " \xC2\xB7 ";
    EXPECT_EQ(RunDemo({[&] {
                           EXPECT_EQ(InUseLine(), "Interpolation" + dot + "Pipes");
                           // An index of -1 means that no row is selected: the starting tile set
                           // is named by the line and not by a selection.
                           EXPECT_EQ(g_TileSetList->GetSelectedIndex(), -1);
                           // Five techniques: the list shows them all, with room for no more.
                           EXPECT_EQ(g_TechniqueList->GetHeight(), g_TechniqueList->GetHeightForRows(5));
                           EXPECT_EQ(g_TechniqueList->GetVisibleRowCount(), 5);
                           // Both choices fall in one step, so the next step sees a line that had
                           // to follow the two of them.
                           SelectRow(g_TechniqueList, 4, IDC_TECHNIQUE_LIST);
                           SelectRow(g_TileSetList, 7, IDC_TILESET_LIST);
                       },
                       [&] {
                           EXPECT_EQ(InUseLine(), "Stochastic (by example)" + dot + "Flat");
                           // Too long for one line: it breaks after the technique, not inside it.
                           auto* line = static_cast<CDXUTStatic*>(g_MakeDlg.GetControl(IDC_IN_USE));
                           // The last drawn line holds the tile set alone, which shows where the
                           // text was broken; InUseLine hides the break by turning it into a
                           // space.
                           EXPECT_EQ(line->GetDrawnLines().back(), "Flat");
                           SelectRow(g_TechniqueList, 2, IDC_TECHNIQUE_LIST);
                       },
                       [&] {
                           EXPECT_EQ(InUseLine(), "Interpolation (cond.)" + dot + "Flat");
                           // The reload happens with a technique and a tile set that are both away
                           // from their defaults. The next step expects the technique to fall back
                           // and the tile set to stay.
                           OnControlEvent(EVENT_BUTTON_CLICKED, IDC_RELOAD_SHADER, nullptr, nullptr);
                       },
                       [&] {
                           EXPECT_EQ(InUseLine(), "Interpolation" + dot + "Flat");
                           // Unlike the reload, the change of device is expected to bring back the
                           // default tile set as well.
                           OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEREF, nullptr, nullptr);
                       },
                       [&] {
                           EXPECT_EQ(D3D10GetDriverType(DXUTGetD3D10Device()), D3D10_DRIVER_TYPE_REFERENCE);
                           EXPECT_EQ(InUseLine(), "Interpolation" + dot + "Pipes");
                           EXPECT_EQ(g_TileSetList->GetSelectedIndex(), -1);
                           EXPECT_EQ(g_TechniqueList->GetSelectedIndex(), -1);
                           // Below the tile-set list, inside the panel's column.
                           CDXUTControl* line = g_MakeDlg.GetControl(IDC_IN_USE);
                           EXPECT_GE(line->GetY(), g_TileSetList->GetY() + g_TileSetList->GetHeight());
                           EXPECT_GE(line->GetX(), 0);
                           // 170 is the width of the panel's column, the same number that places
                           // the panel at 1024 - 170 = 854.
                           EXPECT_LE(line->GetX() + line->GetWidth(), 170);
                       }}),
              0);
}

TEST_F(Demo, TechniqueChoiceRebuildsNothing) {
    EXPECT_EQ(RunDemo({[&] {
                  ID3D10Texture2D* packed = g_Tex2D;
                  // The release count backs up the pointer comparison below: a texture that was
                  // released and created again could land at the same address.
                  const int64_t releases = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
                  SelectRow(g_TechniqueList, 3, IDC_TECHNIQUE_LIST);
                  EXPECT_EQ(g_CurrentTechnique, g_RenderPackedTMTechnique);
                  EXPECT_EQ(g_Tex2D, packed);
                  EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D), releases);
              }}),
              0);
}

TEST_F(Demo, ReloadMakesTheInterpolatingTechniqueCurrentAgainAndKeepsTheTiles) {
    EXPECT_EQ(RunDemo({[&] {
                  // Both rows differ from the starting state, so the checks can tell what the
                  // reload resets from what it keeps.
                  SelectRow(g_TileSetList, 6, IDC_TILESET_LIST); // "Borders"
                  SelectRow(g_TechniqueList, 3, IDC_TECHNIQUE_LIST);
                  ID3D10Texture2D* borders = g_Tex2D;
                  // The reload creates a new effect, so an unchanged live count means that the old
                  // one went away.
                  const int effects = D3D10DebugLiveCount(D3D10ObjectKind::Effect);
                  OnControlEvent(EVENT_BUTTON_CLICKED, IDC_RELOAD_SHADER, nullptr, nullptr);
                  EXPECT_EQ(g_CurrentTechnique, g_RenderInterpTMTechnique);
                  EXPECT_EQ(g_Tex2D, borders);
                  EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Effect), effects)
                      << "the old effect is released";
                  EXPECT_EQ(g_TechniqueList->GetSize(), 5);
                  // The rows must be given the new technique pointers, as the old ones belonged to
                  // the released effect. Row 3 is compared with the global that the reload has
                  // just set.
                  EXPECT_EQ(g_TechniqueList->GetItem(3)->pData, g_RenderPackedTMTechnique);
              }}),
              0);
}

// An effect file from before the stochastic technique: the demo runs as it did, four rows, and
// the textures made for the technique stay unbound.
TEST_F(Demo, AnEffectWithoutTheStochasticTechniqueKeepsFourRows) {
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char folder[] = "/tmp/tessarine-old-effect-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, media = TESSARINE_MEDIA_DIR;
    std::ifstream in(media + "/patchworks.fx");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string effect = whole.str();
    // Everything from this marker to the end of the effect is dropped, so the marker has to stay
    // in the effect file, and the techniques that the other four rows need have to stand before
    // it.
    const size_t cut = effect.find("// \"Stochastic (by example)\"");
    ASSERT_NE(cut, std::string::npos);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the demo reads it.
    std::ofstream(dir + "/patchworks.fx") << effect.substr(0, cut);
    // The tile sets are linked, not copied; only the effect file differs from the real media
    // folder.
    for (const TileSetEntry& entry : g_TileSets)
        ASSERT_EQ(symlink((media + "/" + entry.fileName).c_str(), (dir + "/" + entry.fileName).c_str()), 0);

    EXPECT_EQ(RunDemo({[&] {
                           // A missing technique is an object that reports itself invalid, not a
                           // null pointer, so calling IsValid on it is allowed.
                           EXPECT_FALSE(g_RenderStochasticTechnique->IsValid());
                           ASSERT_EQ(g_TechniqueList->GetSize(), 4);
                           EXPECT_EQ(g_TechniqueList->GetHeight(), 70);
                           EXPECT_EQ(RowText(g_TechniqueList, 3), "Packing");
                           EXPECT_EQ(g_CurrentTechnique, g_RenderInterpTMTechnique);
                           // Rebuilding the tiles and reloading the effect both have to cope with
                           // the missing technique. The empty step after this one lets another
                           // frame be drawn with the result.
                           SelectRow(g_TileSetList, 0, IDC_TILESET_LIST);
                           OnControlEvent(EVENT_BUTTON_CLICKED, IDC_RELOAD_SHADER, nullptr, nullptr);
                           EXPECT_EQ(g_TechniqueList->GetSize(), 4);
                       },
                       [] {}}, folder),
              0);
    // Removes the links and not the images they point to. The folder has to be emptied first,
    // since rmdir refuses one that still holds files.
    for (const TileSetEntry& entry : g_TileSets)
        std::remove((dir + "/" + entry.fileName).c_str());
    std::remove((dir + "/patchworks.fx").c_str());
    rmdir(folder);
}

TEST_F(Demo, EventsWithoutASelectedRowOrWithOtherIdsChangeNothing) {
    EXPECT_EQ(RunDemo({[&] {
                  ID3D10Texture2D* packed = g_Tex2D;
                  const int64_t releases = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
                  // Sent directly instead of through SelectRow, so the event arrives while the
                  // list has no selected row. The handler must not take the index -1 for a row.
                  OnControlEvent(EVENT_LISTBOX_SELECTION, IDC_TECHNIQUE_LIST, g_TechniqueList, nullptr);
                  OnControlEvent(EVENT_LISTBOX_SELECTION, IDC_TILESET_LIST, g_TileSetList, nullptr);
                  for (int id : {0, 3, 7, 42, -1})
                      OnControlEvent(EVENT_BUTTON_CLICKED, id, nullptr, nullptr);
                  EXPECT_EQ(g_CurrentTechnique, g_RenderInterpTMTechnique);
                  EXPECT_EQ(g_Tex2D, packed);
                  // No texture may have been released, which also rules out a rebuild that ended
                  // at the same address.
                  EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D), releases);
              }}),
              0);
}

TEST_F(Demo, ANewDeviceStartsAgainFromThePipesAndTheInterpolatingTechnique) {
    std::vector<uint8_t> pipes;
    int liveTextures = 0, liveViews = 0, liveBuffers = 0;
    EXPECT_EQ(RunDemo({[&] {
                           pipes = Level0(g_Tex2D);
                           // These counts describe one complete set of objects for one device.
                           // Finding the same numbers on the next device means that the old set is
                           // gone and nothing was created twice.
                           liveTextures = D3D10DebugLiveCount(D3D10ObjectKind::Texture2D);
                           liveViews = D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView);
                           liveBuffers = D3D10DebugLiveCount(D3D10ObjectKind::Buffer);
                           // Both choices move away from the defaults before the device changes,
                           // so a choice carried over to the new device would fail
                           // ExpectStartState.
                           SelectRow(g_TileSetList, 7, IDC_TILESET_LIST);
                           SelectRow(g_TechniqueList, 3, IDC_TECHNIQUE_LIST);
                           OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEREF, nullptr, nullptr);
                       },
                       [&] {
                           EXPECT_EQ(D3D10GetDriverType(DXUTGetD3D10Device()), D3D10_DRIVER_TYPE_REFERENCE);
                           ExpectStartState();
                           // Compares contents and not pointers, since the new device has its own
                           // texture.
                           EXPECT_EQ(Level0(g_Tex2D), pipes);
                           // One live device means that the former one was destroyed, and not
                           // merely replaced as the current one.
                           EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Device), 1);
                           EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), liveTextures);
                           EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), liveViews);
                           EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Buffer), liveBuffers);
                           EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Effect), 1);
                       }}),
              0);
}

TEST_F(Demo, ResizeRecordsTheSizeResetsTheCameraAndMovesThePanel) {
    TrackballQuaternion turned{};
    EXPECT_EQ(RunDemo({[&] {
                           // Turn and zoom first: the resize keeps the turn and undoes the zoom.
                           g_Trackball.buttonDown(TrackballCamera::Left, 0, 0);
                           // 100 pixels to the right at a width of 1024 turn the square by 3 * 100
                           // / 1024, about 0.293 radians, about the y axis. That makes rotation.y
                           // about 0.146, so a rotation reset to identity would be noticed.
                           g_Trackball.motion(100, 0);
                           g_Trackball.buttonUp(TrackballCamera::Left);
                           g_Trackball.translation.z = -5.0f;
                           turned = g_Trackball.rotation;
                           // The window handle is an SDL window underneath. The two empty steps
                           // that follow let frames go by, so that the new size has arrived before
                           // the last step looks at it.
                           SDL_SetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), 800, 600);
                       },
                       [] {}, [] {},
                       [&] {
                           EXPECT_EQ(g_BackBufferWidth, 800);
                           EXPECT_EQ(g_BackBufferHeight, 600);
                           EXPECT_EQ(g_Trackball.width, 800);
                           EXPECT_FLOAT_EQ(g_Trackball.translation.z, -1.0f);
                           // Compared exactly: the resize must leave the rotation untouched, not
                           // compute it again.
                           EXPECT_EQ(g_Trackball.rotation.y, turned.y);
                           POINT control, lower;
                           g_ControlDlg.GetLocation(control);
                           g_LowerDlg.GetLocation(lower);
                           // The same offsets as at the start: 800 - 170 = 630 across and 600 -
                           // 300 = 300 down.
                           EXPECT_EQ(control.x, 630);
                           EXPECT_EQ(lower.x, 630);
                           EXPECT_EQ(lower.y, 300);
                       }}),
              0);
}

TEST_F(Demo, FrameIsWhiteAroundTheSquareWithTheStatsOnTop) {
    // A step runs after its frame is drawn, so the new distance first shows in the frame that the
    // second step reads. At distance 6 half the view is about 2.48 high, so the square reaches
    // about 155 pixels from the middle: columns 357 to 667 and rows 229 to 539. The pixel (400,
    // 384) lies inside it and (20, 700) outside.
    EXPECT_EQ(RunDemo({[] { g_Trackball.translation.z = -6.0f; },
                       [] {
                           std::vector<uint8_t> rgba;
                           UINT w = 0, h = 0;
                           // A failing ASSERT returns from this step only, before the buffer is
                           // indexed with a wrong size.
                           ASSERT_EQ(D3D10ReadBackBuffer(DXUTGetD3D10Device(), &rgba, &w, &h), S_OK);
                           ASSERT_EQ(w, 1024u);
                           // Four bytes per pixel, row after row without padding; the index is
                           // computed in size_t.
                           auto pixel = [&](UINT x, UINT y) { return &rgba[(size_t(y) * w + x) * 4]; };
                           // Far corner: background. Centre: the square, not white.
                           EXPECT_EQ(std::vector<uint8_t>(pixel(20, 700), pixel(20, 700) + 3),
                                     (std::vector<uint8_t>{255, 255, 255}));
                           const uint8_t* centre = pixel(400, 384);
                           EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255);
                           // Yellow text in the first rows.
                           int yellow = 0;
                           // Only the top rows are searched, where the text is expected. The
                           // limits on the channels accept shades near yellow, so the count does
                           // not depend on one exact colour.
                           for (UINT y = 0; y < 15; ++y)
                               for (UINT x = 0; x < 400; ++x)
                                   yellow +=
                                       pixel(x, y)[0] > 200 && pixel(x, y)[1] > 200 && pixel(x, y)[2] < 80;
                           EXPECT_GT(yellow, 100);
                       }}),
              0);
}

// The device-changing callback on its own, each case in a fresh process (the first-device flag
// is the process's): what it returns for each settings in turn, and how often it warns of the
// reference device, which only the first device's settings may do.
struct DeviceChange {
    DXUTDeviceVersion ver;
    D3D10_DRIVER_TYPE driver;
    // What OnDeviceChanging has to return for these settings.
    bool accepted;
};
struct DeviceChangingCase {
    const char* name;
    std::vector<DeviceChange> changes;
    // How often the warning text has to appear on the error stream over the whole list of changes.
    int warnings;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const DeviceChangingCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceChanging : public ::testing::TestWithParam<DeviceChangingCase> {};

TEST_P(DeviceChanging, AcceptsDirect3D10OnlyAndWarnsOfTheReferenceDeviceFirstOnly) {
    const DeviceChangingCase& c = GetParam();
    // Receives the error output of the child process as a whole. The count has to match exactly,
    // so a second warning fails just as a missing one does.
    const auto warnings = [n = c.warnings](const std::string& err) {
        int found = 0;
        // Each search starts one character after the last hit, so it cannot find the same text
        // again and ends when nothing is left.
        for (size_t at = err.find("Reference device: "); at != std::string::npos;
             at = err.find("Reference device: ", at + 1))
            ++found;
        return found == n;
    };
    // The statement runs in a child process, whose failed expectations would not reach this one.
    // It therefore counts the mismatches and hands them over as its exit code, where 0 means that
    // every change was answered as expected.
    EXPECT_EXIT(
        {
            SetMessageBoxesShown(false);
            int wrong = 0;
            for (const DeviceChange& change : c.changes) {
                DXUTDeviceSettings settings{};
                settings.ver = change.ver;
                settings.d3d10.DriverType = change.driver;
                // The comparison adds 1 for a wrong answer and 0 for a right one.
                wrong += OnDeviceChanging(&settings, nullptr) != change.accepted;
            }
            std::exit(wrong);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(warnings));
}

constexpr auto kHardware = D3D10_DRIVER_TYPE_HARDWARE;
constexpr auto kReference = D3D10_DRIVER_TYPE_REFERENCE;
// The function at the end turns each case's name into a part of the test's name, so the names must
// be unique and use only letters, digits and underscores. In the second case the hardware settings
// are the first accepted ones and use up the flag, so the reference device after them brings no
// warning.
INSTANTIATE_TEST_SUITE_P(
    Settings, DeviceChanging,
    ::testing::Values(
        // Direct3D 9 settings are refused and leave the flag set: the next settings are the first.
        DeviceChangingCase{"Direct3D9ThenReference",
                           {{DXUT_D3D9_DEVICE, kReference, false}, {DXUT_D3D10_DEVICE, kReference, true}},
                           1},
        DeviceChangingCase{"Direct3D9TwiceThenHardwareThenReference",
                           {{DXUT_D3D9_DEVICE, kHardware, false},
                            {DXUT_D3D9_DEVICE, kReference, false},
                            {DXUT_D3D10_DEVICE, kHardware, true},
                            {DXUT_D3D10_DEVICE, kReference, true}},
                           0},
        DeviceChangingCase{"ReferenceFirst",
                           {{DXUT_D3D10_DEVICE, kReference, true}, {DXUT_D3D10_DEVICE, kReference, true}},
                           1},
        DeviceChangingCase{"HardwareFirst",
                           {{DXUT_D3D10_DEVICE, kHardware, true},
                            {DXUT_D3D10_DEVICE, kReference, true},
                            {DXUT_D3D9_DEVICE, kReference, false}},
                           0}),
    [](const ::testing::TestParamInfo<DeviceChangingCase>& param) { return std::string(param.param.name); });

TEST(Projection, MatchesThePerspectiveOfTheFrame) {
    const D3DXMATRIX proj = ProjectionMatrix(1024, 768);
    // The scale for y is 1 / tan(0.3925), about 2.415. The scale for x is smaller by the aspect
    // ratio, about 1.812, so that a square stays square in a wide window.
    const float h = 1.0f / std::tan(0.785f / 2);
    const float w = h * 768.0f / 1024.0f;
    // The third row maps the near plane to depth 0 and the far plane to depth 1. At z = -0.01 its
    // two terms cancel; at z = -100 they give 100, which the last row's w of 100 divides to 1. The
    // numerator 1 is the product of the planes, 0.01 * 100.
    const float expected[4][4] = {{w, 0, 0, 0},
                                  {0, h, 0, 0},
                                  {0, 0, 100.0f / (0.01f - 100.0f), 1.0f / (0.01f - 100.0f)},
                                  {0, 0, -1, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(proj.m[r][c], expected[r][c], 1e-5f) << r << "," << c;
    // At distance 1 the view spans about +-0.552 by +-0.414 of the square.
    EXPECT_NEAR(1.0f / w, 0.552f, 1e-3f);
    EXPECT_NEAR(1.0f / h, 0.414f, 1e-3f);
}

} // namespace
