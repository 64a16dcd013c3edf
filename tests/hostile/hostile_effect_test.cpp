// The real program with a damaged effect file: each damage ends with the system's text and exit
// code -1 where the system treats it as fatal, and draws on where it ignores it; never a signal.
#include "image.h"
#include "load_image.h"
#include "program_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>

namespace {

const char kFindText[] = "DXUTFindDXSDKMediaFileCch( str, MAX_PATH, L\"patchworks.fx\" )";
const char kCompileText[] =
    "D3DX10CreateEffectFromFile( str, NULL, NULL, \"fx_4_0\", 0, 0, pd3dDevice, NULL, "
    "NULL, &g_pEffect10, NULL, NULL )";
const char kPassText[] = "g_RenderTMTechnique->GetPassByIndex( 0 )->GetDesc( &passDesc )";

using Edit = std::function<std::string(std::string)>;

// Renames a name everywhere as a whole word: the file still compiles, the system's name is gone.
Edit Rename(const std::string& from, const std::string& to) {
    return [=](std::string fx) { return std::regex_replace(fx, std::regex("\\b" + from + "\\b"), to); };
}
// Then declares the system's name again with another type, which the shaders never read.
Edit Redeclare(const std::string& name, const std::string& declaration) {
    return [=](std::string fx) { return Rename(name, name + "Moved")(fx) + "\n" + declaration + "\n"; };
}
Edit Replace(const std::string& from, const std::string& to) {
    return [=](std::string fx) {
        const size_t at = fx.find(from);
        EXPECT_NE(at, std::string::npos) << "no '" << from << "' in patchworks.fx";
        return at == std::string::npos ? fx : fx.replace(at, from.size(), to);
    };
}

struct EffectCase {
    const char* name;
    Edit edit;
    const char* fatalText; // null: the program draws on and ends normally
};

void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedEffect : public ::testing::TestWithParam<EffectCase> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
    }
};

TEST_P(DamagedEffect, EndsWithTheSystemsTextOrDrawsOn) {
    const EffectCase& c = GetParam();
    ProgramSandbox sandbox;
    const std::string fx = sandbox.media("patchworks.fx");
    WriteText(fx, c.edit(ReadText(fx)));

    const std::string shot = sandbox.media("../shot.png");
    const ProgramEnd end = sandbox.run({"-quitafterframe:3", "-screenshot:" + shot}, 60);
    ASSERT_FALSE(end.timedOut) << "hung; stderr:\n" << end.err;
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal << "; stderr:\n" << end.err;
    if (c.fatalText) {
        EXPECT_EQ(end.exitCode, 255) << end.err;
        EXPECT_NE(end.err.find(c.fatalText), std::string::npos) << "stderr:\n" << end.err;
        EXPECT_FALSE(std::filesystem::exists(shot)) << "a frame was shown after the failure";
    } else {
        EXPECT_EQ(end.exitCode, 0) << end.err;
        // The frames were drawn to the end: the last one is on disk at the window's size, with
        // the statistics line that each frame draws after the square.
        std::unique_ptr<ImageRGB> frame(loadImage<ImageRGB>(shot.c_str()));
        ASSERT_EQ(frame->getWidth(), 1024u);
        ASSERT_EQ(frame->getHeight(), 768u);
        int yellow = 0;
        const unsigned char* rgb = frame->getData();
        for (size_t y = 0; y < 15; ++y)
            for (size_t x = 0; x < 400; ++x) {
                const unsigned char* p = rgb + (y * 1024 + x) * 3;
                yellow += p[0] > 200 && p[1] > 200 && p[2] < 80;
            }
        EXPECT_GT(yellow, 100) << "no statistics line in " << shot;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Effects, DamagedEffect,
    ::testing::Values(
        EffectCase{"Empty", [](std::string) { return std::string(); }, kCompileText},
        EffectCase{"NotText", [](std::string) { return std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12); },
                   kCompileText},
        EffectCase{"SyntaxError", Replace("uv = TexCoord;", "uv = TexCoord"), kCompileText},
        EffectCase{"UnknownFunctionInAPass",
                   Replace("PixelShader = PackedTileMapPS;", "PixelShader = NoSuchPS;"), kCompileText},
        EffectCase{"UnclosedTechnique",
                   [](std::string fx) { return fx + "\ntechnique Broken { pass P0 {\n"; }, kCompileText},
        // The first technique's pass builds the input layout: without it there is no pass to read.
        EffectCase{"NoRenderTileMap", Rename("RenderTileMap", "RenderTileMapGone"), kPassText},
        // Other techniques missing: their handles are invalid, drawing with them draws nothing.
        EffectCase{"NoRenderInterpolatedTileMap", Rename("RenderInterpolatedTileMap", "Gone"), nullptr},
        EffectCase{"NoRenderInterpolatedTileMapConditional",
                   Rename("RenderInterpolatedTileMapConditional", "Gone"), nullptr},
        EffectCase{"NoRenderPackedTileMap", Rename("RenderPackedTileMap", "Gone"), nullptr},
        // The four texture bindings are checked; the matrices and scalars are not.
        EffectCase{"NoArray2d", Rename("Array2d", "Tiles"), "fxArray2D->SetResource(g_Array2DRV)"},
        EffectCase{"NoPacked", Rename("Packed", "Picture"), "fxTex2D->SetResource(g_Tex2DRV)"},
        EffectCase{"NoTileMap", Rename("TileMap", "Cells"), "fxTileMap->SetResource(g_TileMapRV)"},
        EffectCase{"NoPreFiltered", Rename("PreFiltered", "Coarse"),
                   "fxPFTileMap->SetResource(g_PFTileMapRV)"},
        EffectCase{"NoTrackball", Rename("Trackball", "Camera"), nullptr},
        EffectCase{"NoProj", Rename("Proj", "Projection"), nullptr},
        EffectCase{"NoTileWidth", Rename("TileWidth", "TileSide"), nullptr},
        EffectCase{"NoTileWidthInv", Rename("TileWidth_inv", "TileSideInv"), nullptr},
        // Variables of the wrong kind: a texture that is a matrix cannot take a view, a matrix or
        // a scalar that is something else ignores its value.
        EffectCase{"PackedIsAMatrix", Redeclare("Packed", "uniform mat4 Packed;"),
                   "fxTex2D->SetResource(g_Tex2DRV)"},
        EffectCase{"TileMapIsAFloat", Redeclare("TileMap", "uniform float TileMap;"),
                   "fxTileMap->SetResource(g_TileMapRV)"},
        EffectCase{"TrackballIsAFloat", Redeclare("Trackball", "uniform float Trackball;"), nullptr},
        EffectCase{"TileWidthIsATexture", Redeclare("TileWidth", "uniform sampler2D TileWidth;"), nullptr},
        EffectCase{"ProjIsAVector", Redeclare("Proj", "uniform vec4 Proj;"), nullptr},
        // A texture of the wrong dimension takes the view and reads as unbound.
        EffectCase{"Array2dIsA2DTexture", Redeclare("Array2d", "uniform sampler2D Array2d;"), nullptr}),
    [](const ::testing::TestParamInfo<EffectCase>& param) { return std::string(param.param.name); });

