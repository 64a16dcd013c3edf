// Creating an effect from a file.
#include "d3dx10_effect.h"

#include "gl_effect.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using d3d10layer::Refuse;

namespace {

// File names are handed over as wide strings; the file system takes UTF-8.
std::string Utf8(LPCWSTR wide) {
    std::string out;
    for (; *wide; ++wide) {
        // Each wide character is taken as one whole code point and written as one to four bytes:
        // the lead byte carries the top bits, each byte after it six more. The string must be
        // non-null and end in a zero.
        const uint32_t c = uint32_t(*wide);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00E9 takes this branch: 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29,
            // giving 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

HRESULT D3DX10CreateEffectFromFileA(LPCSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                    ID3D10Include* pInclude, LPCSTR pProfile, UINT HLSLFlags, UINT FXFlags,
                                    ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                    ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                    HRESULT* pHResult) {
    static const char kCall[] = "D3DX10CreateEffectFromFile";
    // The profile and the flags select nothing here: there is one kind of effect file.
    (void)pProfile;
    (void)HLSLFlags;
    (void)FXFlags;
    // Every exit goes through here, so that *pHResult, when asked for, holds the same code as the
    // return value.
    const auto finish = [pHResult](HRESULT hr) {
        if (pHResult)
            *pHResult = hr;
        return hr;
    };
    // Cleared before the first check, so that the text left afterwards belongs to this call and
    // not to an earlier failure.
    d3d10layer::ClearEffectErrors();
    if (ppErrors)
        *ppErrors = nullptr;
    // Set to null before the checks: every failure below then leaves the caller with null rather
    // than an old pointer.
    if (ppEffect)
        *ppEffect = nullptr;
    if (!pFileName || !ppEffect)
        return finish(Refuse(E_INVALIDARG, kCall, "no file name or no place for the effect"));
    if (pDefines || pInclude || pEffectPool || pPump)
        return finish(
            Refuse(E_INVALIDARG, kCall, "macros, include handlers, pools and pumps are not offered"));
    d3d10layer::GLDevice* device = d3d10layer::AsGLDevice(pDevice);
    if (!device)
        return finish(Refuse(E_INVALIDARG, kCall, "no device of this layer"));
    HRESULT hr = S_OK;
    // A fault that fires reports its code through hr, and the call ends before the file is opened.
    if (d3d10layer::FaultFires(D3D10FaultPoint::CreateEffect, &hr))
        return finish(hr);
    std::ifstream file(pFileName, std::ios::binary);
    if (!file) {
        d3d10layer::ReportEffectError(std::string(pFileName) + ": cannot open the effect file\n");
        return finish(HRESULT_FILE_NOT_FOUND);
    }
    std::ostringstream text;
    text << file.rdbuf();
    // GL objects are made in whichever context is current, so the device's own must be current
    // before Create runs.
    device->MakeCurrent();
    d3d10layer::GLEffect* effect = nullptr;
    hr = d3d10layer::GLEffect::Create(device, pFileName, text.str(), &effect);
    if (SUCCEEDED(hr))
        *ppEffect = effect;
    return finish(hr);
}

std::string D3DX10LastEffectErrors() {
    return d3d10layer::LastEffectErrors();
}

HRESULT D3DX10CreateEffectFromFileW(LPCWSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                    ID3D10Include* pInclude, LPCSTR pProfile, UINT HLSLFlags, UINT FXFlags,
                                    ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                    ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                    HRESULT* pHResult) {
    // A null name stays null, so that the narrow call refuses it with E_INVALIDARG instead of
    // trying to open an empty path. The local string keeps the bytes alive for the whole call.
    const std::string name = pFileName ? Utf8(pFileName) : std::string();
    return D3DX10CreateEffectFromFileA(pFileName ? name.c_str() : nullptr, pDefines, pInclude, pProfile,
                                       HLSLFlags, FXFlags, pDevice, pEffectPool, pPump, ppEffect, ppErrors,
                                       pHResult);
}
