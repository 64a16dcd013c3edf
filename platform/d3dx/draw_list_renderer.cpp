// Draw-list rendering over OpenGL 3.3 core: one program, one vertex array, and one streamed
// buffer that holds a list's vertices followed by its indices, so that a list costs one upload.
#include "draw_list_renderer.h"

#include "gl_state.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Draws ImGui draw lists with OpenGL and moves font atlases into textures. create builds the
// program, vertex array, buffer and sampler once; render then uploads a whole list and issues one
// draw for each visible command; destroy frees the names. Bindings and fixed state mostly go
// through the shared GLState shadow, so a direct GL call that changes something the shadow tracks
// would leave it out of step. The atlas functions keep the GL texture name in the atlas's TexID,
// which render binds from each command.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 Position;
layout(location = 1) in vec2 UV;
layout(location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 FragUV;
out vec4 FragColor;
void main() {
    FragUV = UV;
    FragColor = Color;
    gl_Position = ProjMtx * vec4(Position, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec2 FragUV;
in vec4 FragColor;
uniform sampler2D Texture;
layout(location = 0) out vec4 OutColor;
void main() {
    OutColor = FragColor * texture(Texture, FragUV);
}
)";

// Returns 0 after logging the compiler's message, and leaves no shader object behind in that case.
GLuint compile(GLenum kind, const char* source, const char* name) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "draw_list_renderer.cpp: %s shader: %s\n", name, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Frees no GL names; the owner has to call destroy first, while the context is current.
DrawListRenderer::~DrawListRenderer() = default;

bool DrawListRenderer::create() {
    if (valid())
        return true;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, "vertex");
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, "fragment");
    if (!vs || !fs) {
        // One of the two may have compiled; GL ignores the deletion of name 0.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here and goes away with the program, so both the success
    // and the failure path below are covered.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        std::fprintf(stderr, "draw_list_renderer.cpp: link: %s\n", log);
        glDeleteProgram(program);
        return false;
    }
    program_ = program;
    projectionLocation_ = glGetUniformLocation(program_, "ProjMtx");
    GLStateShadow& gl = GLState();
    // glUniform1i writes to the program in use, so this one must be current before the texture
    // unit is set.
    gl.UseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "Texture"), 0);
    // No viewport has a size of -1, so the first render is bound to upload the projection.
    projectionSize_[0] = projectionSize_[1] = -1;

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    // The vertex array must be bound first: it records the index buffer binding and the attribute
    // pointers set below, and each pointer captures the array buffer bound at that moment. That is
    // why render needs to bind only the vertex array to draw.
    gl.BindVertexArray(vao_);
    gl.BindArrayBuffer(buffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer_); // the indices follow the vertices
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));

    // Our own sampler, so that whatever sampler the device layer left on unit 0 does not apply.
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void DrawListRenderer::destroy() {
    if (program_)
        glDeleteProgram(program_);
    if (vao_)
        glDeleteVertexArrays(1, &vao_);
    if (buffer_)
        glDeleteBuffers(1, &buffer_);
    if (sampler_)
        glDeleteSamplers(1, &sampler_);
    // With the names at zero, a second destroy deletes nothing.
    program_ = vao_ = buffer_ = sampler_ = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<unsigned char>().swap(upload_);
    GLState().Forget(); // deleted names fall back to 0 where they were bound
}

