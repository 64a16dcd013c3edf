// Comparing rendered frames: peak signal-to-noise ratio over the pixels a mask selects.
#include "frame_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Scores rendered RGBA8 frames over chosen pixels, by PSNR or by colour histogram. CoverageMask
// makes the choice: a pixel counts when its red byte is below 128, so black is in and white is
// out. CompareFrames and HistogramDistance both take such a mask, with one flag per pixel in frame
// order.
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
    // The shortest input sets the range, so sizes that differ never read past an end.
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
    if (result.pixels == 0)
        return result;
    // Three channels per pixel: one pixel off by 30 in red alone gives 900 / 3 = 300, or about
    // 23.4 dB.
    const double mse = squares / (3.0 * double(result.pixels));
    // The cap also catches tiny errors: one channel off by 1 in 100,000 pixels would be about
    // 102.9 dB and reads 99. Only maxError 0 proves equality.
    result.psnrDb =
        mse == 0 ? kIdenticalPsnrDb : std::min(kIdenticalPsnrDb, 10.0 * std::log10(255.0 * 255.0 / mse));
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double HistogramDistance(const std::vector<uint8_t>& frame, const std::vector<bool>& mask,
                         const uint8_t* pictureRgba, size_t pictureTexels) {
    // The frame must hold four bytes for each mask entry; unlike in CompareFrames, its size is not
    // checked.
    size_t pixels = 0;
    for (bool covered : mask)
        pixels += covered;
    if (pixels == 0 || pictureTexels == 0)
        return 0;
    double total = 0;
    for (int c = 0; c < 3; ++c) {
        double ours[256] = {}, theirs[256] = {};
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i])
                ours[frame[4 * i + size_t(c)]] += 1.0 / double(pixels);
        for (size_t i = 0; i < pictureTexels; ++i)
            theirs[pictureRgba[4 * i + size_t(c)]] += 1.0 / double(pictureTexels);
        // At equal ranks the mean difference of the sorted values is the area between the two
        // cumulative histograms.
        double below = 0, belowTheirs = 0;
        // Both sums reach 1 at 255, so that step is left out. All values 10 against all 13 differ
        // by 1 at 10, 11 and 12: a distance of 3.
        for (int v = 0; v < 255; ++v) {
            below += ours[v];
            belowTheirs += theirs[v];
            total += std::abs(below - belowTheirs);
        }
    }
    return total / 3;
}
