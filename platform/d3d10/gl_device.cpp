// The device over one GL 3.3 core context: creation calls, clears, pipeline state and the draw.
#include "gl_device.h"

#include "desc_checks.h"
#include "gl_blend_state.h"
#include "gl_buffer.h"
#include "gl_input_layout.h"
#include "gl_state.h"
#include "gl_texture.h"

#include <cstring>

namespace d3d10layer {

// Runs the device on one GL context, the window's or an EGL one of its own. Creation calls check
// their arguments and then build a child object. The state setters mostly record pointers and
// values, and DrawIndexed turns these into GL state just before it draws; texture targets are the
// exception, attached as they are set. A null m_targetColor means that draws go to the back
// buffer. Much of the GL state goes through the shadow that GLState returns, which has to forget
// what it knows when the context or its names change.
template <class Interface, D3D10ObjectKind Kind>
void BackBufferView<Interface, Kind>::GetDevice(ID3D10Device** ppDevice) {
    if (!ppDevice)
        return;
    // The caller gets a reference of its own and has to release it.
    m_device->AddRef();
    *ppDevice = m_device;
}

// The template's body is in this source file, so both kinds are instantiated here; without that,
// other sources that use them would not link.
template class BackBufferView<ID3D10RenderTargetView, D3D10ObjectKind::RenderTargetView>;
template class BackBufferView<ID3D10DepthStencilView, D3D10ObjectKind::DepthStencilView>;

// Gives null for a null pointer and for a device of another class.
GLDevice* AsGLDevice(ID3D10Device* device) {
    return dynamic_cast<GLDevice*>(device);
}

HRESULT GLDevice::Create(D3D10_DRIVER_TYPE driver, bool offscreen, UINT width, UINT height, GLDevice** out) {
    static const char kCall[] = "CreateDevice";
    *out = nullptr;
    HRESULT hr = S_OK;
    // When the fault point fires, hr holds the result to return, and nothing has been made yet
    // that needs undoing.
    if (FaultFires(D3D10FaultPoint::CreateDevice, &hr))
        return hr;
    if (driver != D3D10_DRIVER_TYPE_HARDWARE && driver != D3D10_DRIVER_TYPE_REFERENCE)
        return Refuse(E_INVALIDARG, kCall, "only the hardware and the reference driver exist here");
    if (width == 0 || height == 0 || width > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        height > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return Refuse(E_INVALIDARG, kCall, "back buffer side outside 1..8192");
    GLDevice* device = new GLDevice();
    hr = device->Init(driver, offscreen, width, height);
    if (FAILED(hr)) {
        device->ReleaseInternal();
        return hr;
    }
    *out = device;
    return S_OK;
}

HRESULT GLDevice::Init(D3D10_DRIVER_TYPE driver, bool offscreen, UINT width, UINT height) {
    static const char kCall[] = "CreateDevice";
    m_driver = driver;
    m_offscreen = offscreen;
    m_width = width;
    m_height = height;
    if (offscreen) {
        const HRESULT hr = m_egl.Create(driver);
        if (FAILED(hr))
            return hr;
    }
    // A new device may be on a new context, or on one the framework has just made.
    GLState().Forget();
    // Epoxy gives the version as major times ten plus minor: 3.3 is 33, 4.5 is 45. The test comes
    // before the first GL object is made.
    if (epoxy_gl_version() < 33)
        return Refuse(E_FAIL, kCall, "the context is not OpenGL 3.3 or later");
    const GLubyte* renderer = glGetString(GL_RENDERER);
    m_renderer = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
    // Clip control became core in GL 4.5; older contexts may still offer it as an extension.
    // DrawIndexed uses the flag to choose the depth range.
    m_clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    m_readsTarget = epoxy_has_gl_extension("GL_EXT_shader_framebuffer_fetch");
    // Asking for this limit where it is not supported is a GL error, so m_maxAnisotropy then keeps
    // its initial value.
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
    // A core context has no default vertex array, and draws fail without one bound. This one
    // serves all draws of the device.
    glGenVertexArrays(1, &m_vao);
    // Only an offscreen device needs a framebuffer of its own; with a window, the window's
    // framebuffer is the back buffer.
    if (offscreen) {
        glGenFramebuffers(1, &m_fbo);
        glGenRenderbuffers(1, &m_colorBuffer);
        glGenRenderbuffers(1, &m_depthBuffer);
        AllocateBackBuffer();
        // Reads the framebuffer that AllocateBackBuffer has just left bound for drawing.
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Refuse(E_FAIL, kCall, "the offscreen back buffer is incomplete");
    }
    // The window's framebuffer is stored top row first, and the driver draws into it upside down
    // from GL's order; a texture target drawn the same way gets the same pixels to the bit
    // (drawn the other way, a texel's filtering weights come out a rounding apart here and there).
    m_flipTargets = !offscreen && epoxy_has_gl_extension("GL_MESA_framebuffer_flip_y");
    // These two views have no texture. Later calls recognise the back buffer by comparing the
    // pointer they are given with these.
    m_rtv = std::make_unique<BackBufferRTV>(this);
    m_dsv = std::make_unique<BackBufferDSV>(this);
    return S_OK;
}

// Serves both the first allocation and a resize: the renderbuffer names stay and only get new
// storage. It leaves m_fbo bound for drawing.
void GLDevice::AllocateBackBuffer() {
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(m_width), GLsizei(m_height));
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    // Depth and stencil share one renderbuffer, attached below to both points at once through
    // GL_DEPTH_STENCIL_ATTACHMENT.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(m_width), GLsizei(m_height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLState().BindDrawFramebuffer(m_fbo);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_depthBuffer);
}

// Deleting a GL name acts on the current context, so this device's context is made current first
// and the EGL context is destroyed last. Names are tested because Init can stop before it has made
// them.
void GLDevice::OnFinalRelease() {
    MakeCurrent();
    GLState().Forget(); // its names go; the next device starts from nothing known
    if (m_vao)
        glDeleteVertexArrays(1, &m_vao);
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    // These framebuffers are made on first use, so a device that never copied, cleared an unbound
    // texture or drew to one still has 0 here.
    for (GLuint fbo : {m_copyFbo, m_copyToFbo, m_targetFbo, m_clearFbo})
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
    if (m_colorBuffer)
        glDeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthBuffer)
        glDeleteRenderbuffers(1, &m_depthBuffer);
    // The unique_ptr gives up the view before ReleaseInternal, so that its own destructor does not
    // delete the view a second time.
    if (m_rtv)
        m_rtv.release()->ReleaseInternal();
    if (m_dsv)
        m_dsv.release()->ReleaseInternal();
    m_egl.Destroy();
}

