// The cut measure.
#include "cut_measure.h"

#include "texel_difference.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

// Puts a figure on how visible the joins inside made tiles are, and derives a limit for it from
// the sample. Both functions take RMS differences between side-by-side texels, one along whole
// rows and columns of the sample, the other only where labels change. They share no state, and
// comparing figure with limit is left to the caller.
double CutLimitOfSample(const RgbPicture& sample) {
    std::vector<double> lines;
    const uint32_t w = sample.width, h = sample.height;
    for (uint32_t y = 0; y + 1 < h; ++y) {
        double sum = 0;
        for (uint32_t x = 0; x < w; ++x)
            sum += SquaredDifference(sample.texel(x, y), sample.texel(x, y + 1));
        lines.push_back(std::sqrt(sum / (3.0 * w)));
    }
    for (uint32_t x = 0; x + 1 < w; ++x) {
        double sum = 0;
        for (uint32_t y = 0; y < h; ++y)
            sum += SquaredDifference(sample.texel(x, y), sample.texel(x + 1, y));
        lines.push_back(std::sqrt(sum / (3.0 * h)));
    }
    // Only a sample of at most one texel each way has no neighbouring lines; the limit is then the
    // bare allowance.
    if (lines.empty())
        return 3.0;
    std::sort(lines.begin(), lines.end());
    // With 20 lines the index is 18, the second largest; with 10 or fewer it is the largest.
    return 1.5 * lines[std::min(lines.size() - 1, size_t(0.9 * double(lines.size())))] + 3.0;
}

CutFigures MeasureCuts(const TileSetPicture& picture, const std::vector<std::vector<uint8_t>>& labels) {
    constexpr int kShortest = 8;
    const uint32_t n = picture.tile;
    CutFigures figures;
    for (int t = 0; t < 16 && size_t(t) < labels.size(); ++t) {
        const std::vector<uint8_t>& label = labels[size_t(t)];
        if (label.size() != size_t(n) * n)
            continue;
        // Per unordered pair of labels: the sum of squared differences and the count of pairs.
        std::map<std::pair<int, int>, std::pair<double, int>> cuts;
        auto add = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
            const int a = label[size_t(y0) * n + x0], b = label[size_t(y1) * n + x1];
            if (a == b)
                return;
            // Ordering the labels makes 2 beside 5 and 5 beside 2 one cut, and separate stretches
            // between the same two labels are pooled.
            auto& cut = cuts[{std::min(a, b), std::max(a, b)}];
            cut.first += SquaredDifference(picture.texel(t, x0, y0), picture.texel(t, x1, y1));
            ++cut.second;
        };
        // Looking only right and down visits each neighbouring pair once.
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                if (x + 1 < n)
                    add(x, y, x + 1, y);
                if (y + 1 < n)
                    add(x, y, x, y + 1);
            }
        for (const auto& [pair, cut] : cuts) {
            if (cut.second < kShortest)
                continue;
            const double rms = std::sqrt(cut.first / (3.0 * cut.second));
            ++figures.cuts;
            // Strictly greater, so the earliest tile wins a tie, and worstTile stays -1 if no
            // measured cut differs at all.
            if (rms > figures.worst) {
                figures.worst = rms;
                figures.worstTile = t;
            }
        }
    }
    return figures;
}
