// 2D textures and arrays as GL texture objects, their views, and reading levels back.
#include "gl_texture.h"

#include "gl_state.h"

#include <cstring>
#include <vector>

namespace d3d10layer {
namespace {

// Turns D3D10 texture descriptions into GL textures, fills their levels and reads them back.
// Create makes the object and leaves the GL work to Upload; if that fails, the texture is released
// again. Binds and deletions are reported to the GLState shadow, or its records would go wrong. A
// shader-resource view makes no GL object of its own: it holds a reference to its texture from
// construction to final release.
UINT LevelSide(UINT side, UINT level) {
    return side >> level ? side >> level : 1;
}

// GL reads rows tightly packed or with a row length in whole texels; other pitches are
// copied into a tight block first.
const void* TightRows(const D3D10_SUBRESOURCE_DATA& entry, UINT width, UINT height, UINT bytesPerTexel,
                      std::vector<uint8_t>* scratch) {
    // For example, 3 texels of 4 bytes make a 12-byte row; with a pitch of 16, each copy takes 12
    // bytes and skips 4. The result points either to the caller's data or into scratch, where it
    // lasts only until scratch is next resized.
    const size_t row = size_t(width) * bytesPerTexel;
    if (entry.SysMemPitch == row)
        return entry.pSysMem;
    scratch->resize(row * height);
    const uint8_t* src = static_cast<const uint8_t*>(entry.pSysMem);
    for (UINT y = 0; y < height; ++y)
        std::memcpy(scratch->data() + row * y, src + size_t(entry.SysMemPitch) * y, row);
    return scratch->data();
}

// GL keeps errors until they are read, so old ones are cleared here; otherwise Upload would report
// an earlier call's error as its own.
void DrainGLErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

// The format must be one that TextureFormat accepts, because Upload dereferences the entry without
// a test. On failure *out is not written.
HRESULT GLTexture2D::Create(GLDevice* device, const D3D10_TEXTURE2D_DESC& desc,
                            const D3D10_SUBRESOURCE_DATA* initialData, GLTexture2D** out) {
    GLTexture2D* texture = new GLTexture2D(device, desc);
    const HRESULT hr = texture->Upload(initialData);
    if (FAILED(hr)) {
        texture->ReleaseInternal();
        return hr;
    }
    *out = texture;
    return S_OK;
}

HRESULT GLTexture2D::Upload(const D3D10_SUBRESOURCE_DATA* initialData) {
    // Arrays of one slice are plain 2D textures: without texture views GL cannot show one
    // object both ways, and views of ArraySize 1 are 2D views (see desc_checks.cpp).
    m_target = m_desc.ArraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    const GLFormat& f = *m_format;
    DrainGLErrors();
    glGenTextures(1, &m_name);
    GLState().BindTextureForUpdate(m_target, m_name);
    glTexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is far higher than most chains reach, and a texture lacking
    // levels within its range is incomplete. With 4 levels the maximum is 3.
    glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, GLint(m_desc.MipLevels - 1));
    // Integer textures are incomplete under any linear filter; then even texelFetch reads 0.
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER,
                    f.integer ? GL_NEAREST : (m_desc.MipLevels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, f.integer ? GL_NEAREST : GL_LINEAR);
    // Describes the tightly packed rows that TightRows returns: no padding at row ends, and a row
    // length taken from the upload width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    std::vector<uint8_t> scratch;
    for (UINT level = 0; level < m_desc.MipLevels; ++level) {
        // Each side halves per level but stops at 1: a texture of 8 by 2 has levels of 4 by 1 and
        // then 2 by 1.
        const UINT w = LevelSide(m_desc.Width, level);
        const UINT h = LevelSide(m_desc.Height, level);
        if (m_target == GL_TEXTURE_2D) {
            // Without initial data the null pointer still allocates the level, but its contents
            // are undefined.
            const void* rows =
                initialData ? TightRows(initialData[level], w, h, f.bytesPerTexel, &scratch) : nullptr;
            glTexImage2D(m_target, GLint(level), GLint(f.internalFormat), GLsizei(w), GLsizei(h), 0, f.format,
                         f.type, rows);
            continue;
        }
        // Allocates the level for all slices at once and without data, since each slice has its
        // own source entry and is filled separately below.
        glTexImage3D(m_target, GLint(level), GLint(f.internalFormat), GLsizei(w), GLsizei(h),
                     GLsizei(m_desc.ArraySize), 0, f.format, f.type, nullptr);
        if (!initialData)
            continue;
        // With 3 levels, level 1 of slice 2 is entry 2 * 3 + 1 = 7.
        for (UINT slice = 0; slice < m_desc.ArraySize; ++slice) {
            // Entries are slice-major: all levels of slice 0, then slice 1, ...
            const D3D10_SUBRESOURCE_DATA& entry = initialData[slice * m_desc.MipLevels + level];
            // One scratch block can serve all slices, because GL has read the rows by the time the
            // call returns.
            glTexSubImage3D(m_target, GLint(level), 0, 0, GLint(slice), GLsizei(w), GLsizei(h), 1, f.format,
                            f.type, TightRows(entry, w, h, f.bytesPerTexel, &scratch));
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // On either refusal m_name stays set, so that the release in Create can delete the GL texture.
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY)
        return Refuse(E_OUTOFMEMORY, "CreateTexture2D", "out of texture memory");
    if (error != GL_NO_ERROR)
        return Refuse(E_FAIL, "CreateTexture2D", "the driver refused the upload");
    return S_OK;
}

void GLTexture2D::OnFinalRelease() {
    if (m_name) {
        // The name belongs to the device's context, which must be current for the deletion. The
        // device link is therefore dropped only afterwards.
        m_device.get()->MakeCurrent();
        glDeleteTextures(1, &m_name);
        GLState().TextureDeleted(m_name); // where it was bound, 0 is bound now
        m_name = 0;
    }
    m_device.Drop(this);
}

HRESULT GLTexture2D::Read(UINT mipLevel, UINT arraySlice, D3D10TextureReadback* out) {
    if (!out || mipLevel >= m_desc.MipLevels || arraySlice >= m_desc.ArraySize)
        return E_INVALIDARG;
    m_device.get()->MakeCurrent();
    GLState().BindTextureForUpdate(m_target, m_name);
    // The sizes, format and level limit are asked of GL rather than copied from the description,
    // so the caller sees what the driver really holds.
    GLint w = 0, h = 0, d = 0, internalFormat = 0, maxLevel = 0;
    glGetTexLevelParameteriv(m_target, GLint(mipLevel), GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(m_target, GLint(mipLevel), GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(m_target, GLint(mipLevel), GL_TEXTURE_DEPTH, &d);
    glGetTexLevelParameteriv(m_target, GLint(mipLevel), GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    glGetTexParameteriv(m_target, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    out->width = UINT(w);
    out->height = UINT(h);
    out->arraySize = UINT(d);
    out->glTarget = m_target;
    out->glInternalFormat = UINT(internalFormat);
    out->glMaxLevel = UINT(maxLevel);
    const size_t sliceBytes = size_t(w) * size_t(h) * m_format->bytesPerTexel;
    // glGetTexImage returns a whole level with all its slices, so the buffer needs room for d of
    // them even though one is wanted.
    std::vector<uint8_t> all(sliceBytes * size_t(d));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(m_target, GLint(mipLevel), m_format->format, m_format->type, all.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Slices lie one after another: at 4 by 4 texels of 4 bytes a slice takes 64 bytes, so slice 2
    // starts at byte 128.
    const size_t first = m_target == GL_TEXTURE_2D_ARRAY ? sliceBytes * arraySlice : 0;
    out->texels.assign(all.begin() + std::ptrdiff_t(first), all.begin() + std::ptrdiff_t(first + sliceBytes));
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

GLShaderResourceView::GLShaderResourceView(GLTexture2D* texture, const D3D10_SHADER_RESOURCE_VIEW_DESC& desc)
    : m_texture(texture), m_desc(desc) {
    m_texture->AddRef();
}

void GLShaderResourceView::GetResource(ID3D10Resource** ppResource) {
    if (!ppResource)
        return;
    // The caller receives a reference of its own and has to release it.
    m_texture->AddRef();
    *ppResource = m_texture;
}

void GLShaderResourceView::OnFinalRelease() {
    m_texture->ReleaseInternal();
}

// Gives null for a null pointer, for a view of another class and for a view already dead, so
// callers need only one test.
GLShaderResourceView* AsGLView(ID3D10ShaderResourceView* view) {
    GLShaderResourceView* glView = dynamic_cast<GLShaderResourceView*>(view);
    return glView && !glView->IsDead() ? glView : nullptr;
}

} // namespace d3d10layer
