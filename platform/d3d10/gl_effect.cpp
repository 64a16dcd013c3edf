// Effects over GL programs: building every pass, variables by name, and Apply.
#include "gl_effect.h"

#include "gl_state.h"
#include "gl_texture.h"
#include "input_signature.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace d3d10layer {

namespace {
// One buffer per thread: an effect built on one thread leaves nothing in the text another thread
// reads.
thread_local std::string t_effectErrors;
} // namespace

// Texts are appended as they come, with no separator added, so the callers here end theirs with a
// newline.
void ReportEffectError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    t_effectErrors += text;
}

void ClearEffectErrors() {
    t_effectErrors.clear();
}

// The reference is to the thread's live buffer, not a snapshot: a later report or clear on the
// same thread changes what it shows.
const std::string& LastEffectErrors() {
    return t_effectErrors;
}

namespace {

// Serves magnification, where GL knows no mip levels, so the mip filter has no say.
GLint GLFilter(Filter f) {
    return f == Filter::Point ? GL_NEAREST : GL_LINEAR;
}

// GL folds two choices into one enum: the first word filters within a level, the last one between
// levels. A linear min filter with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
GLint GLMinFilter(Filter min, Filter mip) {
    if (min == Filter::Point)
        return mip == Filter::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
    return mip == Filter::Point ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

GLint GLAddress(Address a) {
    switch (a) {
    case Address::Wrap:
        return GL_REPEAT;
    case Address::Mirror:
        return GL_MIRRORED_REPEAT;
    case Address::Clamp:
        return GL_CLAMP_TO_EDGE;
    case Address::Border:
        return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

// The lookup is exact and case-sensitive; a name outside the table falls back to GL_LESS.
GLenum GLDepthFunc(const std::string& f) {
    static const std::map<std::string, GLenum> funcs = {
        {"NEVER", GL_NEVER},          {"LESS", GL_LESS},       {"EQUAL", GL_EQUAL},
        {"LESS_EQUAL", GL_LEQUAL},    {"GREATER", GL_GREATER}, {"NOT_EQUAL", GL_NOTEQUAL},
        {"GREATER_EQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS}};
    const auto it = funcs.find(f);
    return it == funcs.end() ? GL_LESS : it->second;
}

// Decides which typed setter a variable accepts. Scalars and mat4 must match exactly, while the
// substring test lets usampler2D or sampler2DArray count as shader resources. A vec4 ends up as
// Other, which the setters for matrices, scalars and resources all refuse with E_FAIL.
VariableKind KindOf(const std::string& type) {
    if (type == "mat4")
        return VariableKind::Matrix;
    if (type == "float" || type == "int" || type == "uint" || type == "bool")
        return VariableKind::Scalar;
    if (type.find("sampler") != std::string::npos)
        return VariableKind::ShaderResource;
    return VariableKind::Other;
}

// Mesa writes "0:12(5): error: ..."; others "0(12) : error ...". Either prefix becomes
// "path:12:5:" or "path:12:", so the messages point into the effect file.
std::string WithFileNames(const std::string& log, const std::string& path) {
    // Rewrites the log line by line. With path "a.fx", "0:12(5): error: x" matches its first 7
    // characters and becomes "a.fx:12:5: error: x". A line with neither prefix passes through
    // unchanged, and a last line without a newline gains one.
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(at, end - at);
        unsigned source = 0, number = 0, column = 0;
        int used = 0;
        // %n stores the characters consumed and is not counted in the return value, hence 3 for
        // three numbers. The count reaches 3 even if the closing parenthesis is missing; used then
        // stays 0, which is why it is tested too.
        if (std::sscanf(line.c_str(), "%u:%u(%u)%n", &source, &number, &column, &used) == 3 && used > 0)
            line = path + ":" + std::to_string(number) + ":" + std::to_string(column) +
                   line.substr(size_t(used));
        else if (std::sscanf(line.c_str(), "%u(%u)%n", &source, &number, &used) == 2 && used > 0)
            line = path + ":" + std::to_string(number) + line.substr(size_t(used));
        out += line + "\n";
        at = end + 1;
    }
    return out;
}

} // namespace

EffectVariable::~EffectVariable() = default;

// The As functions hand back the effect's invalid variable on a mismatch instead of null, so
// callers may chain a call without a null check.
ID3D10EffectMatrixVariable* EffectVariable::AsMatrix() {
    return m_kind == VariableKind::Matrix ? this : m_effect->invalidVariable();
}
ID3D10EffectShaderResourceVariable* EffectVariable::AsShaderResource() {
    return m_kind == VariableKind::ShaderResource ? this : m_effect->invalidVariable();
}
ID3D10EffectScalarVariable* EffectVariable::AsScalar() {
    return m_kind == VariableKind::Scalar ? this : m_effect->invalidVariable();
}

HRESULT EffectVariable::SetMatrix(const float* pData) {
    HRESULT hr = S_OK;
    // A fired fault returns before the variable is touched, so its value and version stay as they
    // were.
    if (FaultFires(D3D10FaultPoint::EffectSetMatrix, &hr))
        return hr;
    if (m_kind != VariableKind::Matrix)
        return E_FAIL;
    if (!pData)
        return E_INVALIDARG;
    // Apply uploads when the version differs from the one its pass last sent, so setting the same
    // bytes again costs no GL call. The first set must count even if it equals the initial
    // contents. The comparison is bitwise: 0.0 and -0.0 are different values here.
    if (!m_set || std::memcmp(m_matrix, pData, sizeof m_matrix) != 0)
        ++m_version;
    std::memcpy(m_matrix, pData, sizeof m_matrix);
    m_set = true;
    return S_OK;
}

HRESULT EffectVariable::GetMatrix(float* pData) {
    if (m_kind != VariableKind::Matrix)
        return E_FAIL;
    if (!pData)
        return E_INVALIDARG;
    std::memcpy(pData, m_matrix, sizeof m_matrix);
    return S_OK;
}

// Null is accepted and unbinds: Apply then binds texture 0 to the variable's unit. A refused view
// leaves the previous one in place.
HRESULT EffectVariable::SetResource(ID3D10ShaderResourceView* pResource) {
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::EffectSetResource, &hr))
        return hr;
    if (m_kind != VariableKind::ShaderResource)
        return E_FAIL;
    GLShaderResourceView* view = pResource ? AsGLView(pResource) : nullptr;
    if (pResource && !view)
        return Refuse(E_INVALIDARG, "SetResource", "not a live view of this layer");
    if (view && view->texture()->device() != m_effect->device())
        return Refuse(E_INVALIDARG, "SetResource", "the view belongs to another device");
    // The new reference is taken before the old one is dropped. If the same view is set again and
    // this variable holds its last reference, the opposite order would end the view before it is
    // stored.
    if (view)
        view->AddRef();
    DropView();
    m_view = view;
    m_set = true;
    return S_OK;
}

HRESULT EffectVariable::GetResource(ID3D10ShaderResourceView** ppResource) {
    if (m_kind != VariableKind::ShaderResource)
        return E_FAIL;
    if (!ppResource)
        return E_INVALIDARG;
    // The caller receives a reference of its own to release; with no view set the result is null
    // and still S_OK.
    if (m_view)
        m_view->AddRef();
    *ppResource = m_view;
    return S_OK;
}

HRESULT EffectVariable::SetFloat(float Value) {
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::EffectSetFloat, &hr))
        return hr;
    if (m_kind != VariableKind::Scalar)
        return E_FAIL;
    SetScalar(Value);
    return S_OK;
}

