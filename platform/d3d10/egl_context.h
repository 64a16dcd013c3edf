// Headless EGL contexts for offscreen devices, on Mesa's surfaceless platform.
#pragma once

#include "d3d10.h"

#include <epoxy/egl.h>

namespace d3d10layer {

// A GL 3.3 core context with no surface. The display is initialised for the first live
// context and terminated with the last, so that the next one loads the driver asked for.
class EglContext {
  public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // E_FAIL, with the reason on standard error, when EGL gives no such context or a context
    // on the other driver is alive.
    HRESULT Create(D3D10_DRIVER_TYPE driver);
    void Destroy();
    void MakeCurrent() const;
    bool IsCurrent() const;

  private:
    EGLContext m_context = EGL_NO_CONTEXT;
};

} // namespace d3d10layer
