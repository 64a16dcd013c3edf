// Finding a sample's period.
#include "sample_period.h"

#include "grid_score.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Peak {
    double shift = 0, strength = 0;
    double part = 0; // the first, weaker repeat when the peak is at twice its shift
};

// The peak at d, placed between texels by a parabola through the three correlations there.
double PeakShift(const std::vector<double>& rho, uint32_t d) {
    const double a = rho[d - 1], b = rho[d], c = rho[d + 1];
    const double bend = a - 2 * b + c;
    const double offset = bend < 0 ? 0.5 * (a - c) / bend : 0.0;
    return double(d) + std::clamp(offset, -0.5, 0.5);
}

Peak FirstPeak(const LuminanceRows& rows, bool alongX, uint32_t side, const std::atomic<bool>* cancel) {
    const uint32_t limit = side / 3;
    std::vector<double> rho(limit + 2, 0.0);
    for (uint32_t d = 1; d <= limit + 1 && d < side; ++d) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            return {};
        rho[d] = ShiftCorrelation(rows, alongX, d);
    }
    rho[0] = 1.0;
    double lowest = 1.0;
    for (uint32_t d = 1; d <= limit / 2; ++d) {
        lowest = std::min(lowest, rho[d]);
        if (rho[d] < rho[d - 1] || rho[d] < rho[d + 1])
            continue;
        if (rho[d] >= 0.2 && rho[d] - lowest >= 0.2) {
            // A pattern whose rows (or columns) are shifted by half a period, as bricks in
            // running bond, repeats in part at half its period and whole at the period: a clearly
            // higher peak at twice the shift is the period.
            uint32_t twice = 2 * d;
            for (uint32_t e = twice - 1; e <= twice + 1 && e <= limit; ++e)
                if (rho[e] > rho[twice])
                    twice = e;
            if (twice <= limit && rho[twice] >= rho[d] + 0.1)
                return {PeakShift(rho, twice), rho[twice], PeakShift(rho, d)};
            return {PeakShift(rho, d), rho[d], 0.0};
        }
    }
    return {};
}

} // namespace

SamplePeriod MeasurePeriod(const RgbPicture& sample, const std::atomic<bool>* cancel) {
    SamplePeriod period;
    if (sample.width < 16 || sample.height < 16 || sample.rgb.size() != size_t(sample.width) * sample.height * 3)
        return period;
    const std::vector<float> lum = LuminanceOf(sample);
    const LuminanceRows rows = RowsOf(lum, sample.width, sample.height);
    const Peak across = FirstPeak(rows, true, sample.width, cancel), down = FirstPeak(rows, false, sample.height, cancel);
    period.across = across.shift;
    period.partAcross = across.part;
    period.partDown = down.part;
    period.strengthAcross = across.strength;
    period.down = down.shift;
    period.strengthDown = down.strength;
    return period;
}

uint32_t WholePeriods(uint32_t tile, double period, double slack) {
    if (period <= 0)
        return 0;
    const double periods = double(tile) / period;
    const double whole = std::round(periods);
    return whole >= 1 && std::abs(periods - whole) * period <= slack ? uint32_t(whole) : 0;
}

double PeriodFittingScale(uint32_t tile, double period, double most) {
    if (period <= 0)
        return most;
    const double m = std::max(1.0, std::ceil(double(tile) / (period * most) - 1e-9));
    return double(tile) / (m * period);
}