// Shared by SetFloat and SetInt; as with matrices, the version moves only on the first set or a
// change of bits.
void EffectVariable::SetScalar(float value) {
    if (!m_set || std::memcmp(&m_scalar, &value, sizeof value) != 0)
        ++m_version;
    m_scalar = value;
    m_set = true;
}

HRESULT EffectVariable::GetFloat(float* pValue) {
    if (m_kind != VariableKind::Scalar)
        return E_FAIL;
    if (!pValue)
        return E_INVALIDARG;
    *pValue = m_scalar;
    return S_OK;
}

// The int is held as a float, and Apply casts it back for int, uint and bool uniforms. Whole
// numbers up to 16777216 in magnitude survive that round trip exactly.
HRESULT EffectVariable::SetInt(int Value) {
    if (m_kind != VariableKind::Scalar)
        return E_FAIL;
    SetScalar(float(Value));
    m_set = true;
    return S_OK;
}

// Gives back the reference SetResource took. Clearing the pointer makes a repeated call harmless.
void EffectVariable::DropView() {
    if (m_view)
        m_view->ReleaseInternal();
    m_view = nullptr;
}

HRESULT EffectPass::GetDesc(D3D10_PASS_DESC* pDesc) {
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::PassGetDesc, &hr))
        return hr;
    if (!m_source)
        return E_FAIL;
    if (!pDesc)
        return E_INVALIDARG;
    *pDesc = D3D10_PASS_DESC{};
    // The name and the signature pointer are borrowed from the effect, so they must not be used
    // after it is gone. All passes report the same signature, since it is encoded once per effect.
    pDesc->Name = m_source->name.c_str();
    // The layer's input layouts read the bytes only; the pointer is non-const as the
    // platform declares it.
    pDesc->pIAInputSignature = const_cast<BYTE*>(m_effect->inputSignature().data());
    pDesc->IAInputSignatureSize = m_effect->inputSignature().size();
    pDesc->SampleMask = 0xFFFFFFFFu;
    return S_OK;
}

