// Vertex and index buffers.
#pragma once

#include "gl_device.h"

namespace d3d10layer {

// Owns one GL buffer object for vertices or indices: Create makes it through the private
// constructor and uploads the data, draws read its name, and the final release deletes it with the
// device's context current.
class GLBuffer final : public Object<ID3D10Buffer, D3D10ObjectKind::Buffer> {
  public:
    static HRESULT Create(GLDevice* device, const D3D10_BUFFER_DESC& desc,
                          const D3D10_SUBRESOURCE_DATA* initialData, GLBuffer** out);
    void GetDevice(ID3D10Device** ppDevice) override { m_device.GetDevice(ppDevice); }
    void GetDesc(D3D10_BUFFER_DESC* pDesc) override {
        if (pDesc)
            *pDesc = m_desc;
    }
    GLuint name() const { return m_name; }
    const D3D10_BUFFER_DESC& desc() const { return m_desc; }
    GLDevice* device() const { return m_device.get(); }

  protected:
    void OnFinalRelease() override;

  private:
    GLBuffer(GLDevice* device, const D3D10_BUFFER_DESC& desc) : m_device(device), m_desc(desc) {}
    DeviceLink m_device;
    D3D10_BUFFER_DESC m_desc;
    // Stays 0 until glGenBuffers has run; 0 means nothing to delete.
    GLuint m_name = 0;
};

} // namespace d3d10layer
