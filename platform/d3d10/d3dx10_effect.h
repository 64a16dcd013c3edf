// Effects: compiling an effect file (GLSL 330 with technique, pass and sampling-state blocks)
// and driving its variables, techniques and passes. docs/effect-format.md describes the file.
#pragma once

#include "d3d10.h"

#include <string>

struct D3D10_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
// Accepted only as null: the layer has no include handler, effect pool, thread pump or blob.
struct ID3D10Include;
struct ID3D10EffectPool;
struct ID3DX10ThreadPump;
struct ID3D10Blob;

struct D3D10_PASS_DESC {
    LPCSTR Name;
    UINT Annotations;
    BYTE* pIAInputSignature;
    SIZE_T IAInputSignatureSize;
    UINT StencilRef;
    UINT SampleMask;
    FLOAT BlendFactor[4];
};

struct D3D10_TECHNIQUE_DESC {
    LPCSTR Name;
    UINT Passes;
    UINT Annotations;
};

struct ID3D10EffectMatrixVariable;
struct ID3D10EffectShaderResourceVariable;
struct ID3D10EffectScalarVariable;

// Variables, techniques and passes belong to their effect and are never released; they are
// invalid once the effect is. Look-ups of unknown names give an object whose IsValid is FALSE
// and whose setters fail with E_FAIL.
struct ID3D10EffectVariable {
    virtual BOOL IsValid() = 0;
    virtual ID3D10EffectMatrixVariable* AsMatrix() = 0;
    virtual ID3D10EffectShaderResourceVariable* AsShaderResource() = 0;
    virtual ID3D10EffectScalarVariable* AsScalar() = 0;

  protected:
    ~ID3D10EffectVariable() = default;
};

struct ID3D10EffectMatrixVariable : ID3D10EffectVariable {
    // 16 floats row by row, in the column-vector convention (the translation at 3, 7, 11).
    virtual HRESULT SetMatrix(const float* pData) = 0;
    virtual HRESULT GetMatrix(float* pData) = 0;

  protected:
    ~ID3D10EffectMatrixVariable() = default;
};

struct ID3D10EffectShaderResourceVariable : ID3D10EffectVariable {
    // The effect keeps a reference to the view until another is set or the effect is released.
    virtual HRESULT SetResource(ID3D10ShaderResourceView* pResource) = 0;
    virtual HRESULT GetResource(ID3D10ShaderResourceView** ppResource) = 0;

  protected:
    ~ID3D10EffectShaderResourceVariable() = default;
};

struct ID3D10EffectScalarVariable : ID3D10EffectVariable {
    virtual HRESULT SetFloat(float Value) = 0;
    virtual HRESULT GetFloat(float* pValue) = 0;
    virtual HRESULT SetInt(int Value) = 0;

  protected:
    ~ID3D10EffectScalarVariable() = default;
};

struct ID3D10EffectPass {
    virtual BOOL IsValid() = 0;
    virtual HRESULT GetDesc(D3D10_PASS_DESC* pDesc) = 0;
    // Binds the pass's program and commits every variable's value, the textures with the
    // pass's sampling states, and the pass's pipeline state. Flags must be 0.
    virtual HRESULT Apply(UINT Flags) = 0;

  protected:
    ~ID3D10EffectPass() = default;
};

struct ID3D10EffectTechnique {
    virtual BOOL IsValid() = 0;
    virtual HRESULT GetDesc(D3D10_TECHNIQUE_DESC* pDesc) = 0;
    virtual ID3D10EffectPass* GetPassByIndex(UINT Index) = 0;
    virtual ID3D10EffectPass* GetPassByName(LPCSTR Name) = 0;

  protected:
    ~ID3D10EffectTechnique() = default;
};

struct ID3D10Effect : IUnknown {
    virtual BOOL IsValid() = 0;
    virtual ID3D10EffectVariable* GetVariableByName(LPCSTR Name) = 0;
    virtual ID3D10EffectTechnique* GetTechniqueByName(LPCSTR Name) = 0;
    virtual ID3D10EffectTechnique* GetTechniqueByIndex(UINT Index) = 0;
};

// Compiles every pass of the file into one GL program. The profile ("fx_4_0") and both flag
// words are accepted as given. Fails with HRESULT_FILE_NOT_FOUND when the file does not open
// and E_FAIL when it does not parse, compile or link; the reason, with the file and line, goes
// to standard error. pDefines, pInclude, pEffectPool and pPump must be null (E_INVALIDARG);
// *ppErrors, when asked for, is set to null: the log goes to standard error instead.
HRESULT D3DX10CreateEffectFromFileW(LPCWSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                    ID3D10Include* pInclude, LPCSTR pProfile, UINT HLSLFlags, UINT FXFlags,
                                    ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                    ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                    HRESULT* pHResult);

// Why the last D3DX10CreateEffectFromFile of this thread failed, as it wrote it to standard
// error (the file and line first); empty after one that succeeded. The layer's stand-in for the
// error blob, for a caller that shows the reason where standard error is not seen.
std::string D3DX10LastEffectErrors();

// The same from a narrow path, for tools and tests.
HRESULT D3DX10CreateEffectFromFileA(LPCSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                    ID3D10Include* pInclude, LPCSTR pProfile, UINT HLSLFlags, UINT FXFlags,
                                    ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                    ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                    HRESULT* pHResult);
