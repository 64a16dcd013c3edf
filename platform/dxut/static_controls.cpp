// Controls that only show something: wrapped text and a progress bar.
#include "DXUTgui.h"

#include "control_look.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

namespace {
constexpr ImU32 kBackdrop = IM_COL32(20, 26, 40, 215);
constexpr ImU32 kBarFill = IM_COL32(70, 150, 90, 240);
constexpr float kPadding = 4.0f;
} // namespace

CDXUTStatic::CDXUTStatic(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_STATIC) {}

void CDXUTStatic::SetText(const char* strText) {
    m_Text = strText ? strText : "";
}

void CDXUTStatic::Render(ImDrawList& list, float ox, float oy, float) {
    const ImFont* font = list._Data->Font;
    const float size = list._Data->FontSize;
    if (!font || m_Text.empty())
        return;
    const float wrap = static_cast<float>(m_width) - 2 * kPadding;
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, wrap, m_Text.c_str());
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    // The backdrop fits the text, within the control's rectangle.
    const float height = std::fmin(extent.y + 2 * kPadding, static_cast<float>(m_height));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + height);
    list.AddRectFilled(a, b, kBackdrop, control_look::kRounding);
    const ImVec4 clip(a.x, a.y, b.x, b.y);
    list.AddText(font, size, ImVec2(a.x + kPadding, a.y + kPadding), control_look::kText, m_Text.c_str(), nullptr,
                 wrap, &clip);
}

CDXUTProgressBar::CDXUTProgressBar(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_PROGRESSBAR) {}

void CDXUTProgressBar::SetValue(float value) {
    m_Value = value < 0 ? 0 : value > 1 ? 1 : value;
}

void CDXUTProgressBar::SetText(const char* strText) {
    m_Text = strText ? strText : "";
}

void CDXUTProgressBar::Render(ImDrawList& list, float ox, float oy, float) {
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + static_cast<float>(m_height));
    list.AddRectFilled(a, b, control_look::kListFill, control_look::kRounding);
    if (m_Value > 0)
        list.AddRectFilled(a, ImVec2(a.x + std::round(static_cast<float>(m_width) * m_Value), b.y), kBarFill,
                           control_look::kRounding);
    list.AddRect(a, b, control_look::kBorder, control_look::kRounding);
    const ImFont* font = list._Data->Font;
    const float size = list._Data->FontSize;
    if (!font || m_Text.empty())
        return;
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, m_Text.c_str());
    list.AddText(font, size,
                 ImVec2(std::floor(a.x + (static_cast<float>(m_width) - extent.x) / 2),
                        std::floor(a.y + (static_cast<float>(m_height) - extent.y) / 2)),
                 control_look::kText, m_Text.c_str());
}
