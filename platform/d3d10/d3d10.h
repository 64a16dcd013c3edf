// The Direct3D 10 device interface the system draws with: descriptors, enums and objects.
#pragma once

#include "dxgi.h"
#include "windows_types.h"

// Reference counting as COM does it: the creator holds one reference, Release frees the object
// when the count reaches zero. Objects are never deleted directly.
struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    // Protected, so delete on an interface pointer does not compile outside the hierarchy and
    // Release stays the way to let go of an object.
    virtual ~IUnknown() = default;
};

// The largest side of a 2D texture, and so of a back buffer, that every Direct3D 10 device makes.
constexpr UINT D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION = 8192;

// The values are those of the Windows SDK, which leaves out 4.
enum D3D10_DRIVER_TYPE : UINT {
    D3D10_DRIVER_TYPE_HARDWARE = 0,
    D3D10_DRIVER_TYPE_REFERENCE = 1,
    D3D10_DRIVER_TYPE_NULL = 2,
    D3D10_DRIVER_TYPE_SOFTWARE = 3,
    D3D10_DRIVER_TYPE_WARP = 5,
};

// In Direct3D the usage settles who may write: an immutable resource must get its contents at
// creation, a dynamic one can be rewritten by the CPU, and a staging one serves copies and cannot
// be bound to the pipeline.
enum D3D10_USAGE : UINT {
    D3D10_USAGE_DEFAULT = 0,
    D3D10_USAGE_IMMUTABLE = 1,
    D3D10_USAGE_DYNAMIC = 2,
    D3D10_USAGE_STAGING = 3,
};

// Bits to be combined: a texture that is drawn into and then sampled needs 0x20 | 0x8 = 0x28.
enum D3D10_BIND_FLAG : UINT {
    D3D10_BIND_VERTEX_BUFFER = 0x1,
    D3D10_BIND_INDEX_BUFFER = 0x2,
    D3D10_BIND_CONSTANT_BUFFER = 0x4,
    D3D10_BIND_SHADER_RESOURCE = 0x8,
    D3D10_BIND_STREAM_OUTPUT = 0x10,
    D3D10_BIND_RENDER_TARGET = 0x20,
    D3D10_BIND_DEPTH_STENCIL = 0x40,
};

// Combined as 0x3 to clear both parts in one call.
enum D3D10_CLEAR_FLAG : UINT {
    D3D10_CLEAR_DEPTH = 0x1,
    D3D10_CLEAR_STENCIL = 0x2,
};

// A list uses three indices for each triangle, while a strip of n indices gives n - 2: six indices
// make two triangles in a list and four in a strip.
enum D3D10_PRIMITIVE_TOPOLOGY : UINT {
    D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D10_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D10_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

enum D3D10_INPUT_CLASSIFICATION : UINT {
    D3D10_INPUT_PER_VERTEX_DATA = 0,
    D3D10_INPUT_PER_INSTANCE_DATA = 1,
};

// Tells which member of the union in D3D10_SHADER_RESOURCE_VIEW_DESC is in use; only the 2D
// texture and 2D array kinds have one here.
enum D3D10_SRV_DIMENSION : UINT {
    D3D10_SRV_DIMENSION_UNKNOWN = 0,
    D3D10_SRV_DIMENSION_BUFFER = 1,
    D3D10_SRV_DIMENSION_TEXTURE1D = 2,
    D3D10_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D10_SRV_DIMENSION_TEXTURE2D = 4,
    D3D10_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D10_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D10_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D10_SRV_DIMENSION_TEXTURE3D = 8,
    D3D10_SRV_DIMENSION_TEXTURECUBE = 9,
};

// Numbering starts at 1, so a descriptor that is merely zeroed holds no valid factor. The two
// BLEND_FACTOR entries take their value from the BlendFactor argument of OMSetBlendState.
enum D3D10_BLEND : UINT {
    D3D10_BLEND_ZERO = 1,
    D3D10_BLEND_ONE = 2,
    D3D10_BLEND_SRC_COLOR = 3,
    D3D10_BLEND_INV_SRC_COLOR = 4,
    D3D10_BLEND_SRC_ALPHA = 5,
    D3D10_BLEND_INV_SRC_ALPHA = 6,
    D3D10_BLEND_DEST_ALPHA = 7,
    D3D10_BLEND_INV_DEST_ALPHA = 8,
    D3D10_BLEND_DEST_COLOR = 9,
    D3D10_BLEND_INV_DEST_COLOR = 10,
    D3D10_BLEND_SRC_ALPHA_SAT = 11,
    D3D10_BLEND_BLEND_FACTOR = 14,
    D3D10_BLEND_INV_BLEND_FACTOR = 15,
};

// SUBTRACT is source minus destination and REV_SUBTRACT is destination minus source. MIN and MAX
// compare the colours without applying the blend factors.
enum D3D10_BLEND_OP : UINT {
    D3D10_BLEND_OP_ADD = 1,
    D3D10_BLEND_OP_SUBTRACT = 2,
    D3D10_BLEND_OP_REV_SUBTRACT = 3,
    D3D10_BLEND_OP_MIN = 4,
    D3D10_BLEND_OP_MAX = 5,
};

// One byte wide, like the RenderTargetWriteMask entries it fills; ALL is 1 + 2 + 4 + 8 = 15.
enum D3D10_COLOR_WRITE_ENABLE : UINT8 {
    D3D10_COLOR_WRITE_ENABLE_RED = 1,
    D3D10_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D10_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D10_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D10_COLOR_WRITE_ENABLE_ALL = 15,
};

// SysMemPitch is the distance in bytes between the starts of two rows, which may be more than the
// texels need: 256 texels of 4 bytes take at least 1024. SysMemSlicePitch matters only for 3D
// textures.
struct D3D10_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D10_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    // Initial data for an array comes slice by slice, each with all its mip levels, so level m of
    // slice s is entry m + s * MipLevels: with 9 levels, level 2 of slice 3 is entry 29.
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};

