// The dialog resource manager: the controls' font atlas and the GL objects that draw the dialogs.
#include "DXUTgui.h"

#include "draw_list_renderer.h"
#include "font_lookup.h"
#include "framework_debug.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace {
// Arial at this height fits one row of the list boxes' 14-pixel rows.
constexpr float kControlFontPixels = 13.0f;
// Latin letters of file names, and the punctuation the panel writes: dashes, quotes, the bullet,
// the ellipsis that marks a shortened text.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0};
} // namespace

CDXUTDialogResourceManager::CDXUTDialogResourceManager()
    : m_Renderer(std::make_unique<DrawListRenderer>()), m_Shared(std::make_unique<ImDrawListSharedData>()) {
    // ImGui's own defaults; without them rounded corners divide by zero.
    m_Shared->CurveTessellationTol = 1.25f;
    m_Shared->SetCircleTessellationMaxError(0.30f);
}

// GL names are not freed here: the context is gone by the time static objects are destroyed.
CDXUTDialogResourceManager::~CDXUTDialogResourceManager() = default;

float CDXUTDialogResourceManager::GetFontSize() const {
    return kControlFontPixels;
}

void* CDXUTDialogResourceManager::GetFontTexture() const {
    return m_Atlas ? m_Atlas->TexID : nullptr;
}

HRESULT CDXUTDialogResourceManager::OnD3D10CreateDevice(ID3D10Device* pd3dDevice) {
    if (!pd3dDevice)
        return E_INVALIDARG;
    HRESULT injected = S_OK;
    if (FrameworkFaultFires(FrameworkFaultPoint::DialogResourceManagerCreate, &injected))
        return injected;
    if (m_DeviceReady)
        OnD3D10DestroyDevice();

    // The atlas is built once; only its texture belongs to the device.
    if (!m_Atlas) {
        m_Atlas = std::make_unique<ImFontAtlas>();
        const std::string file = FindFontFile("Arial", 400, false);
        ImFontConfig config;
        config.PixelSnapH = true;
        config.OversampleH = 2;
        if (!file.empty())
            m_Font = m_Atlas->AddFontFromFileTTF(file.c_str(), kControlFontPixels, &config, kGlyphRanges);
        if (!m_Font) // no outline font installed: ImGui's built-in bitmap font still draws
            m_Font = m_Atlas->AddFontDefault();
        if (!m_Atlas->Build()) {
            m_Atlas.reset();
            m_Font = nullptr;
            return E_FAIL;
        }
    }
    if (!CreateAtlasTexture(*m_Atlas) || !m_Renderer->create()) {
        DestroyAtlasTexture(*m_Atlas);
        m_Renderer->destroy();
        return E_FAIL;
    }
    m_Shared->TexUvWhitePixel = m_Atlas->TexUvWhitePixel;
    m_Shared->TexUvLines = m_Atlas->TexUvLines;
    m_Shared->Font = m_Font;
    m_Shared->FontSize = kControlFontPixels;
    m_Shared->InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill;
    m_DeviceReady = true;
    return S_OK;
}

HRESULT CDXUTDialogResourceManager::OnD3D10ResizedSwapChain(ID3D10Device*,
                                                            const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc) {
    if (!pBackBufferSurfaceDesc)
        return E_INVALIDARG;
    HRESULT injected = S_OK;
    if (FrameworkFaultFires(FrameworkFaultPoint::DialogResourceManagerResize, &injected))
        return injected;
    m_BackBufferWidth = pBackBufferSurfaceDesc->Width;
    m_BackBufferHeight = pBackBufferSurfaceDesc->Height;
    m_Shared->ClipRectFullscreen =
        ImVec4(0, 0, static_cast<float>(m_BackBufferWidth), static_cast<float>(m_BackBufferHeight));
    return S_OK;
}

void CDXUTDialogResourceManager::OnD3D10ReleasingSwapChain() {}

void CDXUTDialogResourceManager::OnD3D10DestroyDevice() {
    if (m_Atlas)
        DestroyAtlasTexture(*m_Atlas);
    m_Renderer->destroy();
    m_DeviceReady = false;
}

bool CDXUTDialogResourceManager::MsgProc(HWND, UINT, WPARAM, LPARAM) {
    return false;
}

void CDXUTDialogResourceManager::RegisterDialog(CDXUTDialog* pDialog) {
    if (std::find(m_Dialogs.begin(), m_Dialogs.end(), pDialog) == m_Dialogs.end())
        m_Dialogs.push_back(pDialog);
}

void CDXUTDialogResourceManager::UnregisterDialog(CDXUTDialog* pDialog) {
    m_Dialogs.erase(std::remove(m_Dialogs.begin(), m_Dialogs.end(), pDialog), m_Dialogs.end());
}
