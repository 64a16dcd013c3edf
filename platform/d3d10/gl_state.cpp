// The GL state shadow.
#include "gl_state.h"

#include <algorithm>

// Skips GL calls that would set a value already in force. A typical setter hands its value to
// Known::Set, which records it and returns true if it was new or unknown, and only then calls GL.
// Texture bindings also depend on the active unit, so their methods must keep both records in
// step. The one instance does not know which context is current: its records hold only if Forget
// follows each context switch. FirstMismatch compares the records with GL itself.
GLStateShadow& GLState() {
    static GLStateShadow shadow;
    return shadow;
}

// The result indexes m_enabled; -1 marks a capability that is not tracked, which Enable passes
// straight to GL.
int GLStateShadow::CapabilityIndex(GLenum capability) {
    switch (capability) {
    case GL_BLEND:
        return kBlend;
    case GL_CULL_FACE:
        return kCullFace;
    case GL_DEPTH_TEST:
        return kDepthTest;
    case GL_SCISSOR_TEST:
        return kScissorTest;
    case GL_STENCIL_TEST:
        return kStencilTest;
    default:
        return -1;
    }
}

// GL keeps a separate binding for each target of a unit, so this picks the second index of
// m_textures: 0 for 2D, 1 for 2D arrays, -1 for a target that is not tracked.
int GLStateShadow::TargetIndex(GLenum target) {
    return target == GL_TEXTURE_2D_ARRAY ? 1 : target == GL_TEXTURE_2D ? 0 : -1;
}

void GLStateShadow::UseProgram(GLuint program) {
    if (m_program.Set(program))
        glUseProgram(program);
}

void GLStateShadow::BindVertexArray(GLuint vao) {
    if (m_vao.Set(vao))
        glBindVertexArray(vao);
}

