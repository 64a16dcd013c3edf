// Composing the frame-statistics line; counting frames per second.
#include "frame_stats.h"

#include <cstdio>

// Builds the statistics text for the current device and, separately, measures the frame rate.
// ComposeFrameStats assembles a narrow string from its input, naming the format through
// DXGIFormatName, and widens it at the end. FrameRateCounter expects start before the first frame,
// with both times in seconds from the same clock.
std::string DXGIFormatName(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return "R8G8B8A8_UNORM";
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        return "R8G8B8A8_UNORM_SRGB";
    case DXGI_FORMAT_R8G8B8A8_UINT:
        return "R8G8B8A8_UINT";
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return "R32G32B32A32_FLOAT";
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
        return "D24_UNORM_S8_UINT";
    case DXGI_FORMAT_UNKNOWN:
        return "UNKNOWN";
    default:
        return "format " + std::to_string(static_cast<unsigned>(format));
    }
}

std::wstring ComposeFrameStats(const FrameStatsInput& in) {
    const char* driver = "HAL";
    if (in.driverType == D3D10_DRIVER_TYPE_REFERENCE)
        driver = "REF";
    else if (in.driverType == D3D10_DRIVER_TYPE_NULL)
        driver = "NULL";
    else if (in.driverType == D3D10_DRIVER_TYPE_SOFTWARE || in.driverType == D3D10_DRIVER_TYPE_WARP)
        driver = "SW";
    std::string line = std::string("D3D10 ") + driver;
    if (!in.rendererName.empty())
        line += " (" + in.rendererName + ")";
    char buffer[160];
    // Only parts of bounded length go through the fixed buffer; the renderer name, which can be of
    // any length, is appended to the string directly.
    std::snprintf(buffer, sizeof(buffer), " vsync %s (%ux%u), %s (MS%u, Q%u)", in.vsync ? "on" : "off",
                  in.width, in.height, DXGIFormatName(in.format).c_str(), in.sampleCount, in.sampleQuality);
    line += buffer;
    if (in.includeFps) {
        std::snprintf(buffer, sizeof(buffer), ", %.2f fps", static_cast<double>(in.fps));
        line += buffer;
    }
    // The renderer name is plain ASCII in practice; bytes beyond it are kept one to one.
    std::wstring wide;
    // The step through unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9
    // instead of a negative value.
    for (char c : line)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

void FrameRateCounter::start(double now) {
    m_windowStart = now;
    m_framesInWindow = 0;
    m_windowDone = false;
    m_fps = 0;
}

void FrameRateCounter::frame(double now) {
    ++m_framesInWindow;
    const double span = now - m_windowStart;
    // With 60 frames in a span of 1.2 s the rate is 50. The next window starts at this frame's
    // time, so no time is lost between windows.
    if (span >= 1.0) {
        m_fps = static_cast<float>(m_framesInWindow / span);
        m_windowStart = now;
        m_framesInWindow = 0;
        m_windowDone = true;
    } else if (!m_windowDone && span > 0) {
        m_fps = static_cast<float>(m_framesInWindow / span);
    }
}
