// Reading an effect file: the GLSL of each stage, the declared variables and vertex inputs,
// the sampling states, and the techniques with their passes.
#pragma once

#include "windows_types.h"

#include <map>
#include <string>
#include <vector>

namespace d3d10layer {

enum class Filter { Point, Linear };
enum class Address { Wrap, Mirror, Clamp, Border };

struct SamplingState {
    Filter minFilter = Filter::Linear;
    Filter magFilter = Filter::Linear;
    Filter mipFilter = Filter::Linear;
    bool anisotropic = false;
    float maxAnisotropy = 16.0f;
    Address addressU = Address::Clamp;
    Address addressV = Address::Clamp;
    Address addressW = Address::Clamp;
    float mipLODBias = 0.0f;
    float minLOD = -3.402823466e+38f;
    float maxLOD = 3.402823466e+38f;
};

enum class CullMode { None, Front, Back };

struct PassSource {
    std::string name;
    int line = 0;
    std::string vertexEntry;
    std::string fragmentEntry;
    std::map<std::string, std::string> samplers; // texture variable -> sampling state
    CullMode cull = CullMode::Back;              // the platform's default rasterizer state
    bool depthEnable = true;                     // and depth-stencil state
    bool depthWrite = true;
    std::string depthFunc = "LESS";
    // ReadsTarget = TRUE: the fragment entry may read the target's pixel with TargetColour().
    bool readsTarget = false;
};

struct TechniqueSource {
    std::string name;
    int line = 0;
    std::vector<PassSource> passes;
};

struct UniformSource {
    std::string type; // the GLSL type, e.g. mat4, float, sampler2DArray
    std::string name;
    int line = 0;
};

struct VertexInputSource {
    std::string type;
    std::string name;
    std::string semantic; // upper case, index split off
    UINT semanticIndex = 0;
    int location = 0;
    UINT components = 0;
};

struct VaryingSource {
    std::string qualifiers; // flat, smooth, noperspective, centroid
    std::string type;
    std::string name;
};

struct EffectSource {
    std::string vertexText;   // the file rewritten for the vertex stage, line for line
    std::string fragmentText; // and for the fragment stage
    std::vector<UniformSource> uniforms;
    std::vector<VertexInputSource> inputs;
    std::vector<VaryingSource> varyings;
    std::map<std::string, SamplingState> samplingStates;
    std::vector<TechniqueSource> techniques;
};

// False with "path:line: reason" in *error when the wrapper syntax is broken; the GLSL itself
// is left to the driver's compiler.
bool ParseEffectSource(const std::string& text, const std::string& path, EffectSource* out,
                       std::string* error);

// One stage's full GLSL: the prologue, the rewritten file and a main that calls the entry.
std::string VertexStageGlsl(const EffectSource& source, const std::string& entry);
// readsTarget: TargetColour() is the target's pixel under the fragment (where the driver can
// read it, GL_EXT_shader_framebuffer_fetch); otherwise, and in passes that do not ask, a stand-in
// of 0 so that the file's functions compile.
std::string FragmentStageGlsl(const EffectSource& source, const std::string& entry, bool readsTarget = false);

} // namespace d3d10layer
