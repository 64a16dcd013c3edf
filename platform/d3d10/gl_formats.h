// How each DXGI format the layer accepts is stored and read in GL.
#pragma once

#include "dxgi.h"

#include <epoxy/gl.h>

namespace d3d10layer {

struct GLFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    UINT bytesPerTexel;
    bool integer; // sampled through usampler/isampler, never filtered
};

// Null for formats a texture cannot have here.
const GLFormat* TextureFormat(DXGI_FORMAT format);

// Vertex attribute formats: component count and GL type; false for formats refused.
bool VertexFormat(DXGI_FORMAT format, GLint* components, GLenum* type, GLboolean* normalized, UINT* bytes);

} // namespace d3d10layer
