// The frame-statistics line and the frame-rate counter behind it.
#pragma once

#include "d3d10.h"
#include "dxgi.h"

#include <string>

struct FrameStatsInput {
    D3D10_DRIVER_TYPE driverType = D3D10_DRIVER_TYPE_HARDWARE;
    std::string rendererName; // GL_RENDERER
    bool vsync = false;
    UINT width = 0, height = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT sampleCount = 1, sampleQuality = 0;
    bool includeFps = false;
    float fps = 0;
};

// "D3D10 HAL (llvmpipe (LLVM 15.0.6, 256 bits)) vsync off (1024x768), R8G8B8A8_UNORM (MS1, Q0), 59.87 fps"
std::wstring ComposeFrameStats(const FrameStatsInput& in);

// "R8G8B8A8_UNORM" and the like; "format N" for formats without a name here.
std::string DXGIFormatName(DXGI_FORMAT format);

// Frames per second over windows of at least one second. Until the first window is complete the
// rate so far is reported, so that short runs show a figure too.
class FrameRateCounter {
  public:
    void start(double now);
    void frame(double now);
    float fps() const { return m_fps; }

  private:
    double m_windowStart = 0;
    int m_framesInWindow = 0;
    bool m_windowDone = false;
    float m_fps = 0;
};
