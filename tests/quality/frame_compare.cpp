// Comparing rendered frames: peak signal-to-noise ratio over the pixels a mask selects.
#include "frame_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Only the first of a pixel's four bytes decides: 127 is selected, 128 is not.
std::vector<bool> CoverageMask(const std::vector<uint8_t>& coverage) {
    std::vector<bool> mask(coverage.size() / 4);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = coverage[4 * i] < 128;
    return mask;
}

FrameComparison CompareFrames(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& reference,
                              const std::vector<bool>& mask) {
    FrameComparison result;
    double squares = 0;
    int largest = 0;
    // The shortest input sets the count, so buffers of unequal size are never read past their end.
    const size_t pixels = std::min({frame.size() / 4, reference.size() / 4, mask.size()});
    for (size_t i = 0; i < pixels; ++i) {
        if (!mask[i])
            continue;
        ++result.pixels;
        for (size_t c = 0; c < 3; ++c) {
            const int d = int(frame[4 * i + c]) - int(reference[4 * i + c]);
            squares += double(d) * d;
            largest = std::max(largest, std::abs(d));
        }
    }
    result.maxError = largest;
    // An empty selection leaves before the division by zero below.
    if (result.pixels == 0)
        return result;
    // Three channels per pixel, alpha left out: one channel off by 17 over three pixels gives 289
    // / 9 = 32.1, about 33.1 dB.
    const double mse = squares / (3.0 * double(result.pixels));
    // Equal frames would divide by zero here, and the cap keeps tiny errors from scoring above
    // them.
    result.psnrDb =
        mse == 0 ? kIdenticalPsnrDb : std::min(kIdenticalPsnrDb, 10.0 * std::log10(255.0 * 255.0 / mse));
    return result;
}
