// The GLSL that the effect compiler hands the driver: each entry only in its own stage, every
// stage compiling without a warning on the real driver, and valid for the reference compiler
// (glslangValidator) as well.
#include "gl_test_support.h"

#include "effect_source.h"
#include "test_support.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using d3d10layer::EffectSource;

// A shader found in Mesa's cache is not compiled again, and its log stays empty: set before the
// first device.
const bool g_CompiledAfresh = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

// A vertex entry that reads the vertex inputs, fragment entries that read the varying, and a
// helper that both stages call.
const char kTwoStages[] = R"(uniform sampler2D Picture;
vertex_in vec3 Position : POSITION;
vertex_in vec2 TexCoord : TEXCOORD0;
varying vec2 uv;

vec2 Scaled(vec2 p) { return p * 0.5; }

vec4 SquareVS()
{
    uv = Scaled(TexCoord);
    return vec4(Position, 1.0);
}

vec4 PicturePS() { return texture(Picture, Scaled(uv)); }
vec4 GradPS() { return vec4(dFdx(uv), 0.0, 1.0); }

technique Picture { pass P0 { VertexShader = SquareVS; PixelShader = PicturePS; } }
technique Grad { pass P0 { VertexShader = SquareVS; PixelShader = GradPS; } }
)";

// Reads in binary, so that no line end is converted and the newline counts hold. A file that
// cannot be opened gives an empty string and no error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One shader as the driver gets it: the GL stage, the name of its entry function and the complete
// text.
struct Stage {
    GLenum kind;
    std::string entry;
    std::string glsl;
};

// Adds a vertex and a fragment stage for each pass. An entry shared by several passes appears once
// per pass, so the two techniques of two_stages.fx give four stages, two of them with SquareVS.
std::vector<Stage> Stages(const EffectSource& source) {
    std::vector<Stage> stages;
    for (const auto& technique : source.techniques) {
        for (const auto& pass : technique.passes) {
            stages.push_back({GL_VERTEX_SHADER, pass.vertexEntry, VertexStageGlsl(source, pass.vertexEntry)});
            stages.push_back({GL_FRAGMENT_SHADER, pass.fragmentEntry,
                              FragmentStageGlsl(source, pass.fragmentEntry, pass.readsTarget)});
        }
    }
    return stages;
}

// The driver's compile log of one stage; "failed: ..." when it does not compile.
std::string DriverLog(const Stage& stage) {
    // Needs a current GL context, which the calling test gets by making a device first.
    const GLuint shader = glCreateShader(stage.kind);
    const char* text = stage.glsl.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE, length = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's log length counts the closing zero and may be 0 without a log. At least one byte is
    // reserved so that &log[0] is writable, and the resize below cuts the string at the zero, so
    // an empty log compares equal to "".
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, &log[0]);
    log.resize(std::strlen(log.c_str()));
    glDeleteShader(shader);
    // The prefix keeps a failed compile from looking like a clean one when the driver leaves its
    // log empty.
    return ok ? log : "failed: " + log;
}

class EffectStages : public ::testing::TestWithParam<const char*> {
  protected:
    // The shipped effect is read where it lies, and the other one is first written to the
    // temporary directory. A failed ASSERT here keeps the test body from running on a half-filled
    // source.
    void SetUp() override {
        const std::string name = GetParam();
        m_path =
            name == "patchworks.fx" ? std::string(TESSARINE_MEDIA_DIR) + "/patchworks.fx" : m_dir.file(name);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before ReadFile opens it.
        if (name != "patchworks.fx")
            std::ofstream(m_path, std::ios::binary) << kTwoStages;
        std::string error;
        ASSERT_TRUE(ParseEffectSource(ReadFile(m_path), m_path, &m_source, &error)) << error;
        m_stages = Stages(m_source);
        // The tests loop over the stages, and with an empty list they would pass without having
        // checked anything.
        ASSERT_FALSE(m_stages.empty());
    }
    TempDir m_dir;
    std::string m_path;
    EffectSource m_source;
    std::vector<Stage> m_stages;
};

TEST_P(EffectStages, EachEntryIsOnlyInItsOwnStage) {
    // The entries of both kinds are collected first, because each stage is searched for the
    // entries of the other kind from all passes, not just from its own.
    std::set<std::string> vertexEntries, fragmentEntries;
    for (const Stage& stage : m_stages)
        (stage.kind == GL_VERTEX_SHADER ? vertexEntries : fragmentEntries).insert(stage.entry);
    for (const Stage& stage : m_stages) {
        for (const std::string& other : stage.kind == GL_VERTEX_SHADER ? fragmentEntries : vertexEntries)
            EXPECT_EQ(stage.glsl.find(" " + other + "("), std::string::npos)
                << other << " is compiled into the stage of " << stage.entry;
    }
    // Removed text keeps its line ends: the driver's line numbers stay the file's.
    const std::string file = ReadFile(m_path);
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(m_source.vertexText), lines(file));
    EXPECT_EQ(lines(m_source.fragmentText), lines(file));
}

TEST_P(EffectStages, EveryStageCompilesOnTheDriverWithoutAWarning) {
    // Without the variable set, a cached shader could give an empty log and hide a warning.
    ASSERT_TRUE(g_CompiledAfresh);
    Ref<ID3D10Device> device = MakeDevice();
    for (const Stage& stage : m_stages)
        EXPECT_EQ(DriverLog(stage), "") << "entry " << stage.entry;
}

TEST_P(EffectStages, EveryStageIsValidForTheReferenceCompiler) {
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no glslangValidator (Debian glslang-tools; scripts/install-deps installs it)";
    // The number keeps the file names apart when an entry occurs in several passes. The ending
    // .vert or .frag tells glslangValidator which stage it is reading.
    int n = 0;
    for (const Stage& stage : m_stages) {
        const std::string file =
            m_dir.file(std::to_string(n++) + (stage.kind == GL_VERTEX_SHADER ? ".vert" : ".frag"));
        std::ofstream(file, std::ios::binary) << stage.glsl;
        const std::string output = file + ".log";
        // Both output streams go into the log file, which is read back to explain a failure.
        const int status = std::system(("glslangValidator " + file + " >" + output + " 2>&1").c_str());
        EXPECT_EQ(status, 0) << "entry " << stage.entry << ":\n" << ReadFile(output);
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectStages, ::testing::Values("patchworks.fx", "two_stages.fx"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // A std::string is needed for the comparison by content, as two const
                             // char pointers would be compared by address. The names are mapped
                             // because a dot is not allowed in a test name.
                             std::string name = param.param;
                             return name == "patchworks.fx" ? std::string("Shipped")
                                                            : std::string("TwoStages");
                         });

} // namespace
