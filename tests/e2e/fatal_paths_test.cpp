// The whole program (wWinMain with its real window on the X display) run into each failure of device
// creation and effect loading: the failing call's text on standard error and exit code -1. Failures
// that nothing can provoke from outside are made by the layer's fault injection.
#include "d3d10_debug.h"
#include "framework_debug.h"
#include "process_arguments.h"
#include "win_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef TESSARINE_MEDIA_DIR
#error "TESSARINE_MEDIA_DIR must name the folder with patchworks.fx and the tile sets"
#endif

namespace {

// The fault to set up before the program starts; the program then runs in the media folder.
struct Fault {
    enum Layer { Device, Framework, None } layer;
    int point;
    int nth;
};

struct FatalCase {
    const char* name;
    Fault fault;
    const char* text;
};

MATCHER_P(HasLine, line, "has the line \"" + std::string(line) + "\"") {
    const std::string text = std::string("\n") + arg;
    return text.find("\n" + std::string(line) + "\n") != std::string::npos;
}

// Runs the program as its main() would, with the framework's command line, and ends the process
// with its exit code.
[[noreturn]] void RunProgram(const char* folder, std::vector<std::string> options) {
    // A box or a device that never comes must fail the test, not hang it.
    alarm(60);
    if (chdir(folder) != 0)
        std::_Exit(100);
    options.insert(options.begin(), "tessarine");
    std::vector<char*> argv;
    for (std::string& option : options)
        argv.push_back(option.data());
    argv.push_back(nullptr);
    SetProcessArguments(int(options.size()), argv.data());
    wchar_t noCommandLine[1] = {0};
    std::exit(wWinMain(nullptr, nullptr, noCommandLine, SW_SHOWDEFAULT));
}

void SetFault(const Fault& fault) {
    if (fault.layer == Fault::Device)
        D3D10DebugFailNthCall(static_cast<D3D10FaultPoint>(fault.point), fault.nth);
    else if (fault.layer == Fault::Framework)
        FrameworkDebugFailNthCall(static_cast<FrameworkFaultPoint>(fault.point), fault.nth);
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "the program needs an X display";
    }
};

Fault DeviceFault(D3D10FaultPoint point, int nth = 1) {
    return {Fault::Device, int(point), nth};
}
Fault FrameworkFault(FrameworkFaultPoint point) {
    return {Fault::Framework, int(point), 1};
}

class FatalPathTest : public ProgramTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalPathTest, EndsWithTheTextAndMinusOne) {
    const FatalCase& c = GetParam();
    EXPECT_EXIT(
        {
            SetFault(c.fault);
            RunProgram(TESSARINE_MEDIA_DIR, {"-noerrormsgboxes"});
        },
        ::testing::ExitedWithCode(255), HasLine(c.text));
}

// Device creation builds, in this order: dialog resources, settings dialog, font, sprite, blend
// state, effect (its three shader-resource bindings come after the quad and the tiles), pass
// description, input layout, vertex buffer, index buffer. The buffers are the program's only ones.
const FatalCase kFatalCases[] = {
    {"DialogResources", FrameworkFault(FrameworkFaultPoint::DialogResourceManagerCreate),
     "g_DialogResourceManager.OnD3D10CreateDevice( pd3dDevice )"},
    {"SettingsDialog", FrameworkFault(FrameworkFaultPoint::SettingsDialogCreate),
     "g_D3DSettingsDlg.OnD3D10CreateDevice( pd3dDevice )"},
    {"Font", FrameworkFault(FrameworkFaultPoint::CreateFont),
     "D3DX10CreateFont( pd3dDevice, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, "
     "DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L\"Arial\", &g_pFont10 )"},
    {"Sprite", FrameworkFault(FrameworkFaultPoint::CreateSprite),
     "D3DX10CreateSprite( pd3dDevice, 512, &g_pSprite10 )"},
    {"EffectCompile", DeviceFault(D3D10FaultPoint::CreateEffect),
     "D3DX10CreateEffectFromFile( str, NULL, NULL, \"fx_4_0\", 0, 0, pd3dDevice, NULL, NULL, &g_pEffect10, "
     "NULL, NULL )"},
    {"PassDescription", DeviceFault(D3D10FaultPoint::PassGetDesc),
     "g_RenderTMTechnique->GetPassByIndex( 0 )->GetDesc( &passDesc )"},
    {"InputLayout", DeviceFault(D3D10FaultPoint::CreateInputLayout),
     "pd3dDevice->CreateInputLayout( quad_layout, 2, passDesc.pIAInputSignature, "
     "passDesc.IAInputSignatureSize, &g_QuadVL )"},
    {"VertexBuffer", DeviceFault(D3D10FaultPoint::CreateBuffer, 1),
     "pd3dDevice->CreateBuffer( &bufferDesc, &initData, &g_QuadVB )"},
    {"IndexBuffer", DeviceFault(D3D10FaultPoint::CreateBuffer, 2),
     "pd3dDevice->CreateBuffer( &bufferDesc, &initData, &g_QuadIB )"},
    {"BindArray", DeviceFault(D3D10FaultPoint::EffectSetResource, 1), "fxArray2D->SetResource(g_Array2DRV)"},
    {"BindPacked", DeviceFault(D3D10FaultPoint::EffectSetResource, 2), "fxTex2D->SetResource(g_Tex2DRV)"},
    {"BindTileMap", DeviceFault(D3D10FaultPoint::EffectSetResource, 3),
     "fxTileMap->SetResource(g_TileMapRV)"},
    {"BindPreFiltered", DeviceFault(D3D10FaultPoint::EffectSetResource, 4),
     "fxPFTileMap->SetResource(g_PFTileMapRV)"},
};

INSTANTIATE_TEST_SUITE_P(DeviceCreation, FatalPathTest, ::testing::ValuesIn(kFatalCases),
                         [](const ::testing::TestParamInfo<FatalCase>& param) {
                             return std::string(param.param.name);
                         });

// The media search looks in the working folder, beside the program and in the share folder; the
// test program's folder has no media, so an empty working folder leaves the effect file unfound.
TEST_F(ProgramTest, AnEffectFileFoundNowhereEndsWithTheSearchText) {
    char folder[] = "/tmp/tessarine-no-media-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    EXPECT_EXIT(RunProgram(folder, {"-noerrormsgboxes"}), ::testing::ExitedWithCode(255),
                HasLine("DXUTFindDXSDKMediaFileCch( str, MAX_PATH, L\"patchworks.fx\" )"));
    rmdir(folder);
}

// Failures whose results the program ignores: it runs on and ends normally.
struct IgnoredCase {
    const char* name;
    D3D10FaultPoint point;
};

class IgnoredFailureTest : public ProgramTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredFailureTest, TheProgramRunsOnAndEndsNormally) {
    const IgnoredCase& c = GetParam();
    EXPECT_EXIT(
        {
            D3D10DebugFailNthCall(c.point, 1);
            RunProgram(TESSARINE_MEDIA_DIR, {"-noerrormsgboxes", "-quitafterframe:3"});
        },
        ::testing::ExitedWithCode(0), ::testing::_);
}

const IgnoredCase kIgnoredCases[] = {
    {"BlendState", D3D10FaultPoint::CreateBlendState}, // the frame then sets the default state
    {"TileWidth", D3D10FaultPoint::EffectSetFloat},
    {"FrameMatrix", D3D10FaultPoint::EffectSetMatrix},
};

INSTANTIATE_TEST_SUITE_P(ResultsIgnored, IgnoredFailureTest, ::testing::ValuesIn(kIgnoredCases),
                         [](const ::testing::TestParamInfo<IgnoredCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
