// The device: its GL context, back buffer, pipeline state of the input assembler and the
// output merger, clears and the indexed draw.
#pragma once

#include "d3d10.h"
#include "egl_context.h"
#include "layer_object.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace d3d10layer {

class GLDevice;
class GLInputLayout;
class GLBlendState;
class GLBuffer;
class GLTexture2D;
template <class Interface, D3D10ObjectKind Kind> class GLTargetView;
using GLRenderTargetView = GLTargetView<ID3D10RenderTargetView, D3D10ObjectKind::RenderTargetView>;
using GLDepthStencilView = GLTargetView<ID3D10DepthStencilView, D3D10ObjectKind::DepthStencilView>;

// A view of the back buffer; it lives exactly as long as its device.
template <class Interface, D3D10ObjectKind Kind> class BackBufferView : public Object<Interface, Kind> {
  public:
    explicit BackBufferView(GLDevice* device) : m_device(device) {}
    void GetDevice(ID3D10Device** ppDevice) override;
    // The back buffer is no resource object of its own here.
    void GetResource(ID3D10Resource** ppResource) override {
        if (ppResource)
            *ppResource = nullptr;
    }
    GLDevice* device() const { return m_device; }

  protected:
    void OnFinalRelease() override {}

  private:
    GLDevice* m_device;
};

using BackBufferRTV = BackBufferView<ID3D10RenderTargetView, D3D10ObjectKind::RenderTargetView>;
using BackBufferDSV = BackBufferView<ID3D10DepthStencilView, D3D10ObjectKind::DepthStencilView>;

constexpr UINT kInputSlots = 16;

class GLDevice final : public Object<ID3D10Device, D3D10ObjectKind::Device> {
  public:
    // Offscreen: own EGL context and an FBO. On current context: framebuffer 0.
    static HRESULT Create(D3D10_DRIVER_TYPE driver, bool offscreen, UINT width, UINT height, GLDevice** out);

