// Blend states: blending and colour write mask of the one render target.
#pragma once

#include "gl_device.h"

namespace d3d10layer {

class GLBlendState final : public Object<ID3D10BlendState, D3D10ObjectKind::BlendState> {
  public:
    GLBlendState(GLDevice* device, const D3D10_BLEND_DESC& desc) : m_device(device), m_desc(desc) {}
    void GetDevice(ID3D10Device** ppDevice) override { m_device.GetDevice(ppDevice); }
    void GetDesc(D3D10_BLEND_DESC* pDesc) override {
        if (pDesc)
            *pDesc = m_desc;
    }
    // Sets GL's blend and write-mask state for render target 0.
    void Bind(const FLOAT blendFactor[4]) const;
    // The platform's default: no blending, all channels written.
    static void BindDefault();
    GLDevice* device() const { return m_device.get(); }

  protected:
    void OnFinalRelease() override { m_device.Drop(this); }

  private:
    DeviceLink m_device;
    D3D10_BLEND_DESC m_desc;
};

} // namespace d3d10layer
