// Blend states as GL blend and colour-mask state.
#include "gl_blend_state.h"

#include "gl_state.h"

namespace d3d10layer {
namespace {

// Translates a D3D10 blend description into GL state at draw time. Bind maps factors and
// operations through two switches and sets them on the state shadow shared with the device, then
// sets the colour mask. BindDefault is what a draw uses when no blend state is set. The device's
// context must be current for both.
GLenum Factor(D3D10_BLEND b) {
    switch (b) {
    case D3D10_BLEND_ZERO:
        return GL_ZERO;
    case D3D10_BLEND_ONE:
        return GL_ONE;
    case D3D10_BLEND_SRC_COLOR:
        return GL_SRC_COLOR;
    case D3D10_BLEND_INV_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3D10_BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case D3D10_BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3D10_BLEND_DEST_ALPHA:
        return GL_DST_ALPHA;
    case D3D10_BLEND_INV_DEST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3D10_BLEND_DEST_COLOR:
        return GL_DST_COLOR;
    case D3D10_BLEND_INV_DEST_COLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3D10_BLEND_SRC_ALPHA_SAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3D10_BLEND_BLEND_FACTOR:
        return GL_CONSTANT_COLOR;
    case D3D10_BLEND_INV_BLEND_FACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum Equation(D3D10_BLEND_OP op) {
    switch (op) {
    case D3D10_BLEND_OP_ADD:
        return GL_FUNC_ADD;
    case D3D10_BLEND_OP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3D10_BLEND_OP_REV_SUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    // GL ignores the factors for minimum and maximum, as D3D10 does.
    case D3D10_BLEND_OP_MIN:
        return GL_MIN;
    case D3D10_BLEND_OP_MAX:
        return GL_MAX;
    }
    return GL_FUNC_ADD;
}

} // namespace

void GLBlendState::Bind(const FLOAT blendFactor[4]) const {
    // One render target: entry 0 is the one that draws.
    GLStateShadow& gl = GLState();
    // With blending off GL ignores the factors, equations and constant, so they are left as they
    // are; the next state that blends sets all of them again.
    if (m_desc.BlendEnable[0]) {
        gl.Enable(GL_BLEND, true);
        gl.BlendFuncSeparate(Factor(m_desc.SrcBlend), Factor(m_desc.DestBlend), Factor(m_desc.SrcBlendAlpha),
                             Factor(m_desc.DestBlendAlpha));
        gl.BlendEquationSeparate(Equation(m_desc.BlendOp), Equation(m_desc.BlendOpAlpha));
        gl.BlendColor(blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]);
    } else {
        gl.Enable(GL_BLEND, false);
    }
    // The mask applies without blending too, so it is set on both paths. A mask of 7 has the red,
    // green and blue bits (1, 2 and 4) and leaves alpha unwritten.
    const UINT8 mask = m_desc.RenderTargetWriteMask[0];
    gl.ColorMask(mask & D3D10_COLOR_WRITE_ENABLE_RED, mask & D3D10_COLOR_WRITE_ENABLE_GREEN,
                 mask & D3D10_COLOR_WRITE_ENABLE_BLUE, mask & D3D10_COLOR_WRITE_ENABLE_ALPHA);
}

void GLBlendState::BindDefault() {
    GLStateShadow& gl = GLState();
    gl.Enable(GL_BLEND, false);
    gl.ColorMask(true, true, true, true);
}

} // namespace d3d10layer
