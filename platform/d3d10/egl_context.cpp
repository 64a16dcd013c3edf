// Headless EGL contexts: one shared surfaceless display, driver chosen through GALLIUM_DRIVER.
#include "egl_context.h"

#include "gl_state.h"
#include "layer_object.h"

#include <cstdlib>
#include <string>

namespace d3d10layer {
namespace {

// Creates and destroys OpenGL contexts that draw without a window, all on a single display held in
// function-local static state. The first Create opens that display with the requested driver, and
// later ones reuse it and raise the user count. Destroy lowers the count, and the last one out
// terminates the display, so a different driver can be chosen only once no context is left.
// GALLIUM_DRIVER is changed just around initialisation and then put back.
struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    int users = 0;
    D3D10_DRIVER_TYPE driver = D3D10_DRIVER_TYPE_HARDWARE;
    bool savedEnv = false;
    bool hadGalliumDriver = false;
    std::string galliumDriver;
};

SharedDisplay& shared() {
    static SharedDisplay instance;
    return instance;
}

// Mesa reads GALLIUM_DRIVER when the display is initialised; the value the process started
// with stands for the hardware device.
void RestoreDriver(const SharedDisplay& s) {
    if (s.hadGalliumDriver)
        setenv("GALLIUM_DRIVER", s.galliumDriver.c_str(), 1);
    else
        unsetenv("GALLIUM_DRIVER");
}

// The environment is read on the first call only, before this code has changed it, so a later call
// cannot mistake softpipe for the starting value. hadGalliumDriver records whether the variable
// existed, so that restoring can unset it again.
void SelectDriver(SharedDisplay& s, D3D10_DRIVER_TYPE driver) {
    if (!s.savedEnv) {
        const char* value = std::getenv("GALLIUM_DRIVER");
        s.hadGalliumDriver = value != nullptr;
        s.galliumDriver = value ? value : "";
        s.savedEnv = true;
    }
    // Every driver type other than REFERENCE gets the starting value.
    if (driver == D3D10_DRIVER_TYPE_REFERENCE)
        setenv("GALLIUM_DRIVER", "softpipe", 1);
    else
        RestoreDriver(s);
}

HRESULT OpenDisplay(SharedDisplay& s, D3D10_DRIVER_TYPE driver) {
    SelectDriver(s, driver);
    // The EXT entry point: epoxy resolves the core one only once a display reports EGL 1.5.
    s.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s.display == EGL_NO_DISPLAY)
        return Refuse(E_FAIL, "D3D10CreateDeviceOffscreen", "no EGL surfaceless display");
    EGLint major = 0, minor = 0;
    const EGLBoolean initialised = eglInitialize(s.display, &major, &minor);
    // The driver is loaded now; the rest of the process (a window of the framework) sees the
    // variable as it was.
    RestoreDriver(s);
    // Resetting display to EGL_NO_DISPLAY on each failure path leaves the shared state closed, and
    // since users is still 0 the next Create tries again from the start.
    if (!initialised) {
        s.display = EGL_NO_DISPLAY;
        return Refuse(E_FAIL, "D3D10CreateDeviceOffscreen", "eglInitialize failed");
    }
    // Surface type 0 or PBUFFER: the surfaceless platform offers no window configs.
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
                                    EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, so count is tested as well. The 8-bit sizes are
    // minimums.
    if (!eglChooseConfig(s.display, configAttribs, &s.config, 1, &count) || count < 1) {
        eglTerminate(s.display);
        s.display = EGL_NO_DISPLAY;
        return Refuse(E_FAIL, "D3D10CreateDeviceOffscreen", "no EGL config for an OpenGL context");
    }
    s.driver = driver;
    return S_OK;
}

} // namespace

EglContext::~EglContext() {
    Destroy();
}

HRESULT EglContext::Create(D3D10_DRIVER_TYPE driver) {
    SharedDisplay& s = shared();
    // With one hardware context alive (users 1), a reference request is refused here. Once that
    // context is destroyed, users is 0 and the same request opens a new display on softpipe.
    if (s.users > 0 && s.driver != driver)
        return Refuse(E_FAIL, "D3D10CreateDeviceOffscreen",
                      "a device on the other driver is alive; release it first");
    if (s.users == 0) {
        const HRESULT hr = OpenDisplay(s, driver);
        if (FAILED(hr))
            return hr;
    }
    // The bound API is per-thread state that starts as OpenGL ES, so it must be set before
    // eglCreateContext on whichever thread calls.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        // users is 0 only if this call opened the display. Otherwise other contexts still live on
        // it and it must stay open.
        if (s.users == 0) {
            eglTerminate(s.display);
            s.display = EGL_NO_DISPLAY;
        }
        return Refuse(E_FAIL, "D3D10CreateDeviceOffscreen", "EGL has no desktop OpenGL");
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    m_context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT) {
        if (s.users == 0) {
            eglTerminate(s.display);
            s.display = EGL_NO_DISPLAY;
        }
        return Refuse(E_FAIL, "D3D10CreateDeviceOffscreen", "no OpenGL 3.3 core context");
    }
    // Counted only once the context exists, so a failed Create leaves nothing for Destroy to undo.
    ++s.users;
    MakeCurrent();
    return S_OK;
}

// Does nothing without a context, so an explicit call followed by the destructor lowers the count
// once.
void EglContext::Destroy() {
    if (m_context == EGL_NO_CONTEXT)
        return;
    SharedDisplay& s = shared();
    // EGL delays destroying a context that is still current, so it is unbound from this thread
    // first.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, m_context);
    m_context = EGL_NO_CONTEXT;
    if (--s.users == 0) {
        eglTerminate(s.display);
        eglReleaseThread();
        s.display = EGL_NO_DISPLAY;
    }
}

// Rebinding is skipped when the context is already current, which also keeps the GL state shadow.
// Forgetting it on a real switch stops values recorded for one context from being taken as set in
// another.
void EglContext::MakeCurrent() const {
    if (m_context != EGL_NO_CONTEXT && eglGetCurrentContext() != m_context) {
        eglMakeCurrent(shared().display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
        GLState().Forget(); // the shadow was of another context
    }
}

// Answers for the calling thread only, as EGL tracks the current context per thread.
bool EglContext::IsCurrent() const {
    return m_context != EGL_NO_CONTEXT && eglGetCurrentContext() == m_context;
}

} // namespace d3d10layer
