// A control that plots recent values as lines.
#include "DXUTgui.h"

#include "control_look.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace {
// Draws up to two series of values as lines over a dark panel, both on one scale that runs from
// zero to the largest value present. SetSeries stores the values, and Render works out scale and
// spacing again on every call, so nothing derived can go stale. AddPlot creates the control and
// hands it to the dialog.
constexpr ImU32 kBackdrop = IM_COL32(20, 26, 40, 215);
constexpr ImU32 kSeriesColour[2] = {IM_COL32(255, 230, 60, 255), IM_COL32(90, 220, 255, 255)};
constexpr float kPadding = 3.0f;
} // namespace

CDXUTPlot::CDXUTPlot(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_PLOT) {}

void CDXUTPlot::SetSeries(int index, const std::vector<float>& values) {
    if (index == 0 || index == 1)
        m_Series[index] = values;
}

void CDXUTPlot::Render(ImDrawList& list, float ox, float oy, float) {
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + static_cast<float>(m_height));
    list.AddRectFilled(a, b, kBackdrop, control_look::kRounding);
    float top = 0;
    size_t longest = 0;
    for (const std::vector<float>& series : m_Series) {
        for (float v : series)
            top = std::max(top, v);
        longest = std::max(longest, series.size());
    }
    // Only the backdrop shows when no value is above zero or no series has two points. This also
    // keeps the divisions by top and by longest - 1 below from dividing by zero.
    if (top <= 0 || longest < 2)
        return;
    const float w = b.x - a.x - 2 * kPadding, h = b.y - a.y - 2 * kPadding;
    const float step = w / static_cast<float>(longest - 1);
    std::vector<ImVec2> points;
    for (int s = 0; s < 2; ++s) {
        const std::vector<float>& series = m_Series[s];
        points.clear();
        // Right-aligned: a series shorter than the other ends at the same, newest, place.
        const size_t skip = longest - series.size();
        // With longest 5, a series of 3 values has skip 2 and takes steps 2, 3 and 4. Negative
        // values are drawn on the bottom line.
        for (size_t i = 0; i < series.size(); ++i)
            points.emplace_back(a.x + kPadding + step * static_cast<float>(i + skip),
                                b.y - kPadding - h * std::max(0.0f, series[i]) / top);
        if (points.size() >= 2)
            list.AddPolyline(points.data(), static_cast<int>(points.size()), kSeriesColour[s], 0, 1.5f);
    }
}

HRESULT CDXUTDialog::AddPlot(int ID, int x, int y, int width, int height, CDXUTPlot** ppCreated) {
    auto plot = std::make_unique<CDXUTPlot>(this);
    CDXUTPlot* raw = plot.get();
    raw->SetID(ID);
    raw->SetLocation(x, y);
    raw->SetSize(width, height);
    // The dialog takes ownership here, so raw had to be fetched before the move.
    const HRESULT hr = addControl(std::move(plot));
    if (ppCreated)
        *ppCreated = SUCCEEDED(hr) ? raw : nullptr;
    return hr;
}