// The interface renderer sets its state through the same shadow, so only what it changed since
// is set again here.
void GLDevice::BindBackBuffer() const {
    GLStateShadow& gl = GLState();
    gl.BindDrawFramebuffer(m_fbo);
    gl.Viewport(0, 0, GLsizei(m_width), GLsizei(m_height));
    // The scissor test also cuts clears and blits, so a rectangle left on by the interface
    // renderer would leave part of the back buffer untouched.
    gl.Enable(GL_SCISSOR_TEST, false);
}

void GLDevice::BindTarget() const {
    if (!m_targetColor) {
        BindBackBuffer();
        return;
    }
    GLStateShadow& gl = GLState();
    gl.BindDrawFramebuffer(m_targetFbo);
    // The viewport follows the target and not the window: a 512 by 256 texture is drawn with a 512
    // by 256 viewport, whatever the back buffer's size.
    const D3D10_TEXTURE2D_DESC& desc = m_targetColor->texture()->desc();
    gl.Viewport(0, 0, GLsizei(desc.Width), GLsizei(desc.Height));
    gl.Enable(GL_SCISSOR_TEST, false);
}

// A bound view is cleared where it is drawn: the driver keeps the clear with the draws.
void GLDevice::Clear(const GLTexture2D* texture, bool bound, GLenum attachment, GLbitfield bits) {
    // A null texture stands for the back buffer. A texture that is not bound is cleared through a
    // separate framebuffer, so the attachments of m_targetFbo, which later draws rely on, stay as
    // they are.
    if (texture && !bound) {
        ClearTexture(texture, attachment, bits);
        return;
    }
    if (texture)
        BindTarget();
    else
        BindBackBuffer();
    glClear(bits);
}

