// 2D textures and texture arrays, and the shader-resource views that expose them.
#pragma once

#include "d3d10_platform.h"
#include "gl_device.h"
#include "gl_formats.h"

namespace d3d10layer {

class GLTexture2D final : public Object<ID3D10Texture2D, D3D10ObjectKind::Texture2D> {
  public:
    // pDesc is checked and MipLevels resolved by the caller.
    static HRESULT Create(GLDevice* device, const D3D10_TEXTURE2D_DESC& desc,
                          const D3D10_SUBRESOURCE_DATA* initialData, GLTexture2D** out);

    void GetDevice(ID3D10Device** ppDevice) override { m_device.GetDevice(ppDevice); }
    void GetDesc(D3D10_TEXTURE2D_DESC* pDesc) override {
        if (pDesc)
            *pDesc = m_desc;
    }
    HRESULT Read(UINT mipLevel, UINT arraySlice, D3D10TextureReadback* out);

    const D3D10_TEXTURE2D_DESC& desc() const { return m_desc; }
    GLuint name() const { return m_name; }
    GLenum target() const { return m_target; }
    const GLFormat& format() const { return *m_format; }
    GLDevice* device() const { return m_device.get(); }

  protected:
    void OnFinalRelease() override;

  private:
    GLTexture2D(GLDevice* device, const D3D10_TEXTURE2D_DESC& desc)
        : m_device(device), m_desc(desc), m_format(TextureFormat(desc.Format)) {}
    HRESULT Upload(const D3D10_SUBRESOURCE_DATA* initialData);

    DeviceLink m_device;
    D3D10_TEXTURE2D_DESC m_desc;
    const GLFormat* m_format;
    GLuint m_name = 0;
    GLenum m_target = GL_TEXTURE_2D;
};

// A view of all levels and slices of its texture, which it keeps alive: the view only names
// the texture's own GL object, since GL 3.3 has no texture views.
class GLShaderResourceView final
    : public Object<ID3D10ShaderResourceView, D3D10ObjectKind::ShaderResourceView> {
  public:
    GLShaderResourceView(GLTexture2D* texture, const D3D10_SHADER_RESOURCE_VIEW_DESC& desc);

    void GetDevice(ID3D10Device** ppDevice) override { m_texture->GetDevice(ppDevice); }
    void GetResource(ID3D10Resource** ppResource) override;
    void GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) override {
        if (pDesc)
            *pDesc = m_desc;
    }
    GLTexture2D* texture() const { return m_texture; }

  protected:
    void OnFinalRelease() override;

  private:
    GLTexture2D* m_texture;
    D3D10_SHADER_RESOURCE_VIEW_DESC m_desc;
};

GLShaderResourceView* AsGLView(ID3D10ShaderResourceView* view);

// A texture's one level as a render target or a depth buffer; it keeps the texture alive. While
// bound it stays the device's target: its release puts the back buffer back.
template <class Interface, D3D10ObjectKind Kind> class GLTargetView final : public Object<Interface, Kind> {
  public:
    explicit GLTargetView(GLTexture2D* texture) : m_texture(texture) { m_texture->AddRef(); }

    void GetDevice(ID3D10Device** ppDevice) override { m_texture->GetDevice(ppDevice); }
    void GetResource(ID3D10Resource** ppResource) override {
        if (!ppResource)
            return;
        m_texture->AddRef();
        *ppResource = m_texture;
    }
    GLTexture2D* texture() const { return m_texture; }

  protected:
    void OnFinalRelease() override {
        m_texture->device()->Forget(this);
        m_texture->ReleaseInternal();
    }

  private:
    GLTexture2D* m_texture;
};
using GLRenderTargetView = GLTargetView<ID3D10RenderTargetView, D3D10ObjectKind::RenderTargetView>;
using GLDepthStencilView = GLTargetView<ID3D10DepthStencilView, D3D10ObjectKind::DepthStencilView>;

} // namespace d3d10layer