class MissingEffect : public DamagedEffect {};

// Not found beside the program, in its media folders or in the working folder.
TEST_F(MissingEffect, EndsWithTheMediaSearchText) {
    if (std::filesystem::exists(TESSARINE_SHARE_FX))
        GTEST_SKIP() << "an installed " << TESSARINE_SHARE_FX << " would be found";
    for (const char* kind : {"deleted", "a folder"}) {
        SCOPED_TRACE(kind);
        ProgramSandbox sandbox;
        std::filesystem::remove(sandbox.media("patchworks.fx"));
        if (std::string(kind) == "a folder")
            std::filesystem::create_directory(sandbox.media("patchworks.fx"));
        const ProgramEnd end = sandbox.run({"-quitafterframe:3"}, 60);
        ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timedOut ? ", hung" : "") << "\n"
                                << end.err;
        EXPECT_EQ(end.exitCode, 255) << end.err;
        EXPECT_NE(end.err.find(kFindText), std::string::npos) << "stderr:\n" << end.err;
    }
}

// F5 with a file that no longer compiles: the old effect is gone, so the program ends.
TEST_F(MissingEffect, AReloadOfABrokenFileEnds) {
    ProgramSandbox sandbox;
    const std::string fx = sandbox.media("patchworks.fx");
    sandbox.start({});
    std::string instead;
    const std::string window = sandbox.window(30, &instead);
    ASSERT_FALSE(window.empty()) << "no window: " << instead;
    WriteText(fx, "technique RenderTileMap { pass P0 { VertexShader = Nothing; } }\n");
    // Keys go to the window under the pointer.
    ASSERT_TRUE(Xdotool("mousemove --window " + window + " 400 400 key F5"));
    const ProgramEnd end = sandbox.wait(30);
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timedOut ? ", hung" : "") << "\n" << end.err;
    EXPECT_EQ(end.exitCode, 255) << end.err;
    EXPECT_NE(end.err.find(kCompileText), std::string::npos) << "stderr:\n" << end.err;
}

} // namespace