// Uses one framebuffer for colour and depth textures alike. It stays bound afterwards, which does
// no harm to draws, since DrawIndexed binds its target again.
void GLDevice::ClearTexture(const GLTexture2D* texture, GLenum attachment, GLbitfield bits) {
    if (!m_clearFbo)
        glGenFramebuffers(1, &m_clearFbo);
    GLState().BindDrawFramebuffer(m_clearFbo);
    const bool colour = attachment == GL_COLOR_ATTACHMENT0;
    // Both attachment points are set on each call, one to the texture and the other to 0.
    // Otherwise a texture from an earlier clear would still be attached.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour ? texture->name() : 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                           colour ? 0 : texture->name(), 0);
    // GL 3.3 treats a framebuffer as incomplete when its draw buffer names an empty attachment, so
    // a depth clear has to select GL_NONE. The setting stays with the framebuffer, hence the
    // choice on each call.
    glDrawBuffer(colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    GLState().Enable(GL_SCISSOR_TEST, false);
    glClear(bits);
}

void GLDevice::ResizeBackBuffer(UINT width, UINT height) {
    // A minimised window can report a size of zero. The last usable size is kept then, and no
    // storage of zero size is asked for.
    if (width == 0 || height == 0)
        return;
    MakeCurrent();
    m_width = width;
    m_height = height;
    // With a window only the recorded size changes here; viewports and the range checks of the
    // copies take it from there.
    if (m_offscreen)
        AllocateBackBuffer();
}

// Gives tightly packed RGBA bytes, top row first. Width and height may be null. The outputs are
// filled in even when the result is E_FAIL.
HRESULT GLDevice::ReadBackBuffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height) {
    if (!rgba)
        return E_INVALIDARG;
    MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(m_offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // Rows have to be packed without padding to fit the vector. With an alignment of 8, a row of 3
    // pixels, 12 bytes, would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t row = size_t(m_width) * 4;
    std::vector<uint8_t> bottomUp(row * m_height);
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's row 0 is the bottom one.
    rgba->resize(bottomUp.size());
    // Row y comes from row m_height - 1 - y. In an image 2 pixels wide and 3 high a row is 8
    // bytes, and the top row is read from offset 8 * 2 = 16.
    for (UINT y = 0; y < m_height; ++y)
        std::memcpy(rgba->data() + row * y, bottomUp.data() + row * (m_height - 1 - y), row);
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

// No format conversion and no flip: the texels keep GL's order, so shaders read them back with
// texelFetch at gl_FragCoord.
HRESULT GLDevice::CopyBackBuffer(ID3D10Texture2D* target, UINT x, UINT y, UINT width, UINT height) {
    static const char kCall[] = "D3D10CopyBackBufferToTexture";
    auto* texture = dynamic_cast<GLTexture2D*>(target);
    // A null target fails the cast and is refused here too. Texture names belong to the context
    // they were made on, so one from another device could name a different texture here.
    if (!texture || texture->IsDead() || texture->device() != this || texture->target() != GL_TEXTURE_2D)
        return Refuse(E_INVALIDARG, kCall, "not a 2D texture of this device");
    const D3D10_TEXTURE2D_DESC& desc = texture->desc();
    if (desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM)
        return Refuse(E_INVALIDARG, kCall, "the texture is not R8G8B8A8_UNORM");
    // x is compared with m_width before the subtraction, as unsigned values would wrap: with a
    // width of 800 and x at 900, 800 - 900 becomes a huge number and a rectangle would pass. With
    // x at 700, a width of 200 is refused because only 100 remain.
    if (width == 0 || height == 0 || width > desc.Width || height > desc.Height || x > m_width ||
        y > m_height || width > m_width - x || height > m_height - y)
        return Refuse(E_INVALIDARG, kCall, "the rectangle lies outside the back buffer or the texture");
    MakeCurrent();
    // A blit, as the way back: llvmpipe copies into a texture's image on one thread, where a blit
    // is drawn on all of them. Into a framebuffer of its own, with no flip: the texels keep GL's
    // order.
    if (!m_copyToFbo)
        glGenFramebuffers(1, &m_copyToFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(m_offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    GLStateShadow& gl = GLState();
    gl.BindDrawFramebuffer(m_copyToFbo);
    gl.Enable(GL_SCISSOR_TEST, false);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name(), 0);
    // y counts from the bottom of the back buffer, in GL's order. The rectangle lands at the
    // texture's origin in its own size, so pixels are copied one to one; the rest of a larger
    // texture is not written.
    glBlitFramebuffer(GLint(x), GLint(y), GLint(x + width), GLint(y + height), 0, 0, GLint(width), GLint(height),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // What is drawn next without a device call of its own (the interface) goes to the bound
    // target, not into the texture.
    BindTarget();
    return S_OK;
}

// A blit: no shader runs, and only the scissor test (off on the back buffer) applies.
HRESULT GLDevice::CopyToBackBuffer(ID3D10Texture2D* source, UINT x, UINT y, UINT width, UINT height, UINT toX,
                                   UINT toY) {
    static const char kCall[] = "D3D10CopyTextureToBackBuffer";
    auto* texture = dynamic_cast<GLTexture2D*>(source);
    if (!texture || texture->IsDead() || texture->device() != this || texture->target() != GL_TEXTURE_2D)
        return Refuse(E_INVALIDARG, kCall, "not a 2D texture of this device");
    const D3D10_TEXTURE2D_DESC& desc = texture->desc();
    if (desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM)
        return Refuse(E_INVALIDARG, kCall, "the texture is not R8G8B8A8_UNORM");
    // Both rectangles are tested with the position first and the remaining space second, so no
    // subtraction wraps. Source and destination share one size, so nothing is scaled.
    if (width == 0 || height == 0 || x > desc.Width || y > desc.Height || width > desc.Width - x ||
        height > desc.Height - y || toX > m_width || toY > m_height || width > m_width - toX ||
        height > m_height - toY)
        return Refuse(E_INVALIDARG, kCall, "the rectangle lies outside the texture or the back buffer");
    MakeCurrent();
    if (!m_copyFbo)
        glGenFramebuffers(1, &m_copyFbo);
    // The flip setting stays with this framebuffer, so it is set again on each copy: the last
    // source may have been a render target and this one an uploaded texture.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_copyFbo);
    // A target's rows are read in the order they were drawn in.
    if (m_flipTargets)
        glFramebufferParameteri(GL_READ_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA,
                                (desc.BindFlags & D3D10_BIND_RENDER_TARGET) ? GL_TRUE : GL_FALSE);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Binds only the draw side, so the read framebuffer set up above stays in place for the blit.
    BindBackBuffer();
    glBlitFramebuffer(GLint(x), GLint(y), GLint(x + width), GLint(y + height), GLint(toX), GLint(toY),
                      GLint(toX + width), GLint(toY + height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return S_OK;
}

HRESULT GLDevice::CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                  const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture2D** ppTexture2D) {
    // The output is cleared before the first check, so a caller that ignores the result finds null
    // after a failure.
    if (ppTexture2D)
        *ppTexture2D = nullptr;
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::CreateTexture2D, &hr))
        return hr;
    // The texture is made from this copy, which CheckTexture2D fills in, and not from the caller's
    // description.
    D3D10_TEXTURE2D_DESC resolved{};
    hr = CheckTexture2D(pDesc, pInitialData, &resolved);
    if (FAILED(hr))
        return hr;
    if (!ppTexture2D)
        return S_FALSE; // the platform's answer to a check-only call
    // The context is made current only once a texture is really to be made; refused and check-only
    // calls do not touch GL.
    MakeCurrent();
    GLTexture2D* texture = nullptr;
    hr = GLTexture2D::Create(this, resolved, pInitialData, &texture);
    if (SUCCEEDED(hr))
        *ppTexture2D = texture;
    return hr;
}

HRESULT GLDevice::CreateShaderResourceView(ID3D10Resource* pResource,
                                           const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                           ID3D10ShaderResourceView** ppSRView) {
    if (ppSRView)
        *ppSRView = nullptr;
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::CreateShaderResourceView, &hr))
        return hr;
    GLTexture2D* texture = dynamic_cast<GLTexture2D*>(pResource);
    // Only dead and foreign textures are refused here. A resource that is null or of another class
    // gives a null texture, which is passed on to CheckShaderResourceView with the resource.
    if (texture && (texture->IsDead() || texture->device() != this))
        return Refuse(E_INVALIDARG, "CreateShaderResourceView", "the texture is not alive on this device");
    D3D10_SHADER_RESOURCE_VIEW_DESC resolved{};
    hr = CheckShaderResourceView(pResource, texture, pDesc, &resolved);
    if (FAILED(hr))
        return hr;
    if (!ppSRView)
        return S_FALSE;
    *ppSRView = new GLShaderResourceView(texture, resolved);
    return S_OK;
}

HRESULT GLDevice::CreateBuffer(const D3D10_BUFFER_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData,
                               ID3D10Buffer** ppBuffer) {
    if (ppBuffer)
        *ppBuffer = nullptr;
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::CreateBuffer, &hr))
        return hr;
    hr = CheckBuffer(pDesc, pInitialData);
    if (FAILED(hr))
        return hr;
    if (!ppBuffer)
        return S_FALSE;
    MakeCurrent();
    GLBuffer* buffer = nullptr;
    // GLBuffer::Create writes its output only on success, and *ppBuffer is set only then, so it
    // stays null when the driver refuses.
    hr = GLBuffer::Create(this, *pDesc, pInitialData, &buffer);
    if (SUCCEEDED(hr))
        *ppBuffer = buffer;
    return hr;
}

