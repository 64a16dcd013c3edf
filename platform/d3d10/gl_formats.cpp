// The DXGI to GL format table.
#include "gl_formats.h"

namespace d3d10layer {

// Translates DXGI formats into what GL needs, once for texture storage and once for vertex
// attributes. TextureFormat hands out pointers to static entries, so a caller may keep one for the
// life of the process and must not free it; a format outside its switch gives null. VertexFormat
// fills its out-parameters instead and refuses a format by returning false.
const GLFormat* TextureFormat(DXGI_FORMAT format) {
    static const GLFormat rgba8 = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
    static const GLFormat srgba8 = {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
    static const GLFormat rgba8ui = {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, true};
    static const GLFormat rgba32f = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
    static const GLFormat rgba16 = {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, false};
    static const GLFormat r32f = {GL_R32F, GL_RED, GL_FLOAT, 4, false};
    static const GLFormat d24s8 = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false};
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return &rgba8;
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        return &srgba8;
    case DXGI_FORMAT_R8G8B8A8_UINT:
        return &rgba8ui;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return &rgba32f;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        return &rgba16;
    case DXGI_FORMAT_R32_FLOAT:
        return &r32f;
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
        return &d24s8;
    default:
        return nullptr;
    }
}

// The type and the normalized flag get their defaults before the switch, so they are overwritten
// even when the format is refused; components and bytes are then left as they were.
bool VertexFormat(DXGI_FORMAT format, GLint* components, GLenum* type, GLboolean* normalized, UINT* bytes) {
    *type = GL_FLOAT;
    *normalized = GL_FALSE;
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        *components = 4;
        break;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        *components = 3;
        break;
    case DXGI_FORMAT_R32G32_FLOAT:
        *components = 2;
        break;
    case DXGI_FORMAT_R32_FLOAT:
        *components = 1;
        break;
    // Normalized bytes reach the shader as 0 to 1, so 255 reads as 1.0. This case returns early
    // because the shared size below counts four bytes per component and would give 16 instead of
    // 4.
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        *components = 4;
        *type = GL_UNSIGNED_BYTE;
        *normalized = GL_TRUE;
        *bytes = 4;
        return true;
    default:
        return false;
    }
    *bytes = UINT(*components) * 4;
    return true;
}

} // namespace d3d10layer