HRESULT EffectPass::Apply(UINT Flags) {
    // The refusals come before any GL call, so a refused Apply leaves the GL state and the
    // device's applied program as they were.
    if (!m_source)
        return E_FAIL;
    if (Flags != 0)
        return Refuse(E_INVALIDARG, "Apply", "flags must be 0");
    GLDevice* device = m_effect->device();
    if (m_source->readsTarget && !device->readsTargetInShaders())
        return Refuse(E_FAIL, "Apply", "this device's shaders cannot read the target (ReadsTarget)");
    device->MakeCurrent();
    GLStateShadow& gl = GLState();
    // Has to precede the uploads, because glUniform calls write to the program in use.
    gl.UseProgram(program);
    // A program keeps its uniforms: only a value set since this pass last uploaded it goes.
    for (PassUniform& u : uniforms) {
        const EffectVariable& v = *u.variable;
        if (!v.isSet() || v.version() == u.uploadedVersion)
            continue;
        // The version is tracked per pass because each pass has its own program. If three changes
        // take a variable from version 4 to 7 between two Applies, this pass uploads once, with
        // the last value, and another pass using the variable still sends it at its own next
        // Apply.
        u.uploadedVersion = v.version();
        // The call must fit the uniform's GLSL type, or GL raises an error and keeps the old
        // value. The last branch takes int and bool; its cast drops the fraction, so 2.7 arrives
        // as 2.
        if (v.kind() == VariableKind::Matrix)
            glUniformMatrix4fv(u.location, 1, GL_TRUE, v.matrix()); // handed over row by row
        else if (v.glslType() == "float")
            glUniform1f(u.location, v.scalar());
        else if (v.glslType() == "uint")
            glUniform1ui(u.location, GLuint(v.scalar()));
        else
            glUniform1i(u.location, GLint(v.scalar()));
    }
    // Unlike uniforms, texture units belong to the context and other passes use the same numbers,
    // so these bindings are handed over on each Apply.
    for (const PassTexture& t : textures) {
        GLShaderResourceView* view = t.variable->view();
        const GLTexture2D* texture = view ? view->texture() : nullptr;
        // A texture of the wrong dimension for its sampler reads as unbound.
        const bool fits = texture && texture->target() == t.target;
        // Binding 0 when nothing fits matters: otherwise the shader would sample what an earlier
        // pass left on this unit.
        gl.BindTexture(GLuint(t.unit), t.target, fits ? texture->name() : 0);
        gl.BindSampler(GLuint(t.unit), t.sampler);
    }
    if (m_source->cull == CullMode::None) {
        gl.Enable(GL_CULL_FACE, false);
    } else {
        gl.Enable(GL_CULL_FACE, true);
        gl.CullFace(m_source->cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // The platform's front faces are the clockwise ones; GL's window space has y up as the
    // platform's clip space does, so no flip is involved.
    gl.FrontFace(GL_CW);
    gl.Enable(GL_DEPTH_TEST, m_source->depthEnable);
    if (m_source->depthEnable)
        gl.DepthFunc(GLDepthFunc(m_source->depthFunc));
    // Set even when the test is off: GL then writes no depth in draws, but the mask still governs
    // depth clears.
    gl.DepthMask(m_source->depthWrite);
    device->SetAppliedProgram(program);
    return S_OK;
}

// The name is borrowed from the effect's parsed source and lives no longer than the effect.
HRESULT EffectTechnique::GetDesc(D3D10_TECHNIQUE_DESC* pDesc) {
    if (!m_source)
        return E_FAIL;
    if (!pDesc)
        return E_INVALIDARG;
    *pDesc = D3D10_TECHNIQUE_DESC{m_source->name.c_str(), UINT(passes.size()), 0};
    return S_OK;
}

// An index past the end yields the effect's invalid pass, not null.
ID3D10EffectPass* EffectTechnique::GetPassByIndex(UINT Index) {
    return Index < passes.size() ? passes[Index].get() : m_effect->invalidPass();
}

// Relies on passes and m_source->passes running in the same order, which Build ensures by
// appending one pass per parsed pass. A null name skips the loop.
ID3D10EffectPass* EffectTechnique::GetPassByName(LPCSTR Name) {
    for (size_t i = 0; Name && m_source && i < passes.size(); ++i)
        if (m_source->passes[i].name == Name)
            return passes[i].get();
    return m_effect->invalidPass();
}

// On failure *out is not written. The half-built effect is released rather than deleted, so that
// OnFinalRelease can free the GL names created so far.
HRESULT GLEffect::Create(GLDevice* device, const std::string& path, const std::string& text, GLEffect** out) {
    GLEffect* effect = new GLEffect(device);
    const HRESULT hr = effect->Build(path, text);
    if (FAILED(hr)) {
        effect->ReleaseInternal();
        return hr;
    }
    *out = effect;
    return S_OK;
}

// The effect owns the sampler through m_samplers; callers keep just the name and must not delete
// it.
GLuint GLEffect::SamplerObject(const SamplingState& s) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLMinFilter(s.minFilter, s.mipFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLFilter(s.magFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLAddress(s.addressU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLAddress(s.addressV));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLAddress(s.addressW));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, s.mipLODBias);
    // LOD limits are held to -1000 and 1000, GL's own defaults, so an unbounded maximum such as
    // 3.4e38 becomes 1000.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, std::max(s.minLOD, -1000.0f));
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, std::min(s.maxLOD, 1000.0f));
    const float deviceMax = maxAnisotropy();
    // A maximum of 1 means no anisotropic filtering. Setting the parameter without the extension
    // would raise a GL error, which the check at the end of Build turns into a failure. On a
    // device with a maximum of 8, a state asking for 16 gets 8.
    if (deviceMax > 1.0f)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            s.anisotropic ? std::min(s.maxAnisotropy, deviceMax) : 1.0f);
    m_samplers.push_back(sampler);
    return sampler;
}