HRESULT GLDevice::CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                                    const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                                    ID3D10InputLayout** ppInputLayout) {
    if (ppInputLayout)
        *ppInputLayout = nullptr;
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::CreateInputLayout, &hr))
        return hr;
    // The check also translates: it gets the list that the layout is then built from, so the
    // caller's element array is not needed after this call.
    std::vector<VertexAttribute> attributes;
    hr = CheckInputLayout(pInputElementDescs, NumElements, pShaderBytecodeWithInputSignature, BytecodeLength,
                          &attributes);
    if (FAILED(hr))
        return hr;
    if (!ppInputLayout)
        return S_FALSE;
    *ppInputLayout = new GLInputLayout(this, std::move(attributes));
    return S_OK;
}

HRESULT GLDevice::CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc, ID3D10BlendState** ppBlendState) {
    if (ppBlendState)
        *ppBlendState = nullptr;
    HRESULT hr = S_OK;
    if (FaultFires(D3D10FaultPoint::CreateBlendState, &hr))
        return hr;
    hr = CheckBlendState(pBlendStateDesc);
    if (FAILED(hr))
        return hr;
    if (!ppBlendState)
        return S_FALSE;
    *ppBlendState = new GLBlendState(this, *pBlendStateDesc);
    return S_OK;
}

