// The device-settings dialog object's lifecycle.
#include "DXUTsettingsdlg.h"

#include "framework_debug.h"

// Keeps the resource manager and a flag for whether there is a device. Init has to come before
// OnD3D10CreateDevice, which fails with E_INVALIDARG without a manager. The create and resize
// callbacks return the injected result when their fault point fires.
void CD3DSettingsDlg::Init(CDXUTDialogResourceManager* pManager) {
    m_pManager = pManager;
}

HRESULT CD3DSettingsDlg::OnD3D10CreateDevice(ID3D10Device* pd3dDevice) {
    if (!pd3dDevice || !m_pManager)
        return E_INVALIDARG;
    HRESULT injected = S_OK;
    if (FrameworkFaultFires(FrameworkFaultPoint::SettingsDialogCreate, &injected))
        return injected;
    // Set only once nothing can fail any more, so a failed call leaves the flag as it was.
    m_bHasDevice = true;
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnD3D10ResizedSwapChain(ID3D10Device*,
                                                 const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc) {
    if (!pBackBufferSurfaceDesc)
        return E_INVALIDARG;
    HRESULT injected = S_OK;
    if (FrameworkFaultFires(FrameworkFaultPoint::SettingsDialogResize, &injected))
        return injected;
    return S_OK;
}

void CD3DSettingsDlg::OnD3D10DestroyDevice() {
    m_bHasDevice = false;
}

HRESULT CD3DSettingsDlg::OnRender(float) {
    return S_OK;
}

LRESULT CD3DSettingsDlg::MsgProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