// Returns 0 after reporting the log if compilation fails; otherwise the effect owns the shader
// through m_shaders.
GLuint GLEffect::Shader(GLenum stage, const std::string& entry, const std::string& path, const std::string& where,
                        bool readsTarget) {
    const std::string glsl = stage == GL_VERTEX_SHADER ? VertexStageGlsl(m_source, entry)
                                                       : FragmentStageGlsl(m_source, entry, readsTarget);
    const GLuint shader = glCreateShader(stage);
    const char* text = glsl.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminating zero. At least one byte is kept so that
        // &log[0] is writable even for an empty log; the resize below then cuts the terminator
        // off.
        std::string log(size_t(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, &log[0]);
        log.resize(std::strlen(log.c_str()));
        ReportEffectError(path + ": " + where + ": the " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                          " stage (entry " + entry + ") does not compile:\n" + WithFileNames(log, path));
        // The name is not in m_shaders yet, so the final release would miss it.
        glDeleteShader(shader);
        return 0;
    }
    m_shaders.push_back(shader);
    return shader;
}

// Stops at the first error and leaves cleanup to Create. The variables must exist before the
// passes are built, since each pass looks up its uniforms by walking m_variables and keeps
// pointers to them.
HRESULT GLEffect::Build(const std::string& path, const std::string& text) {
    std::string error;
    if (!ParseEffectSource(text, path, &m_source, &error)) {
        ReportEffectError(error + "\n");
        return E_FAIL;
    }
    for (const UniformSource& u : m_source.uniforms)
        m_variables.push_back(std::make_unique<EffectVariable>(this, KindOf(u.type), u.name, u.type));
    std::vector<SignatureElement> signature;
    for (const VertexInputSource& input : m_source.inputs)
        signature.push_back({input.semantic, input.semanticIndex, input.components});
    m_signature = EncodeSignature(signature);

    m_defaultSampler = SamplerObject(SamplingState{}); // the platform's default sampler
    SamplingState point;
    point.minFilter = point.magFilter = point.mipFilter = Filter::Point;
    m_pointSampler = SamplerObject(point);
    std::map<std::string, GLuint> named;
    for (const auto& [name, state] : m_source.samplingStates)
        named[name] = SamplerObject(state);

    // Caches by entry name, so passes that share an entry share one compiled shader.
    std::map<std::string, GLuint> vertexShaders, fragmentShaders;
    // Techniques and passes keep pointers to ts and ps inside m_source, so its technique and pass
    // lists must not change once this loop has begun.
    for (const TechniqueSource& ts : m_source.techniques) {
        // Owned by the effect at once, so that a failing pass leaves nothing unreleased.
        m_techniques.push_back(std::make_unique<EffectTechnique>(this, &ts));
        EffectTechnique* technique = m_techniques.back().get();
        for (const PassSource& ps : ts.passes) {
            const std::string where = "technique " + ts.name + ", pass " + ps.name;
            // A new key starts at 0, which is also what Shader returns on failure, so 0 means "not
            // compiled yet". The reference stays valid because std::map does not move its
            // elements.
            GLuint& vs = vertexShaders[ps.vertexEntry];
            if (!vs && !(vs = Shader(GL_VERTEX_SHADER, ps.vertexEntry, path, where)))
                return E_FAIL;
            // The generated text depends on readsTarget, so the same entry used both ways needs
            // two shaders: "PS" and "PS/reads target".
            GLuint& fs = fragmentShaders[ps.fragmentEntry + (ps.readsTarget ? "/reads target" : "")];
            if (!fs && !(fs = Shader(GL_FRAGMENT_SHADER, ps.fragmentEntry, path, where, ps.readsTarget)))
                return E_FAIL;
            auto pass = std::make_unique<EffectPass>(this, &ps);
            pass->program = glCreateProgram();
            // Copied out because pass is empty after the move below. The move comes before linking
            // so that a program that fails to link is still found and deleted on final release.
            GLuint program = pass->program;
            technique->passes.push_back(std::move(pass));
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint ok = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) {
                GLint length = 0;
                glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
                std::string log(size_t(length > 0 ? length : 1), '\0');
                glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, &log[0]);
                log.resize(std::strlen(log.c_str()));
                ReportEffectError(path + ":" + std::to_string(ps.line) + ": " + where + " does not link:\n" +
                                  WithFileNames(log, path));
                return E_FAIL;
            }
            EffectPass& p = *technique->passes.back();
            // Needed for the glUniform1i below, which writes to the program in use.
            GLState().UseProgram(program);
            // Units are numbered per program and only samplers the linker kept take one: if the
            // second of three is dropped, the first gets 0 and the third gets 1.
            GLint unit = 0;
            for (const auto& variable : m_variables) {
                const GLint location = glGetUniformLocation(program, variable->name().c_str());
                if (location < 0)
                    continue; // dropped by the compiler, but still found by name
                if (variable->kind() != VariableKind::ShaderResource) {
                    p.uniforms.push_back({variable.get(), location});
                    continue;
                }
                const std::string& type = variable->glslType();
                // Tells usampler2D and isampler2D from sampler2D by the first letter. The type
                // cannot be empty here, as KindOf found "sampler" in it.
                const bool integer = type[0] == 'u' || type[0] == 'i';
                const auto chosen = ps.samplers.find(variable->name());
                GLuint sampler = chosen != ps.samplers.end() ? named[chosen->second] : m_defaultSampler;
                // Integer textures are complete only under point filtering.
                if (integer)
                    sampler = m_pointSampler;
                const GLenum target =
                    type.find("Array") != std::string::npos ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
                // The unit number is stored in the program once; Apply then only binds textures
                // and samplers to that unit.
                glUniform1i(location, unit);
                p.textures.push_back({variable.get(), unit, sampler, target});
                ++unit;
            }
            GLState().UseProgram(0);
        }
    }
    // GL keeps an error flag until it is read, so one check at the end covers the calls above.
    return glGetError() == GL_NO_ERROR
               ? S_OK
               : Refuse(E_FAIL, "D3DX10CreateEffectFromFile", "GL error while building");
}