namespace {

// A whole view of a texture made with the view's bind flag, or the refusal.
template <class View, class Interface>
HRESULT MakeTargetView(const GLDevice* device, ID3D10Resource* resource, bool hasDesc, UINT bindFlag,
                       const char* call, Interface** view) {
    if (view)
        *view = nullptr;
    // A null resource fails the cast as well, so it is refused by the same test as a foreign or
    // dead texture.
    GLTexture2D* texture = dynamic_cast<GLTexture2D*>(resource);
    if (!texture || texture->IsDead() || texture->device() != device)
        return Refuse(E_INVALIDARG, call, "not a texture alive on this device");
    // A descriptor is refused whatever it says, even if it describes the whole texture.
    if (hasDesc)
        return Refuse(E_INVALIDARG, call, "only whole views (a null descriptor) here");
    if (!(texture->desc().BindFlags & bindFlag))
        return Refuse(E_INVALIDARG, call, "the texture was not made with that bind flag");
    if (!view)
        return S_FALSE;
    *view = new View(texture);
    return S_OK;
}

} // namespace

HRESULT GLDevice::CreateRenderTargetView(ID3D10Resource* pResource, const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                         ID3D10RenderTargetView** ppRTView) {
    // Only the presence of a descriptor is passed on; its contents are not read.
    return MakeTargetView<GLRenderTargetView>(this, pResource, pDesc != nullptr, D3D10_BIND_RENDER_TARGET,
                                              "CreateRenderTargetView", ppRTView);
}

HRESULT GLDevice::CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                         ID3D10DepthStencilView** ppDepthStencilView) {
    return MakeTargetView<GLDepthStencilView>(this, pResource, pDesc != nullptr, D3D10_BIND_DEPTH_STENCIL,
                                              "CreateDepthStencilView", ppDepthStencilView);
}

namespace {

// A texture view that is alive and of this device, or null.
template <class View, class Interface> const View* OwnView(Interface* view, const GLDevice* device) {
    // The back buffer's own views are of another class and give null here, so callers compare with
    // m_rtv or m_dsv as well.
    const View* own = dynamic_cast<const View*>(view);
    return own && !own->IsDead() && own->texture()->device() == device ? own : nullptr;
}

} // namespace