    HRESULT CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData,
                            ID3D10Texture2D** ppTexture2D) override;
    HRESULT CreateShaderResourceView(ID3D10Resource* pResource, const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                     ID3D10ShaderResourceView** ppSRView) override;
    HRESULT CreateBuffer(const D3D10_BUFFER_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData,
                         ID3D10Buffer** ppBuffer) override;
    HRESULT CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                              const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                              ID3D10InputLayout** ppInputLayout) override;
    HRESULT CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc,
                             ID3D10BlendState** ppBlendState) override;
    HRESULT CreateRenderTargetView(ID3D10Resource* pResource, const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                   ID3D10RenderTargetView** ppRTView) override;
    HRESULT CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                   ID3D10DepthStencilView** ppDepthStencilView) override;

    void ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) override;
    void ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth,
                               UINT8 Stencil) override;
    void OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) override;
    void OMSetRenderTargets(UINT NumViews, ID3D10RenderTargetView* const* ppRenderTargetViews,
                            ID3D10DepthStencilView* pDepthStencilView) override;
    void IASetInputLayout(ID3D10InputLayout* pInputLayout) override;
    void IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers,
                            const UINT* pStrides, const UINT* pOffsets) override;
    void IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) override;
    void IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) override;
    void DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) override;

    void MakeCurrent() const { m_egl.MakeCurrent(); }
    void ResizeBackBuffer(UINT width, UINT height);
    HRESULT ReadBackBuffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height);
    HRESULT CopyBackBuffer(ID3D10Texture2D* target, UINT x, UINT y, UINT width, UINT height);
    HRESULT CopyToBackBuffer(ID3D10Texture2D* source, UINT x, UINT y, UINT width, UINT height, UINT toX, UINT toY);
    BackBufferRTV* renderTargetView() const { return m_rtv.get(); }
    BackBufferDSV* depthStencilView() const { return m_dsv.get(); }
    D3D10_DRIVER_TYPE driverType() const { return m_driver; }
    const char* rendererName() const { return m_renderer.c_str(); }
    bool clipControl() const { return m_clipControl; }
    bool readsTargetInShaders() const { return m_readsTarget; }
    bool flipsTargets() const { return m_flipTargets; }
    float maxAnisotropy() const { return m_maxAnisotropy; }

    // The program the last pass Apply bound; the draw uses it.
    void SetAppliedProgram(GLuint program) { m_appliedProgram = program; }
    void ForgetProgram(GLuint program) {
        if (m_appliedProgram == program)
            m_appliedProgram = 0;
        m_drawnPrograms.erase(program); // GL hands the name out again
    }
    // True once, after draws that used a program for the first time: llvmpipe compiles a program
    // at its first draw, so the compiler ran since the last call.
    bool TakeFirstDrawsOfPrograms() { return std::exchange(m_firstDrawsOfPrograms, false); }
    // A child that dies is unbound from every pipeline slot first.
    void Forget(const void* child);

  protected:
    void OnFinalRelease() override;

  private:
    GLDevice() = default;
    HRESULT Init(D3D10_DRIVER_TYPE driver, bool offscreen, UINT width, UINT height);
    void AllocateBackBuffer();
    void BindBackBuffer() const;
    // The target that draws go to: the back buffer or the bound texture views.
    void BindTarget() const;
    // Clears the back buffer (no texture) or a texture's view; ClearTexture clears one through a
    // framebuffer of its own, bound or not.
    void Clear(const GLTexture2D* texture, bool bound, GLenum attachment, GLbitfield bits);
    void ClearTexture(const GLTexture2D* texture, GLenum attachment, GLbitfield bits);
    void SetUpVertexArray();

    // What the vertex array was last specified from.
    struct VertexSetup {
        const GLInputLayout* layout = nullptr;
        const GLBuffer* indexBuffer = nullptr;
        const GLBuffer* buffers[kInputSlots] = {};
        UINT strides[kInputSlots] = {};
        UINT offsets[kInputSlots] = {};
        bool operator==(const VertexSetup& o) const {
            return layout == o.layout && indexBuffer == o.indexBuffer &&
                   std::equal(buffers, buffers + kInputSlots, o.buffers) &&
                   std::equal(strides, strides + kInputSlots, o.strides) &&
                   std::equal(offsets, offsets + kInputSlots, o.offsets);
        }
        bool refers(const void* object) const {
            return layout == object || indexBuffer == object ||
                   std::find(buffers, buffers + kInputSlots, object) != buffers + kInputSlots;
        }
    };

    D3D10_DRIVER_TYPE m_driver = D3D10_DRIVER_TYPE_HARDWARE;
    bool m_offscreen = false;
    EglContext m_egl;
    std::string m_renderer;
    bool m_clipControl = false;
    bool m_readsTarget = false; // GL_EXT_shader_framebuffer_fetch
    bool m_flipTargets = false; // texture targets are drawn as the window's framebuffer is
    float m_maxAnisotropy = 1.0f;
    UINT m_width = 0;
    UINT m_height = 0;
    GLuint m_fbo = 0;
    GLuint m_copyFbo = 0;   // reads a texture for CopyToBackBuffer
    GLuint m_copyToFbo = 0; // draws into a texture for CopyBackBuffer
    GLuint m_targetFbo = 0; // the bound texture views
    GLuint m_clearFbo = 0;  // a texture's view being cleared
    // Null: the back buffer (with its depth) is the target.
    const GLRenderTargetView* m_targetColor = nullptr;
    const GLDepthStencilView* m_targetDepth = nullptr;
    GLuint m_colorBuffer = 0;
    GLuint m_depthBuffer = 0;
    GLuint m_vao = 0;
    std::unique_ptr<BackBufferRTV> m_rtv;
    std::unique_ptr<BackBufferDSV> m_dsv;

    GLInputLayout* m_inputLayout = nullptr;
    GLBuffer* m_vertexBuffers[kInputSlots] = {};
    UINT m_strides[kInputSlots] = {};
    UINT m_offsets[kInputSlots] = {};
    GLBuffer* m_indexBuffer = nullptr;
    DXGI_FORMAT m_indexFormat = DXGI_FORMAT_R32_UINT;
    UINT m_indexOffset = 0;
    D3D10_PRIMITIVE_TOPOLOGY m_topology = D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED;
    GLBlendState* m_blendState = nullptr;
    FLOAT m_blendFactor[4] = {1, 1, 1, 1};
    GLuint m_appliedProgram = 0;
    std::unordered_set<GLuint> m_drawnPrograms;
    bool m_firstDrawsOfPrograms = false;
    VertexSetup m_vertexSetup;
    bool m_vertexSetupKnown = false;
    uint32_t m_enabledAttributes = 0; // of the device's vertex array
};

// A device child keeps its device alive, as on the real platform.
class DeviceLink {
  public:
    explicit DeviceLink(GLDevice* device) : m_device(device) { m_device->AddRef(); }
    ~DeviceLink() = default;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    GLDevice* get() const { return m_device; }
    void GetDevice(ID3D10Device** ppDevice) const {
        if (!ppDevice)
            return;
        m_device->AddRef();
        *ppDevice = m_device;
    }
    // Called last in a child's OnFinalRelease, after its GL names are gone.
    void Drop(const void* child) {
        m_device->Forget(child);
        m_device->ReleaseInternal();
    }

  private:
    GLDevice* m_device;
};

GLDevice* AsGLDevice(ID3D10Device* device);

} // namespace d3d10layer
