// Finding a sample's period.
#include "sample_period.h"

#include "grid_score.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Peak {
    double shift = 0, strength = 0;
};

Peak FirstPeak(const LuminanceRows& rows, bool alongX, uint32_t side) {
    const uint32_t limit = side / 3;
    std::vector<double> rho(limit + 2, 0.0);
    for (uint32_t d = 1; d <= limit + 1 && d < side; ++d)
        rho[d] = ShiftCorrelation(rows, alongX, d);
    rho[0] = 1.0;
    bool fallen = false;
    double lowest = 1.0;
    for (uint32_t d = 1; d <= limit; ++d) {
        lowest = std::min(lowest, rho[d]);
        fallen = fallen || rho[d] < std::exp(-1.0);
        if (!fallen || rho[d] < rho[d - 1] || rho[d] < rho[d + 1])
            continue;
        if (rho[d] >= 0.2 && rho[d] - lowest >= 0.2) {
            // The peak between texels: a parabola through the three correlations around it.
            const double a = rho[d - 1], b = rho[d], c = rho[d + 1];
            const double bend = a - 2 * b + c;
            const double offset = bend < 0 ? 0.5 * (a - c) / bend : 0.0;
            return {double(d) + std::clamp(offset, -0.5, 0.5), b};
        }
    }
    return {};
}

} // namespace

SamplePeriod MeasurePeriod(const RgbPicture& sample) {
    SamplePeriod period;
    if (sample.width < 16 || sample.height < 16 || sample.rgb.size() != size_t(sample.width) * sample.height * 3)
        return period;
    const std::vector<float> lum = LuminanceOf(sample);
    const LuminanceRows rows = RowsOf(lum, sample.width, sample.height);
    const Peak across = FirstPeak(rows, true, sample.width), down = FirstPeak(rows, false, sample.height);
    period.across = across.shift;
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