void GLStateShadow::BindArrayBuffer(GLuint buffer) {
    if (m_arrayBuffer.Set(buffer))
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

// Takes a unit counted from 0, not a GL enum: unit 3 becomes GL_TEXTURE0 + 3. The recorded value
// is the plain number, which the texture methods use as an index.
void GLStateShadow::ActiveTexture(GLuint unit) {
    if (m_activeTexture.Set(unit))
        glActiveTexture(GL_TEXTURE0 + unit);
}

void GLStateShadow::BindTexture(GLuint unit, GLenum target, GLuint texture) {
    const int t = TargetIndex(target);
    // Units from 16 up and other targets have no slot in m_textures, so they are bound on each
    // call and not recorded. The active unit still goes through the shadow, which keeps its record
    // true.
    if (unit >= GLuint(kTextureUnits) || t < 0) {
        ActiveTexture(unit);
        glBindTexture(target, texture);
        return;
    }
    // Compared by hand before Set, so that a binding already in place returns without switching
    // the active unit. Otherwise the switch has to come before glBindTexture, which acts on
    // whichever unit is active.
    Known<GLuint>& binding = m_textures[unit][t];
    if (binding.known && binding.value == texture)
        return;
    ActiveTexture(unit);
    binding.Set(texture);
    glBindTexture(target, texture);
}

void GLStateShadow::BindTextureForUpdate(GLenum target, GLuint texture) {
    const int t = TargetIndex(target);
    // The texture goes on whatever unit is active, so the record can be updated only if that unit
    // is known and has a slot. In other cases the code below binds without recording.
    if (t >= 0 && m_activeTexture.known && m_activeTexture.value < GLuint(kTextureUnits)) {
        if (m_textures[m_activeTexture.value][t].Set(texture))
            glBindTexture(target, texture);
        return;
    }
    // The active unit is not known: any unit's binding for the target may be this one now.
    glBindTexture(target, texture);
    // Forgetting the target on all units costs at most a repeated bind later, whereas keeping a
    // stale record could skip a bind that is needed.
    if (t >= 0)
        for (auto& unit : m_textures)
            unit[t].known = false;
}

// GL may give a deleted name out again. If texture 7 is deleted and a new one is also named 7, a
// record still holding 7 would make BindTexture skip the bind and leave 0 bound.
void GLStateShadow::TextureDeleted(GLuint texture) {
    for (auto& unit : m_textures)
        for (Known<GLuint>& binding : unit)
            if (binding.known && binding.value == texture)
                binding.known = false;
}

// glBindSampler takes the unit as an argument, so the active texture unit plays no part here.
// Sampler 0 gives the unit back to the texture's own parameters.
void GLStateShadow::BindSampler(GLuint unit, GLuint sampler) {
    if (unit >= GLuint(kTextureUnits)) {
        glBindSampler(unit, sampler);
        return;
    }
    if (m_samplers[unit].Set(sampler))
        glBindSampler(unit, sampler);
}

void GLStateShadow::Enable(GLenum capability, bool on) {
    const int c = CapabilityIndex(capability);
    // The index is tested first: for -1 the condition stops before it reaches m_enabled, and GL is
    // called each time.
    if (c >= 0 && !m_enabled[c].Set(on))
        return;
    on ? glEnable(capability) : glDisable(capability);
}

// The four factors are compared as one value, so a change in any of them sends all four.
void GLStateShadow::BlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    if (m_blendFunc.Set({srcRgb, dstRgb, srcAlpha, dstAlpha}))
        glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void GLStateShadow::BlendEquationSeparate(GLenum rgb, GLenum alpha) {
    if (m_blendEquation.Set({rgb, alpha}))
        glBlendEquationSeparate(rgb, alpha);
}

// The floats are compared exactly, without a tolerance, so even a tiny difference calls GL.
void GLStateShadow::BlendColor(float r, float g, float b, float a) {
    if (m_blendColor.Set({r, g, b, a}))
        glBlendColor(r, g, b, a);
}

void GLStateShadow::ColorMask(bool r, bool g, bool b, bool a) {
    if (m_colorMask.Set({r, g, b, a}))
        glColorMask(r, g, b, a);
}

void GLStateShadow::DepthMask(bool on) {
    if (m_depthMask.Set(on))
        glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GLStateShadow::DepthFunc(GLenum func) {
    if (m_depthFunc.Set(func))
        glDepthFunc(func);
}

void GLStateShadow::StencilMask(GLuint mask) {
    if (m_stencilMask.Set(mask))
        glStencilMask(mask);
}

void GLStateShadow::CullFace(GLenum face) {
    if (m_cullFace.Set(face))
        glCullFace(face);
}

void GLStateShadow::FrontFace(GLenum face) {
    if (m_frontFace.Set(face))
        glFrontFace(face);
}

void GLStateShadow::PolygonMode(GLenum mode) {
    if (m_polygonMode.Set(mode))
        glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void GLStateShadow::ClipControl(GLenum origin, GLenum depth) {
    if (m_clipControl.Set({origin, depth}))
        glClipControl(origin, depth);
}

// Only the draw binding is set and recorded; the read framebuffer is left alone.
void GLStateShadow::BindDrawFramebuffer(GLuint framebuffer) {
    if (m_drawFramebuffer.Set(framebuffer))
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

void GLStateShadow::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (m_viewport.Set({x, y, width, height}))
        glViewport(x, y, width, height);
}

void GLStateShadow::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (m_scissor.Set({x, y, width, height}))
        glScissor(x, y, width, height);
}

void GLStateShadow::ClearColor(float r, float g, float b, float a) {
    if (m_clearColor.Set({r, g, b, a}))
        glClearColor(r, g, b, a);
}

void GLStateShadow::ClearDepth(double depth) {
    if (m_clearDepth.Set(depth))
        glClearDepth(depth);
}

void GLStateShadow::ClearStencil(GLint stencil) {
    if (m_clearStencil.Set(stencil))
        glClearStencil(stencil);
}

// Fills out with x, y, width and height in that order, and leaves it untouched when it returns
// false.
bool GLStateShadow::viewport(GLint out[4]) const {
    if (!m_viewport.known)
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = m_viewport.value[i];
    return true;
}

// Values not known are passed over, so a shadow that has just been forgotten gives nullptr. The
// queries can make the driver wait for pending work.
const char* GLStateShadow::FirstMismatch() const {
    auto integer = [](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return GLuint(v);
    };
    if (m_program.known && integer(GL_CURRENT_PROGRAM) != m_program.value)
        return "program";
    if (m_vao.known && integer(GL_VERTEX_ARRAY_BINDING) != m_vao.value)
        return "vertex array";
    if (m_arrayBuffer.known && integer(GL_ARRAY_BUFFER_BINDING) != m_arrayBuffer.value)
        return "array buffer";
    if (m_drawFramebuffer.known && integer(GL_DRAW_FRAMEBUFFER_BINDING) != m_drawFramebuffer.value)
        return "draw framebuffer";
    // GL reports the active unit as an enum, hence the subtraction. It is saved because the loop
    // below has to switch units.
    const GLuint active = integer(GL_ACTIVE_TEXTURE) - GL_TEXTURE0;
    if (m_activeTexture.known && active != m_activeTexture.value)
        return "active texture unit";
    const char* mismatch = nullptr;
    for (GLuint unit = 0; unit < GLuint(kTextureUnits) && !mismatch; ++unit) {
        // The binding queries answer for the active unit, so each unit is selected in turn. The
        // raw GL call leaves the shadow's own record of the active unit alone.
        glActiveTexture(GL_TEXTURE0 + unit);
        if (m_textures[unit][0].known && integer(GL_TEXTURE_BINDING_2D) != m_textures[unit][0].value)
            mismatch = "2D texture binding";
        if (m_textures[unit][1].known && integer(GL_TEXTURE_BINDING_2D_ARRAY) != m_textures[unit][1].value)
            mismatch = "2D array texture binding";
        if (m_samplers[unit].known && integer(GL_SAMPLER_BINDING) != m_samplers[unit].value)
            mismatch = "sampler binding";
    }
    // Restored before the early return, so that a mismatch also leaves the context as it was
    // found.
    glActiveTexture(GL_TEXTURE0 + active);
    if (mismatch)
        return mismatch;
    // The order must follow the Capability enum, since the same index reads both this array and
    // m_enabled.
    const GLenum capabilities[kCapabilities] = {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST,
                                                GL_STENCIL_TEST};
    for (int c = 0; c < kCapabilities; ++c)
        if (m_enabled[c].known && bool(glIsEnabled(capabilities[c])) != m_enabled[c].value)
            return "an enabled capability";
    if (m_blendFunc.known && (integer(GL_BLEND_SRC_RGB) != m_blendFunc.value[0] ||
                              integer(GL_BLEND_DST_RGB) != m_blendFunc.value[1] ||
                              integer(GL_BLEND_SRC_ALPHA) != m_blendFunc.value[2] ||
                              integer(GL_BLEND_DST_ALPHA) != m_blendFunc.value[3]))
        return "blend function";
    if (m_depthFunc.known && integer(GL_DEPTH_FUNC) != m_depthFunc.value)
        return "depth function";
    // The depth mask query writes one boolean and the colour mask query four, so one array serves
    // both.
    GLboolean flags[4] = {};
    glGetBooleanv(GL_DEPTH_WRITEMASK, flags);
    if (m_depthMask.known && bool(flags[0]) != m_depthMask.value)
        return "depth mask";
    glGetBooleanv(GL_COLOR_WRITEMASK, flags);
    for (int i = 0; i < 4; ++i)
        if (m_colorMask.known && bool(flags[i]) != m_colorMask.value[i])
            return "colour mask";
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    if (m_viewport.known && !std::equal(box, box + 4, m_viewport.value.begin()))
        return "viewport";
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (m_scissor.known && !std::equal(box, box + 4, m_scissor.value.begin()))
        return "scissor box";
    return nullptr;
}
