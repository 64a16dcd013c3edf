// The D3DX10 sprite as an ImGui draw list that is drawn at Flush and End.
#include "d3dx10_sprite.h"

#include "draw_list_renderer.h"
#include "framework_debug.h"

namespace {
// Collects the text of fonts into one ImGui draw list and renders it on request. Begin opens the
// list, fonts append to it through batch(), Flush draws and reopens it, and End draws and closes
// it. A call out of that order fails with E_FAIL and changes nothing.
int g_LiveSprites = 0;
}

ID3DX10Sprite::ID3DX10Sprite()
    : batch_(std::make_unique<ImDrawList>(&shared_)), renderer_(std::make_unique<DrawListRenderer>()) {
    ++g_LiveSprites;
}

// Needs the GL context to be current, because destroy deletes GL names.
ID3DX10Sprite::~ID3DX10Sprite() {
    renderer_->destroy();
    --g_LiveSprites;
}

int ID3DX10Sprite::liveCount() {
    return g_LiveSprites;
}

ULONG ID3DX10Sprite::AddRef() {
    return ++refCount_;
}

ULONG ID3DX10Sprite::Release() {
    const ULONG left = --refCount_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ID3DX10Sprite::Begin(UINT) {
    if (inBatch_)
        return E_FAIL;
    // The full-screen clip is taken once here and kept across Flush, so the viewport should be set
    // before Begin.
    const ImVec2 size = CurrentViewportSize();
    shared_.ClipRectFullscreen = ImVec4(0, 0, size.x, size.y);
    batch_->_ResetForNewFrame();
    batch_->PushClipRectFullScreen();
    inBatch_ = true;
    return S_OK;
}

HRESULT ID3DX10Sprite::Flush() {
    if (!inBatch_)
        return E_FAIL;
    renderer_->render(*batch_);
    // The reset drops what was drawn and the clip stack with it, so the clip is pushed again for
    // text that follows.
    batch_->_ResetForNewFrame();
    batch_->PushClipRectFullScreen();
    return S_OK;
}

HRESULT ID3DX10Sprite::End() {
    if (!inBatch_)
        return E_FAIL;
    renderer_->render(*batch_);
    batch_->_ResetForNewFrame();
    inBatch_ = false;
    return S_OK;
}

HRESULT D3DX10CreateSprite(ID3D10Device* pDevice, UINT, ID3DX10Sprite** ppSprite) {
    if (!ppSprite)
        return E_INVALIDARG;
    *ppSprite = nullptr;
    if (!pDevice)
        return E_INVALIDARG;
    HRESULT injected = S_OK;
    if (FrameworkFaultFires(FrameworkFaultPoint::CreateSprite, &injected))
        return injected;
    auto* sprite = new ID3DX10Sprite();
    if (!sprite->renderer_->create()) {
        sprite->Release();
        return E_FAIL;
    }
    *ppSprite = sprite;
    return S_OK;
}