// The context comes first because the GL deletions act on the current one. Dropping the device
// link comes last: it may release the device that the steps before it still use.
void GLEffect::OnFinalRelease() {
    GLDevice* device = m_device.get();
    device->MakeCurrent();
    for (const auto& variable : m_variables)
        variable->DropView();
    for (const auto& technique : m_techniques) {
        for (const auto& pass : technique->passes) {
            // Keeps the device from drawing with a name that is about to be deleted.
            device->ForgetProgram(pass->program);
            glDeleteProgram(pass->program);
        }
    }
    // Passes can share a shader, so shaders are deleted from the effect's own list, once each, and
    // not per pass.
    for (GLuint shader : m_shaders)
        glDeleteShader(shader);
    if (!m_samplers.empty())
        glDeleteSamplers(GLsizei(m_samplers.size()), m_samplers.data());
    GLState().Forget(); // deleted names fall back to 0 where they were bound
    // The dead effect waits in quarantine; its copies of the file need not wait with it.
    std::string().swap(m_source.vertexText);
    std::string().swap(m_source.fragmentText);
    m_device.Drop(this);
}

// A null or unknown name gives the invalid variable. Uniforms the compiler dropped are still
// found, because the list comes from the parsed source.
ID3D10EffectVariable* GLEffect::GetVariableByName(LPCSTR Name) {
    for (const auto& variable : m_variables)
        if (Name && variable->name() == Name)
            return variable->AsVariable();
    return m_invalidVariable.AsVariable();
}

// Returns the first technique of that name, or the invalid technique for a null or unknown one.
ID3D10EffectTechnique* GLEffect::GetTechniqueByName(LPCSTR Name) {
    for (const auto& technique : m_techniques) {
        D3D10_TECHNIQUE_DESC desc{};
        if (Name && SUCCEEDED(technique->GetDesc(&desc)) && std::strcmp(desc.Name, Name) == 0)
            return technique.get();
    }
    return &m_invalidTechnique;
}

ID3D10EffectTechnique* GLEffect::GetTechniqueByIndex(UINT Index) {
    return Index < m_techniques.size() ? m_techniques[Index].get() : &m_invalidTechnique;
}

} // namespace d3d10layer
