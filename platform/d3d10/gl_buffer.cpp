// Vertex and index buffers as GL buffer objects.
#include "gl_buffer.h"

#include "gl_state.h"

namespace d3d10layer {

HRESULT GLBuffer::Create(GLDevice* device, const D3D10_BUFFER_DESC& desc,
                         const D3D10_SUBRESOURCE_DATA* initialData, GLBuffer** out) {
    GLBuffer* buffer = new GLBuffer(device, desc);
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &buffer->m_name);
    // The copy target belongs to no vertex array, so uploading disturbs no binding the
    // framework relies on.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->m_name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(desc.ByteWidth),
                 initialData ? initialData->pSysMem : nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        buffer->ReleaseInternal();
        return Refuse(error == GL_OUT_OF_MEMORY ? E_OUTOFMEMORY : E_FAIL, "CreateBuffer",
                      "the driver refused");
    }
    *out = buffer;
    return S_OK;
}

void GLBuffer::OnFinalRelease() {
    if (m_name) {
        m_device.get()->MakeCurrent();
        glDeleteBuffers(1, &m_name);
        GLState().Forget(); // where it was bound, 0 is bound now
        m_name = 0;
    }
    m_device.Drop(this);
}

} // namespace d3d10layer
