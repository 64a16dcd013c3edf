// A compiled effect: one GL program per pass, the variables with the values set on them, the
// sampling states as GL sampler objects.
#pragma once

#include "d3dx10_effect.h"
#include "effect_source.h"
#include "gl_device.h"

#include <memory>
#include <string>
#include <vector>

namespace d3d10layer {

class GLEffect;

// Writes a reason an effect does not load to standard error and keeps it for
// D3DX10LastEffectErrors; ClearEffectErrors starts each creation afresh.
void ReportEffectError(const std::string& text);
void ClearEffectErrors();
const std::string& LastEffectErrors();
class GLShaderResourceView;

enum class VariableKind { Invalid, Matrix, Scalar, ShaderResource, Other };

// One class serves every view of a variable; AsMatrix and the others hand out this object
// when the kind fits and the effect's invalid variable otherwise, as the platform does.
class EffectVariable final : public ID3D10EffectMatrixVariable,
                             public ID3D10EffectShaderResourceVariable,
                             public ID3D10EffectScalarVariable {
  public:
    EffectVariable(GLEffect* effect, VariableKind kind, std::string name, std::string glslType)
        : m_effect(effect), m_kind(kind), m_name(std::move(name)), m_glslType(std::move(glslType)) {}
    ~EffectVariable();
    EffectVariable(const EffectVariable&) = delete;
    EffectVariable& operator=(const EffectVariable&) = delete;

    BOOL IsValid() override { return m_kind != VariableKind::Invalid; }
    ID3D10EffectMatrixVariable* AsMatrix() override;
    ID3D10EffectShaderResourceVariable* AsShaderResource() override;
    ID3D10EffectScalarVariable* AsScalar() override;

    HRESULT SetMatrix(const float* pData) override;
    HRESULT GetMatrix(float* pData) override;
    HRESULT SetResource(ID3D10ShaderResourceView* pResource) override;
    HRESULT GetResource(ID3D10ShaderResourceView** ppResource) override;
    HRESULT SetFloat(float Value) override;
    HRESULT GetFloat(float* pValue) override;
    HRESULT SetInt(int Value) override;

    ID3D10EffectVariable* AsVariable() { return static_cast<ID3D10EffectMatrixVariable*>(this); }
    VariableKind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    const std::string& glslType() const { return m_glslType; }
    bool isSet() const { return m_set; }
    // Counts the changes of the value, so that a pass uploads only a value it has not seen.
    uint64_t version() const { return m_version; }
    const float* matrix() const { return m_matrix; }
    float scalar() const { return m_scalar; }
    GLShaderResourceView* view() const { return m_view; }
    void DropView();

  private:
    void SetScalar(float value);

    GLEffect* m_effect;
    VariableKind m_kind;
    std::string m_name;
    std::string m_glslType;
    bool m_set = false;
    uint64_t m_version = 0;
    float m_matrix[16] = {};
    float m_scalar = 0;
    GLShaderResourceView* m_view = nullptr;
};

struct PassTexture {
    EffectVariable* variable;
    GLint unit;
    GLuint sampler; // the pass's sampling state for it, or the default one
    GLenum target;  // what the GLSL sampler type expects
};

struct PassUniform {
    EffectVariable* variable;
    GLint location;
    uint64_t uploadedVersion = 0; // the variable's version last uploaded to this program
};

class EffectPass final : public ID3D10EffectPass {
  public:
    EffectPass(GLEffect* effect, const PassSource* source) : m_effect(effect), m_source(source) {}
    ~EffectPass() = default;
    EffectPass(const EffectPass&) = delete;
    EffectPass& operator=(const EffectPass&) = delete;
    BOOL IsValid() override { return m_source != nullptr; }
    HRESULT GetDesc(D3D10_PASS_DESC* pDesc) override;
    HRESULT Apply(UINT Flags) override;

    GLuint program = 0;
    std::vector<PassUniform> uniforms;
    std::vector<PassTexture> textures;

  private:
    GLEffect* m_effect;
    const PassSource* m_source;
};

class EffectTechnique final : public ID3D10EffectTechnique {
  public:
    EffectTechnique(GLEffect* effect, const TechniqueSource* source) : m_effect(effect), m_source(source) {}
    ~EffectTechnique() = default;
    EffectTechnique(const EffectTechnique&) = delete;
    EffectTechnique& operator=(const EffectTechnique&) = delete;
    BOOL IsValid() override { return m_source != nullptr; }
    HRESULT GetDesc(D3D10_TECHNIQUE_DESC* pDesc) override;
    ID3D10EffectPass* GetPassByIndex(UINT Index) override;
    ID3D10EffectPass* GetPassByName(LPCSTR Name) override;

    std::vector<std::unique_ptr<EffectPass>> passes;

  private:
    GLEffect* m_effect;
    const TechniqueSource* m_source;
};

class GLEffect final : public Object<ID3D10Effect, D3D10ObjectKind::Effect> {
  public:
    // Parses, compiles and links; the reason for a failure is on standard error.
    static HRESULT Create(GLDevice* device, const std::string& path, const std::string& text, GLEffect** out);

    BOOL IsValid() override { return TRUE; }
    ID3D10EffectVariable* GetVariableByName(LPCSTR Name) override;
    ID3D10EffectTechnique* GetTechniqueByName(LPCSTR Name) override;
    ID3D10EffectTechnique* GetTechniqueByIndex(UINT Index) override;

    GLDevice* device() const { return m_device.get(); }
    EffectVariable* invalidVariable() { return &m_invalidVariable; }
    EffectPass* invalidPass() { return &m_invalidPass; }
    const std::vector<uint8_t>& inputSignature() const { return m_signature; }
    float maxAnisotropy() const { return m_device.get()->maxAnisotropy(); }

  protected:
    void OnFinalRelease() override;

  private:
    explicit GLEffect(GLDevice* device)
        : m_device(device), m_invalidVariable(this, VariableKind::Invalid, "", ""),
          m_invalidPass(this, nullptr), m_invalidTechnique(this, nullptr) {}
    HRESULT Build(const std::string& path, const std::string& text);
    GLuint Shader(GLenum stage, const std::string& entry, const std::string& path, const std::string& where,
                  bool readsTarget = false);
    GLuint SamplerObject(const SamplingState& state);

    DeviceLink m_device;
    EffectSource m_source;
    std::vector<std::unique_ptr<EffectVariable>> m_variables;
    std::vector<std::unique_ptr<EffectTechnique>> m_techniques;
    EffectVariable m_invalidVariable;
    EffectPass m_invalidPass;
    EffectTechnique m_invalidTechnique;
    std::vector<uint8_t> m_signature;
    std::vector<GLuint> m_shaders;
    std::vector<GLuint> m_samplers;
    GLuint m_defaultSampler = 0;
    GLuint m_pointSampler = 0;
};

} // namespace d3d10layer
