// The screenshot of -screenshot: the last frame read back once and written as an 8-bit RGB PNG.
#include "framework_state.h"

#include "png_output.h"

#include <string>
#include <vector>

using namespace framework_core;

namespace framework_core {

void keepLastFrame() {
    State& s = state();
    if (s.commandLine.screenshot.empty() || !s.device)
        return;
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    if (SUCCEEDED(D3D10ReadBackBuffer(s.device, &rgba, &w, &h)) && rgba.size() >= size_t(w) * h * 4) {
        s.lastFrame = std::move(rgba);
        s.lastFrameWidth = w;
        s.lastFrameHeight = h;
    }
}

void writeScreenshot() {
    State& s = state();
    if (s.commandLine.screenshot.empty())
        return;
    if (s.lastFrame.empty()) {
        reportFailure("DXUT: no frame was drawn, so -screenshot:" + s.commandLine.screenshot +
                          " was not written",
                      DXUT_EXIT_SCREENSHOT);
        return;
    }
    std::vector<uint8_t> rgb(size_t(s.lastFrameWidth) * s.lastFrameHeight * 3);
    for (size_t i = 0, n = size_t(s.lastFrameWidth) * s.lastFrameHeight; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = s.lastFrame[i * 4 + c];
    // Written whole before it takes the name: a failed write (a full disk) leaves no half file
    // and an earlier screenshot of that name as it was.
    FileWriteError error;
    if (!WritePngWhole(s.commandLine.screenshot, s.lastFrameWidth, s.lastFrameHeight, 3, rgb.data(), &error))
        reportFailure("DXUT: cannot write the screenshot " + s.commandLine.screenshot + ": " + error.reason,
                      DXUT_EXIT_SCREENSHOT);
    s.lastFrame.clear();
}

} // namespace framework_core


