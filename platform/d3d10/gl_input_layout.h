// Input layouts: where each vertex attribute comes from, at the location of its semantic.
#pragma once

#include "gl_device.h"

#include <vector>

namespace d3d10layer {

// Keeps the finished attribute list of an input layout as plain data. The layout takes the vector
// over when it is constructed and then only lends it out by const reference, so the list stays
// fixed while the layout lives. It owns no GL object, so its final release only drops the device
// link.
struct VertexAttribute {
    GLuint location;
    UINT slot;
    UINT offset;
    GLint components;
    GLenum type;
    GLboolean normalized;
    GLuint divisor;
};

class GLInputLayout final : public Object<ID3D10InputLayout, D3D10ObjectKind::InputLayout> {
  public:
    GLInputLayout(GLDevice* device, std::vector<VertexAttribute> attributes)
        : m_device(device), m_attributes(std::move(attributes)) {}
    void GetDevice(ID3D10Device** ppDevice) override { m_device.GetDevice(ppDevice); }
    const std::vector<VertexAttribute>& attributes() const { return m_attributes; }
    GLDevice* device() const { return m_device.get(); }

  protected:
    void OnFinalRelease() override { m_device.Drop(this); }

  private:
    DeviceLink m_device;
    std::vector<VertexAttribute> m_attributes;
};

} // namespace d3d10layer
