// Every descriptor the device takes is checked here, before any GL call.
#pragma once

#include "d3d10.h"
#include "gl_input_layout.h"

#include <vector>

namespace d3d10layer {

class GLTexture2D;

// Full chain length for a level 0 of width x height: 1 + floor(log2(max(width, height))).
UINT FullMipCount(UINT width, UINT height);

// *resolved is the descriptor as it will be made (MipLevels 0 becomes the full chain).
HRESULT CheckTexture2D(const D3D10_TEXTURE2D_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData,
                       D3D10_TEXTURE2D_DESC* resolved);
// texture is the resource if it is one of this device's textures, else null.
HRESULT CheckShaderResourceView(ID3D10Resource* resource, const GLTexture2D* texture,
                                const D3D10_SHADER_RESOURCE_VIEW_DESC* desc,
                                D3D10_SHADER_RESOURCE_VIEW_DESC* resolved);
HRESULT CheckBuffer(const D3D10_BUFFER_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData);
HRESULT CheckInputLayout(const D3D10_INPUT_ELEMENT_DESC* elements, UINT count, const void* signature,
                         SIZE_T signatureSize, std::vector<VertexAttribute>* attributes);
HRESULT CheckBlendState(const D3D10_BLEND_DESC* desc);

} // namespace d3d10layer
