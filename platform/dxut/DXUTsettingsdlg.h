// The device-settings dialog object. It follows the device like every dialog; this framework never
// shows it, so it draws nothing and takes no message.
#pragma once

#include "DXUTgui.h"

class CD3DSettingsDlg {
  public:
    void Init(CDXUTDialogResourceManager* pManager);
    // E_INVALIDARG for a null device, or when Init has not been called.
    HRESULT OnD3D10CreateDevice(ID3D10Device* pd3dDevice);
    HRESULT OnD3D10ResizedSwapChain(ID3D10Device* pd3dDevice,
                                    const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc);
    void OnD3D10DestroyDevice();
    HRESULT OnRender(float fElapsedTime);
    LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool IsActive() const { return m_bActive; }
    void SetActive(bool bActive) { m_bActive = bActive; }
    CDXUTDialogResourceManager* GetManager() const { return m_pManager; }
    bool HasDevice() const { return m_bHasDevice; }

  private:
    CDXUTDialogResourceManager* m_pManager = nullptr;
    bool m_bActive = false;
    bool m_bHasDevice = false;
};