void GLDevice::ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) {
    const GLRenderTargetView* view = OwnView<GLRenderTargetView>(pRenderTargetView, this);
    // From here on, a null view means the back buffer: any other pointer that OwnView turned down
    // has been refused.
    if ((pRenderTargetView != m_rtv.get() && !view) || !ColorRGBA) {
        Refuse(E_INVALIDARG, "ClearRenderTargetView", "not a render-target view of this device");
        return;
    }
    MakeCurrent();
    GLStateShadow& gl = GLState();
    // glClear obeys the colour mask, so channels switched off by the last blend state would keep
    // their old contents. The next draw sets its own mask again.
    gl.ColorMask(true, true, true, true);
    gl.ClearColor(ColorRGBA[0], ColorRGBA[1], ColorRGBA[2], ColorRGBA[3]);
    Clear(view ? view->texture() : nullptr, view == m_targetColor, GL_COLOR_ATTACHMENT0, GL_COLOR_BUFFER_BIT);
}

void GLDevice::ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth,
                                     UINT8 Stencil) {
    const GLDepthStencilView* view = OwnView<GLDepthStencilView>(pDepthStencilView, this);
    if (pDepthStencilView != m_dsv.get() && !view) {
        Refuse(E_INVALIDARG, "ClearDepthStencilView", "not a depth-stencil view of this device");
        return;
    }
    GLbitfield bits = 0;
    if (ClearFlags & D3D10_CLEAR_DEPTH)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (ClearFlags & D3D10_CLEAR_STENCIL)
        bits |= GL_STENCIL_BUFFER_BIT;
    // Without a flag there is nothing to clear, and the GL state is left alone.
    if (!bits)
        return;
    MakeCurrent();
    GLStateShadow& gl = GLState();
    // The write masks apply to clears too. Depth writing is switched on and 0xFF opens all 8
    // stencil bits, or the clear would leave old values behind.
    gl.DepthMask(true);
    gl.StencilMask(0xFF);
    gl.ClearDepth(Depth);
    gl.ClearStencil(Stencil);
    Clear(view ? view->texture() : nullptr, view == m_targetDepth, GL_DEPTH_STENCIL_ATTACHMENT, bits);
}

// A refused call returns before anything is recorded, so the previous targets stay in force.
// Texture views are attached here, while choosing the back buffer only resets the pointers and
// leaves the binding to the next draw or clear.
void GLDevice::OMSetRenderTargets(UINT NumViews, ID3D10RenderTargetView* const* ppRenderTargetViews,
                                  ID3D10DepthStencilView* pDepthStencilView) {
    static const char kCall[] = "OMSetRenderTargets";
    if (NumViews != 1 || !ppRenderTargetViews) {
        Refuse(E_INVALIDARG, kCall, "one render target at a time here");
        return;
    }
    if (ppRenderTargetViews[0] == m_rtv.get()) {
        // The back buffer's two views go together: a null depth view or a texture's one is refused
        // with its colour view.
        if (pDepthStencilView != m_dsv.get()) {
            Refuse(E_INVALIDARG, kCall, "the back buffer is drawn with its own depth buffer here");
            return;
        }
        m_targetColor = nullptr;
        m_targetDepth = nullptr;
        return;
    }
    const GLRenderTargetView* colour = OwnView<GLRenderTargetView>(ppRenderTargetViews[0], this);
    const GLDepthStencilView* depth = OwnView<GLDepthStencilView>(pDepthStencilView, this);
    // OwnView gives null both for no depth view and for an unusable one. Testing the original
    // pointer tells them apart, since drawing without depth is allowed.
    if (!colour || (pDepthStencilView && !depth)) {
        Refuse(E_INVALIDARG, kCall, "a texture's target goes with a texture's depth buffer or none");
        return;
    }
    const D3D10_TEXTURE2D_DESC& c = colour->texture()->desc();
    // BindTarget takes the viewport from the colour texture alone, so the depth texture has to
    // match it.
    if (depth && (depth->texture()->desc().Width != c.Width || depth->texture()->desc().Height != c.Height)) {
        Refuse(E_INVALIDARG, kCall, "the depth buffer's size is not the target's");
        return;
    }
    MakeCurrent();
    // The flip is a property of the framebuffer object, so setting it once when the object is made
    // is enough for all later targets.
    if (!m_targetFbo) {
        glGenFramebuffers(1, &m_targetFbo);
        GLState().BindDrawFramebuffer(m_targetFbo);
        if (m_flipTargets)
            glFramebufferParameteri(GL_DRAW_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
    }
    GLState().BindDrawFramebuffer(m_targetFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour->texture()->name(), 0);
    // Name 0 detaches the depth texture of the previous target when this one has none.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                           depth ? depth->texture()->name() : 0, 0);
    m_targetColor = colour;
    m_targetDepth = depth;
}

void GLDevice::OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) {
    // One sample per pixel: the sample mask has nothing to select.
    (void)SampleMask;
    GLBlendState* state = dynamic_cast<GLBlendState*>(pBlendState);
    // A null or foreign state is recorded as null, and draws then use the default: no blending,
    // all channels written.
    m_blendState = state && state->device() == this ? state : nullptr;
    const FLOAT ones[4] = {1, 1, 1, 1};
    // The factor is copied, so the caller's array need not live until the draw. A null pointer
    // means 1 in all four channels, as on the platform.
    std::memcpy(m_blendFactor, BlendFactor ? BlendFactor : ones, sizeof m_blendFactor);
}

