// A shadow of the GL state that the device layer and the interface renderer set: each setter
// calls GL only when the value differs from the one last set, so a steady frame makes only the
// calls that change something. Everything that sets this state on the context goes through
// here; after a context switch, or anything else that may have set it behind the shadow's back,
// Forget() makes every value unknown, and the next setter of each calls GL again.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

class GLStateShadow {
  public:
    static constexpr int kTextureUnits = 16;

    void Forget() { *this = GLStateShadow(); }

    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vao);
    void BindArrayBuffer(GLuint buffer);
    // Binds on the given unit (making it the active one only when the binding changes).
    void BindTexture(GLuint unit, GLenum target, GLuint texture);
    void BindSampler(GLuint unit, GLuint sampler);
    // A texture name that is deleted must not be taken for still bound.
    void TextureDeleted(GLuint texture);
    // Binds on the active unit, for creating or reading back a texture; the unit's binding for
    // that target is recorded.
    void BindTextureForUpdate(GLenum target, GLuint texture);

    void Enable(GLenum capability, bool on);
    void BlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
    void BlendEquationSeparate(GLenum rgb, GLenum alpha);
    void BlendColor(float r, float g, float b, float a);
    void ColorMask(bool r, bool g, bool b, bool a);
    void DepthMask(bool on);
    void DepthFunc(GLenum func);
    void StencilMask(GLuint mask);
    void CullFace(GLenum face);
    void FrontFace(GLenum face);
    void PolygonMode(GLenum mode);
    void ClipControl(GLenum origin, GLenum depth);

    void BindDrawFramebuffer(GLuint framebuffer);
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void ClearColor(float r, float g, float b, float a);
    void ClearDepth(double depth);
    void ClearStencil(GLint stencil);

    // The viewport last set through the shadow; false when it is not known.
    bool viewport(GLint out[4]) const;
    // Queries GL for every value the shadow holds as known and names the first that differs
    // (nullptr when all agree): for tests, never for a frame.
    const char* FirstMismatch() const;

  private:
    template <class T> struct Known {
        T value{};
        bool known = false;
        // True (and the new value recorded) when GL must be called.
        bool Set(const T& v) {
            if (known && value == v)
                return false;
            value = v;
            known = true;
            return true;
        }
    };
    enum Capability { kBlend, kCullFace, kDepthTest, kScissorTest, kStencilTest, kCapabilities };
    static int CapabilityIndex(GLenum capability);
    static int TargetIndex(GLenum target);
    void ActiveTexture(GLuint unit);

    Known<GLuint> m_program, m_vao, m_arrayBuffer, m_activeTexture, m_drawFramebuffer;
    Known<GLuint> m_textures[kTextureUnits][2];
    Known<GLuint> m_samplers[kTextureUnits];
    Known<bool> m_enabled[kCapabilities];
    Known<std::array<GLenum, 4>> m_blendFunc;
    Known<std::array<GLenum, 2>> m_blendEquation;
    Known<std::array<float, 4>> m_blendColor, m_clearColor;
    Known<std::array<bool, 4>> m_colorMask;
    Known<bool> m_depthMask;
    Known<GLenum> m_depthFunc, m_cullFace, m_frontFace, m_polygonMode;
    Known<GLuint> m_stencilMask;
    Known<std::array<GLenum, 2>> m_clipControl;
    Known<std::array<GLint, 4>> m_viewport, m_scissor;
    Known<double> m_clearDepth;
    Known<GLint> m_clearStencil;
};

// The shadow of the current context. The device layer forgets it whenever it makes another
// context current or a device is made, so one shadow serves every context of the process.
GLStateShadow& GLState();
