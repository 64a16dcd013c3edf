// Comparing rendered frames: peak signal-to-noise ratio over the pixels a mask selects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Frames are RGBA8, top row first, all of one size.
struct FrameComparison {
    double psnrDb = 0;   // kIdenticalPsnrDb when the pixels are equal
    double maxError = 0; // the largest difference of one channel, 0 to 255
    size_t pixels = 0;   // pixels compared
};

// Equal frames have an infinite PSNR; this finite stand-in keeps tables and JSON readable.
constexpr double kIdenticalPsnrDb = 99.0;

// The pixels that a coverage frame (black where the square was drawn, on white) marks.
std::vector<bool> CoverageMask(const std::vector<uint8_t>& coverage);

// 10 log10(255^2 / mean squared error) over the R, G and B channels of the masked pixels. No
// masked pixel at all compares as nothing: psnrDb 0 and pixels 0.
FrameComparison CompareFrames(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& reference,
                              const std::vector<bool>& mask);

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);

// How far the colours of a frame's masked pixels are from those of a picture (RGBA texels), per
// channel: the mean absolute difference, in levels, between the sorted values of the one and
// the other, taken at equal ranks (the distance between the two histograms that moves the least
// colour). The mean of the three channels; 0 for the same histogram.
double HistogramDistance(const std::vector<uint8_t>& frame, const std::vector<bool>& mask,
                         const uint8_t* pictureRgba, size_t pictureTexels);