void GLDevice::IASetInputLayout(ID3D10InputLayout* pInputLayout) {
    GLInputLayout* layout = dynamic_cast<GLInputLayout*>(pInputLayout);
    // A layout of another device counts as none, and DrawIndexed then draws nothing.
    m_inputLayout = layout && layout->device() == this ? layout : nullptr;
}

void GLDevice::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers,
                                  const UINT* pStrides, const UINT* pOffsets) {
    // StartSlot is tested first so that the subtraction cannot wrap. From slot 14 only 16 - 14 = 2
    // slots remain, and 3 buffers are refused; adding the two numbers instead could overflow for a
    // large count.
    if (StartSlot >= kInputSlots || NumBuffers > kInputSlots - StartSlot || !ppVertexBuffers || !pStrides ||
        !pOffsets) {
        Refuse(E_INVALIDARG, "IASetVertexBuffers", "slots outside 0..15 or missing arrays");
        return;
    }
    for (UINT i = 0; i < NumBuffers; ++i) {
        GLBuffer* buffer = dynamic_cast<GLBuffer*>(ppVertexBuffers[i]);
        // A null entry unbinds its slot, and so does a buffer of another device. Slots outside the
        // given range keep what they had.
        m_vertexBuffers[StartSlot + i] = buffer && buffer->device() == this ? buffer : nullptr;
        m_strides[StartSlot + i] = pStrides[i];
        m_offsets[StartSlot + i] = pOffsets[i];
    }
}

void GLDevice::IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) {
    // The format matters only with a buffer: a null buffer unbinds whatever format comes with it.
    if (pIndexBuffer && Format != DXGI_FORMAT_R32_UINT && Format != DXGI_FORMAT_R16_UINT) {
        Refuse(E_INVALIDARG, "IASetIndexBuffer", "indices are R16_UINT or R32_UINT");
        return;
    }
    GLBuffer* buffer = dynamic_cast<GLBuffer*>(pIndexBuffer);
    m_indexBuffer = buffer && buffer->device() == this ? buffer : nullptr;
    m_indexFormat = Format;
    m_indexOffset = Offset;
}

void GLDevice::IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) {
    // Recorded unchecked; DrawIndexed refuses a topology that it has no GL mode for.
    m_topology = Topology;
}

