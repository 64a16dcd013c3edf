// The D3DX10 sprite: a batch that text is drawn into between Begin and End.
#pragma once

#include "windows_types.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

struct ID3D10Device;
class DrawListRenderer;

#define D3DX10_SPRITE_SORT_TEXTURE 0x01u
#define D3DX10_SPRITE_SAVE_STATE 0x10u
#define D3DX10_SPRITE_ADDREF_TEXTURES 0x20u

// Reference counted: Release frees it at zero. Its GL objects belong to the device's context, so it
// must be released before that context goes away (the device's destruction callback does that).
class ID3DX10Sprite {
  public:
    ULONG AddRef();
    ULONG Release();

    // Text drawn through a font with this sprite between Begin and End is collected and drawn at
    // Flush or End, in the order it was given.
    HRESULT Begin(UINT flags);
    HRESULT Flush();
    HRESULT End();

    bool inBatch() const { return inBatch_; }
    // The batch that fonts add to; valid between Begin and End.
    ImDrawList& batch() { return *batch_; }

    static int liveCount();

  private:
    friend HRESULT D3DX10CreateSprite(ID3D10Device*, UINT, ID3DX10Sprite**);
    ID3DX10Sprite();
    ~ID3DX10Sprite();

    ULONG refCount_ = 1;
    bool inBatch_ = false;
    ImDrawListSharedData shared_;
    std::unique_ptr<ImDrawList> batch_;
    std::unique_ptr<DrawListRenderer> renderer_;
};
typedef ID3DX10Sprite* LPD3DX10SPRITE;

// cDeviceBufferSize is the batch size in sprites; batches here grow as needed, so it only has to be
// positive or 0 (the default). Fails with E_INVALIDARG for a null device or result pointer, and with
// E_FAIL when the GL objects cannot be made.
HRESULT D3DX10CreateSprite(ID3D10Device* pDevice, UINT cDeviceBufferSize, ID3DX10Sprite** ppSprite);
