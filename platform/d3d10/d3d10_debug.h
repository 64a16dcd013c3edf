// Live-object counts, Release bookkeeping and fault injection, for tests.
#pragma once

#include "windows_types.h"

#include <cstdint>

enum class D3D10ObjectKind : int {
    Device,
    Texture2D,
    ShaderResourceView,
    Buffer,
    InputLayout,
    BlendState,
    RenderTargetView,
    DepthStencilView,
    Effect,
    Count
};

// Objects of a kind that exist now (the back buffer's two views count with their device).
int D3D10DebugLiveCount(D3D10ObjectKind kind);
int D3D10DebugLiveTotal();
// Calls of Release made from outside the layer on objects of a kind, since program start.
int64_t D3D10DebugReleaseCalls(D3D10ObjectKind kind);
// Release called on an object that no longer exists (a double release). The layer recognises
// the pointer before touching it, counts the fault and writes it to standard error.
int64_t D3D10DebugDeadReleases();

// Calls whose failure the layer can be told to fake.
enum class D3D10FaultPoint : int {
    CreateDevice,
    CreateTexture2D,
    CreateShaderResourceView,
    CreateBuffer,
    CreateInputLayout,
    CreateBlendState,
    CreateEffect,      // D3DX10CreateEffectFromFileW
    PassGetDesc,       // ID3D10EffectPass::GetDesc
    EffectSetResource, // ID3D10EffectShaderResourceVariable::SetResource
    EffectSetMatrix,
    EffectSetFloat,
    Count
};

// The nth call (1 = the next one) of that point from now on fails with result, before any GL
// call and with nothing created. One pending fault per point; n = 0 clears it.
void D3D10DebugFailNthCall(D3D10FaultPoint point, int n, HRESULT result = E_FAIL);
void D3D10DebugClearFaults();
