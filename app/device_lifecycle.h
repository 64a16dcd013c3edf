// The framework callbacks of the device lifecycle, and the mouse and keyboard callbacks.
#pragma once

#include "DXUT.h"

// Declares the functions DXUT calls as the device comes, changes and goes, and for each frame
// move, key and mouse event. Their signatures are DXUT's callback types, so they cannot change
// alone, and pUserContext is ignored by each.
bool CALLBACK OnDeviceChanging(DXUTDeviceSettings* pDeviceSettings, void* pUserContext);
bool CALLBACK IsDeviceAcceptable(UINT Adapter, UINT Output, D3D10_DRIVER_TYPE DeviceType,
                                 DXGI_FORMAT BackBufferFormat, bool bWindowed, void* pUserContext);
HRESULT CALLBACK OnD3D10DeviceCreated(ID3D10Device* pd3dDevice,
                                      const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
HRESULT CALLBACK OnD3D10SwapChainResized(ID3D10Device* pd3dDevice, IDXGISwapChain* pSwapChain,
                                         const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
// Pairs with OnD3D10SwapChainResized as destroyed does with created: a change of window size
// brings these two while the device and its textures live on.
void CALLBACK OnD3D10SwapChainReleasing(void* pUserContext);
void CALLBACK OnD3D10DeviceDestroyed(void* pUserContext);
void CALLBACK OnKeyboard(UINT nChar, bool bKeyDown, bool bAltDown, void* pUserContext);
void CALLBACK OnFrameMove(double fTime, float fElapsedTime, void* pUserContext);
void CALLBACK OnMouse(bool bLeftButtonDown, bool bRightButtonDown, bool bMiddleButtonDown,
                      bool bSideButton1Down, bool bSideButton2Down, int nMouseWheelDelta, int xPos, int yPos,
                      void* pUserContext);