struct D3D10_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};

struct D3D10_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_SRV_DIMENSION ViewDimension;
    // ViewDimension must be set to match the member that is filled in; reading the other one would
    // take its fields for something else.
    union {
        D3D10_TEX2D_SRV Texture2D;
        D3D10_TEX2D_ARRAY_SRV Texture2DArray;
    };
};

struct D3D10_BUFFER_DESC {
    UINT ByteWidth;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D10_INPUT_CLASSIFICATION InputSlotClass;
    // Counts instances drawn before the element advances; it must be 0 for per-vertex data.
    UINT InstanceDataStepRate;
};

// One blend equation serves all eight targets; only the enable switch and the write mask are per
// target. A mask left at zero writes no channel.
struct D3D10_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL BlendEnable[8];
    D3D10_BLEND SrcBlend;
    D3D10_BLEND DestBlend;
    D3D10_BLEND_OP BlendOp;
    D3D10_BLEND SrcBlendAlpha;
    D3D10_BLEND DestBlendAlpha;
    D3D10_BLEND_OP BlendOpAlpha;
    UINT8 RenderTargetWriteMask[8];
};

// Declared early because GetDevice below names the type before its definition.
struct ID3D10Device;

struct ID3D10DeviceChild : IUnknown {
    // Adds a reference to the device, as the platform does.
    virtual void GetDevice(ID3D10Device** ppDevice) = 0;
};

// Adds nothing of its own, but lets textures and buffers go through the same parameter when a view
// is made.
struct ID3D10Resource : ID3D10DeviceChild {};

struct ID3D10Texture2D : ID3D10Resource {
    virtual void GetDesc(D3D10_TEXTURE2D_DESC* pDesc) = 0;
};

struct ID3D10Buffer : ID3D10Resource {
    virtual void GetDesc(D3D10_BUFFER_DESC* pDesc) = 0;
};

struct ID3D10View : ID3D10DeviceChild {
    // Adds a reference to the resource.
    virtual void GetResource(ID3D10Resource** ppResource) = 0;
};

struct ID3D10ShaderResourceView : ID3D10View {
    virtual void GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) = 0;
};

// The back buffer's views (see d3d10_platform.h), and views of textures made as render targets
// or depth buffers. Only whole views exist here: the descriptors are declared for the signatures
// and must be null.
struct ID3D10RenderTargetView : ID3D10View {};
struct ID3D10DepthStencilView : ID3D10View {};
// Left incomplete, so a caller can name a pointer to one but cannot create one.
struct D3D10_RENDER_TARGET_VIEW_DESC;
struct D3D10_DEPTH_STENCIL_VIEW_DESC;

struct ID3D10InputLayout : ID3D10DeviceChild {};

struct ID3D10BlendState : ID3D10DeviceChild {
    virtual void GetDesc(D3D10_BLEND_DESC* pDesc) = 0;
};

struct ID3D10Device : IUnknown {
    virtual HRESULT CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                    const D3D10_SUBRESOURCE_DATA* pInitialData,
                                    ID3D10Texture2D** ppTexture2D) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D10Resource* pResource,
                                             const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                             ID3D10ShaderResourceView** ppSRView) = 0;
    virtual HRESULT CreateBuffer(const D3D10_BUFFER_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData,
                                 ID3D10Buffer** ppBuffer) = 0;
    // The bytecode carries the vertex shader's input signature, against which the semantic names
    // and indices of the elements are matched.
    virtual HRESULT CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                                      const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                                      ID3D10InputLayout** ppInputLayout) = 0;
    virtual HRESULT CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc,
                                     ID3D10BlendState** ppBlendState) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D10Resource* pResource, const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                           ID3D10RenderTargetView** ppRTView) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                           ID3D10DepthStencilView** ppDepthStencilView) = 0;

    virtual void ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                       const FLOAT ColorRGBA[4]) = 0;
    virtual void ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags,
                                       FLOAT Depth, UINT8 Stencil) = 0;
    // In Direct3D a null state restores the default, which is no blending, and each set bit of
    // SampleMask lets one sample be written.
    virtual void OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4],
                                 UINT SampleMask) = 0;
    // One target here: the back buffer with its own depth buffer (the device's starting state), or
    // a texture's view with a texture's depth view of the same size or none.
    virtual void OMSetRenderTargets(UINT NumViews, ID3D10RenderTargetView* const* ppRenderTargetViews,
                                    ID3D10DepthStencilView* pDepthStencilView) = 0;

    virtual void IASetInputLayout(ID3D10InputLayout* pInputLayout) = 0;
    // The three arrays run in parallel with NumBuffers entries each; strides and offsets are in
    // bytes.
    virtual void IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers,
                                    const UINT* pStrides, const UINT* pOffsets) = 0;
    // Format gives the index size, 16 or 32 bits, and Offset is in bytes.
    virtual void IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) = 0;
    virtual void IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) = 0;

    // StartIndexLocation counts indices, not bytes. BaseVertexLocation is added to each index read
    // and may be negative: with a base of 100, index 2 fetches vertex 102.
    virtual void DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) = 0;
};