void GLDevice::DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) {
    static const char kCall[] = "DrawIndexed";
    GLenum mode = GL_TRIANGLES;
    switch (m_topology) {
    case D3D10_PRIMITIVE_TOPOLOGY_POINTLIST:
        mode = GL_POINTS;
        break;
    case D3D10_PRIMITIVE_TOPOLOGY_LINELIST:
        mode = GL_LINES;
        break;
    case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP:
        mode = GL_LINE_STRIP;
        break;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
        mode = GL_TRIANGLES;
        break;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    default:
        Refuse(E_INVALIDARG, kCall, "no primitive topology set");
        return;
    }
    // As on the platform, a draw without a shader, layout or index buffer draws nothing.
    if (!m_appliedProgram || !m_inputLayout || !m_indexBuffer || IndexCount == 0)
        return;
    // insert reports true only when the program was not in the set yet, so the flag is raised by a
    // program's first draw and not by later ones.
    if (m_drawnPrograms.insert(m_appliedProgram).second)
        m_firstDrawsOfPrograms = true;
    MakeCurrent();
    BindTarget();
    GLStateShadow& gl = GLState();
    // The vertex array has to be bound before SetUpVertexArray, because attribute pointers,
    // enabled attributes and the index buffer are stored in whichever array is bound.
    gl.BindVertexArray(m_vao);
    SetUpVertexArray();
    if (m_blendState)
        m_blendState->Bind(m_blendFactor);
    else
        GLBlendState::BindDefault();
    gl.UseProgram(m_appliedProgram);
    // The platform's clip space has depth 0..1; without clip control GL's -1..1 keeps the same
    // order, only points in front of the near plane are not clipped. The interface renderer
    // draws at depth 0, inside both, so the setting stays.
    if (m_clipControl)
        gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    const bool wide = m_indexFormat == DXGI_FORMAT_R32_UINT;
    // With an index buffer bound, GL takes the pointer argument as a byte offset into it. A buffer
    // offset of 100 and a start at index 6 give 112 for 16-bit indices and 124 for 32-bit ones.
    // BaseVertexLocation is added to each index after it is read.
    const uintptr_t first = uintptr_t(m_indexOffset) + uintptr_t(StartIndexLocation) * (wide ? 4 : 2);
    glDrawElementsBaseVertex(mode, GLsizei(IndexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(first), BaseVertexLocation);
}

// The device's vertex array keeps the attributes of the last draw; they are specified again only
// when the layout, a buffer of a slot it reads, a stride or an offset changed.
void GLDevice::SetUpVertexArray() {
    VertexSetup setup;
    setup.layout = m_inputLayout;
    setup.indexBuffer = m_indexBuffer;
    // Only the slots this layout reads go into the comparison, so a change in another slot does
    // not cause the attributes to be specified again.
    for (const VertexAttribute& a : m_inputLayout->attributes()) {
        setup.buffers[a.slot] = m_vertexBuffers[a.slot];
        setup.strides[a.slot] = m_strides[a.slot];
        setup.offsets[a.slot] = m_offsets[a.slot];
    }
    if (m_vertexSetupKnown && setup == m_vertexSetup)
        return;
    uint32_t enabled = 0;
    for (const VertexAttribute& a : m_inputLayout->attributes()) {
        const GLBuffer* buffer = m_vertexBuffers[a.slot];
        if (!buffer)
            continue; // an unbound slot reads as zeros, which a disabled attribute gives too
        // glVertexAttribPointer stores the buffer bound to the array target at that moment, so
        // each attribute's buffer has to be bound just before the call.
        GLState().BindArrayBuffer(buffer->name());
        // The slot's offset and the attribute's place within a vertex add up: 64 and 12 give byte
        // 76 for the first vertex.
        const uintptr_t offset = uintptr_t(m_offsets[a.slot]) + a.offset;
        glVertexAttribPointer(a.location, a.components, a.type, a.normalized, GLsizei(m_strides[a.slot]),
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(a.location, a.divisor);
        // m_enabledAttributes has one bit per location and mirrors what is enabled in the vertex
        // array, so attributes that are already on need no call.
        if (!(m_enabledAttributes & (1u << a.location)))
            glEnableVertexAttribArray(a.location);
        enabled |= 1u << a.location;
    }
    // Switches off what the last layout used and this one does not. With locations 0, 1 and 3 on
    // before (binary 1011) and 0 and 1 wanted now (0011), only bit 3 remains and location 3 is
    // disabled.
    for (GLuint location = 0; location < kInputSlots; ++location)
        if ((m_enabledAttributes & ~enabled) & (1u << location))
            glDisableVertexAttribArray(location);
    m_enabledAttributes = enabled;
    // The index buffer binding is part of the vertex array as well, so it stays for later draws
    // that return early above.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer->name());
    // Recorded only after the GL calls, so that the saved setup describes what the vertex array
    // holds.
    m_vertexSetup = setup;
    m_vertexSetupKnown = true;
}

void GLDevice::Forget(const void* child) {
    // A new object may be made at a dead one's address: the vertex array is specified anew.
    if (m_vertexSetup.refers(child))
        m_vertexSetupKnown = false;
    // Without a layout, or an index buffer below, DrawIndexed returns without drawing until a new
    // one is set.
    if (m_inputLayout == child)
        m_inputLayout = nullptr;
    if (m_indexBuffer == child)
        m_indexBuffer = nullptr;
    if (m_blendState == child)
        m_blendState = nullptr;
    // One buffer can be bound to several slots, so the search goes on after the first match.
    for (GLBuffer*& buffer : m_vertexBuffers)
        if (buffer == child)
            buffer = nullptr;
    // A bound view that goes takes its pair with it: draws go to the back buffer again.
    if (m_targetColor == child || m_targetDepth == child) {
        m_targetColor = nullptr;
        m_targetDepth = nullptr;
    }
}

} // namespace d3d10layer
