// A device on a context the caller made current: the back buffer is that context's framebuffer
// 0, here an EGL pbuffer standing in for the framework's window.
#include "gl_test_support.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace {

// Puts the device layer on a GL context that it did not create and checks that both see the same
// pixels. SetUp makes a 3.3 core context current on a 6x3 pbuffer, which must happen before the
// test body creates its device. The body clears through the layer, then compares the layer's
// readback with a direct glReadPixels from framebuffer 0. TearDown runs after the body's device
// reference has gone, and only then gives up the context and surface.
class CurrentContextTest : public LiveObjectsTest {
  protected:
    void SetUp() override {
        LiveObjectsTest::SetUp();
        // The surfaceless platform needs no window system, hence the pbuffer as the drawing
        // surface.
        m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        ASSERT_NE(m_display, EGL_NO_DISPLAY);
        ASSERT_TRUE(eglInitialize(m_display, nullptr, nullptr));
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_ALPHA_SIZE,
                                        8,
                                        EGL_DEPTH_SIZE,
                                        24,
                                        EGL_STENCIL_SIZE,
                                        8,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when no config matches and then reports zero, so the count
        // has to be checked too.
        ASSERT_TRUE(eglChooseConfig(m_display, configAttribs, &config, 1, &count) && count == 1);
        const EGLint surfaceAttribs[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
        m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttribs);
        ASSERT_NE(m_surface, EGL_NO_SURFACE);
        // This has to come before eglCreateContext: EGL's default API is OpenGL ES, and the
        // context is created for whichever API is bound.
        eglBindAPI(EGL_OPENGL_API);
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         3,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
        ASSERT_NE(m_context, EGL_NO_CONTEXT);
        ASSERT_TRUE(eglMakeCurrent(m_display, m_surface, m_surface, m_context));
    }
    void TearDown() override {
        // Unbinding comes first because EGL puts off destroying a context or surface while it is
        // still current.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // A failed assertion in SetUp still leads here, so either handle may hold its initial
        // "none" value.
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        eglTerminate(m_display);
        LiveObjectsTest::TearDown();
    }
    static constexpr EGLint kWidth = 6;
    static constexpr EGLint kHeight = 3;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
};

TEST_F(CurrentContextTest, ClearsAndReadsTheCallersFramebuffer) {
    ID3D10Device* raw = nullptr;
    ASSERT_EQ(D3D10CreateDeviceOnCurrentContext(D3D10_DRIVER_TYPE_HARDWARE, kWidth, kHeight, &raw), S_OK);
    Ref<ID3D10Device> device(raw);
    EXPECT_EQ(eglGetCurrentContext(), m_context) << "the device keeps the caller's context";
    const FLOAT colour[4] = {0.0f, 1.0f, 0.2f, 1.0f};
    device->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(device.get()), colour);
    std::vector<uint8_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_EQ(D3D10ReadBackBuffer(device.get(), &pixels, &w, &h), S_OK);
    EXPECT_EQ(w, UINT(kWidth));
    EXPECT_EQ(h, UINT(kHeight));
    // What GL itself holds in framebuffer 0, so the clear did not go to a buffer of the layer.
    std::vector<uint8_t> direct(size_t(kWidth) * kHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows are 6 * 4 = 24 bytes, a multiple of GL's default pack alignment of 4, so the 72-byte
    // vector holds them without padding.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, direct.data());
    EXPECT_EQ(pixels, direct);
    // With 8 bits per channel, 0.2 becomes 0.2 * 255 = 51. The clear is uniform, so the first
    // pixel stands for the rest, but row order is not tested here.
    EXPECT_EQ((std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4)),
              (std::vector<uint8_t>{0, 255, 51, 255}));
    EXPECT_EQ(D3D10GetDriverType(device.get()), D3D10_DRIVER_TYPE_HARDWARE);
    // A resize only records the new size: the caller's window owns the storage.
    D3D10ResizeBackBuffer(device.get(), 4, 2);
    // The pbuffer is still 6x3, so the 4x2 read stays inside it.
    ASSERT_EQ(D3D10ReadBackBuffer(device.get(), &pixels, &w, &h), S_OK);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
}

} // namespace