ImVec2 CurrentViewportSize() {
    GLint viewport[4] = {};
    if (!GLState().viewport(viewport))
        glGetIntegerv(GL_VIEWPORT, viewport); // nothing has set it through the shadow yet
    // Only width and height are used; the viewport's origin is left out.
    return ImVec2(static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
}

// The state a draw list needs is set through the shadow of the device layer, which sets its own
// the same way: nothing is queried back or restored, and what did not change costs no call.
void DrawListRenderer::render(const ImDrawList& list) {
    if (!valid() || list.CmdBuffer.Size == 0 || list.IdxBuffer.Size == 0)
        return;
    const ImVec2 size = CurrentViewportSize();
    const float width = size.x, height = size.y;
    if (width <= 0 || height <= 0)
        return;

    GLStateShadow& gl = GLState();
    gl.Enable(GL_BLEND, true);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Alpha uses a source factor of one so that coverage accumulates: 0.5 over 0.5 gives 0.75,
    // where the colour factors would give 0.5.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.Enable(GL_CULL_FACE, false);
    gl.Enable(GL_DEPTH_TEST, false);
    gl.Enable(GL_STENCIL_TEST, false);
    gl.Enable(GL_SCISSOR_TEST, true);
    gl.ColorMask(true, true, true, true);
    gl.PolygonMode(GL_FILL);

    gl.UseProgram(program_);
    // The uniform stays with the program between calls, so it is sent again only when the viewport
    // size changes.
    if (projectionSize_[0] != width || projectionSize_[1] != height) {
        // Pixel (0, 0) is the top-left corner; y grows downwards as in the framework's coordinates.
        const float projection[16] = {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
        // The array is in column order. At 800 by 600, x = 800 maps to 2 - 1 = 1 and y = 600 to -2
        // + 1 = -1, the bottom right corner.
        glUniformMatrix4fv(projectionLocation_, 1, GL_FALSE, projection);
        projectionSize_[0] = width;
        projectionSize_[1] = height;
    }
    gl.BindSampler(0, sampler_);
    gl.BindVertexArray(vao_);
    gl.BindArrayBuffer(buffer_);
    // A vertex is 20 bytes, so the indices after the vertices stay aligned to their own size.
    static_assert(sizeof(ImDrawVert) % sizeof(ImDrawIdx) == 0, "indices after the vertices must be aligned");
    const size_t vertexBytes = static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert);
    const size_t indexBytes = static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx);
    // Four vertices and six 16-bit indices take 80 + 12 = 92 bytes. The vector keeps its capacity
    // between lists, so it reallocates only for a larger one.
    upload_.resize(vertexBytes + indexBytes);
    std::memcpy(upload_.data(), list.VtxBuffer.Data, vertexBytes);
    std::memcpy(upload_.data() + vertexBytes, list.IdxBuffer.Data, indexBytes);
    // Fills the indices as well, since the vertex array uses this same buffer for them. Replacing
    // the whole storage lets earlier draws finish with the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size()), upload_.data(), GL_STREAM_DRAW);

    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        // Commands with a user callback are skipped, and the callback is not run.
        if (cmd.UserCallback || cmd.ElemCount == 0)
            continue;
        const float x0 = cmd.ClipRect.x < 0 ? 0 : cmd.ClipRect.x;
        const float y0 = cmd.ClipRect.y < 0 ? 0 : cmd.ClipRect.y;
        const float x1 = cmd.ClipRect.z > width ? width : cmd.ClipRect.z;
        const float y1 = cmd.ClipRect.w > height ? height : cmd.ClipRect.w;
        // A clip rectangle outside the viewport or empty draws nothing, and a negative size would
        // make glScissor fail.
        if (x1 <= x0 || y1 <= y0)
            continue;
        // GL measures the scissor from the bottom: with height 600, a clip from y 100 to 150
        // starts at 600 - 150 = 450 and is 50 high.
        gl.Scissor(static_cast<GLint>(x0), static_cast<GLint>(height - y1), static_cast<GLsizei>(x1 - x0),
                   static_cast<GLsizei>(y1 - y0));
        gl.BindTexture(0, GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
        // The index pointer is a byte offset into the shared buffer: after 80 bytes of vertices,
        // index 6 of 16 bits starts at 80 + 12 = 92. VtxOffset is added to each index, so 16-bit
        // indices can reach beyond 65536 vertices.
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                                 reinterpret_cast<void*>(vertexBytes + cmd.IdxOffset * sizeof(ImDrawIdx)),
                                 static_cast<GLint>(cmd.VtxOffset));
    }
}

unsigned CreateAtlasTexture(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // The pixels belong to the atlas and are not freed here.
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!pixels)
        return 0;
    // The unpack alignment is global state that other uploads depend on, so it is read here and
    // put back after the upload.
    GLint previousUnpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousUnpack);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLState().BindTextureForUpdate(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // There is only one level; without this limit the texture would be incomplete under a sampler
    // with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousUnpack);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)));
    return texture;
}

void DestroyAtlasTexture(ImFontAtlas& atlas) {
    auto texture = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(atlas.TexID));
    if (texture) {
        glDeleteTextures(1, &texture);
        // GL may hand out a deleted name again, so the shadow is told that this one is gone.
        GLState().TextureDeleted(texture);
    }
    // Clearing the id makes a repeated call skip the deletion.
    atlas.SetTexID(nullptr);
}
