// Controls that only show something: wrapped text and a progress bar.
#include "DXUTgui.h"

#include "control_look.h"
#include "d3dx10_font.h"
#include "text_fit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// Draws two controls that take no input here: wrapped text on a backdrop, with a coloured stripe
// unless its look is Plain, and a bar filled in proportion to a value from 0 to 1. GetDrawnLines
// does the wrapping for both GetTextHeight and CDXUTStatic::Render, so the measured height and the
// drawn lines agree. The lines are wrapped again on each call, so a new text, width or look needs
// no update step.
constexpr ImU32 kBackdrop = IM_COL32(20, 26, 40, 215);
constexpr ImU32 kErrorBackdrop = IM_COL32(72, 18, 24, 225);
constexpr ImU32 kErrorMark = IM_COL32(240, 80, 80, 255);
constexpr ImU32 kSuccessMark = IM_COL32(90, 200, 110, 255);
constexpr ImU32 kNoticeMark = IM_COL32(110, 160, 240, 255);
constexpr ImU32 kBarFill = IM_COL32(70, 150, 90, 240);
constexpr float kPadding = 4.0f;
constexpr float kMarkWidth = 3.0f; // the coloured stripe of a message, inside the padding
} // namespace

CDXUTStatic::CDXUTStatic(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_STATIC) {}

void CDXUTStatic::SetText(const char* strText) {
    m_Text = ValidUtf8(strText);
}

// Wraps to the width left inside the padding and beside the stripe: a control 200 wide has 192
// pixels for Plain text and 185 for the other looks. Without a manager the font is null, and
// WrapText then splits at line breaks only.
std::vector<std::string> CDXUTStatic::GetDrawnLines() const {
    const CDXUTDialogResourceManager* manager = m_pDialog->GetManager();
    const ImFont* font = manager ? manager->GetFont() : nullptr;
    const float size = manager ? manager->GetFontSize() : 13.0f;
    const float inset = m_Look == DXUT_STATIC_LOOK::Plain ? 0.0f : kMarkWidth + kPadding;
    return WrapText(font, size, m_Text, static_cast<float>(m_width) - 2 * kPadding - inset, m_LongWords);
}

// The height the whole text needs, whatever m_height is, rounded up so that the last line is not
// cut: two lines at size 13 need 34.
int CDXUTStatic::GetTextHeight() const {
    const CDXUTDialogResourceManager* manager = m_pDialog->GetManager();
    const float lineHeight = manager ? manager->GetFontSize() : 13.0f;
    return static_cast<int>(std::ceil(lineHeight * static_cast<float>(GetDrawnLines().size()) + 2 * kPadding));
}

void CDXUTStatic::Render(ImDrawList& list, float ox, float oy, float) {
    // Drawing uses the draw list's font while GetDrawnLines measures with the manager's; the lines
    // fit only while both are the same font and size.
    const ImFont* font = list._Data->Font;
    const float size = list._Data->FontSize;
    if (!font || m_Text.empty())
        return;
    const std::vector<std::string> lines = GetDrawnLines();
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    // The backdrop fits the text, within the control's rectangle.
    const float height =
        std::fmin(size * static_cast<float>(lines.size()) + 2 * kPadding, static_cast<float>(m_height));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + height);
    list.AddRectFilled(a, b, m_Look == DXUT_STATIC_LOOK::Error ? kErrorBackdrop : kBackdrop, control_look::kRounding);
    float left = a.x + kPadding;
    if (m_Look != DXUT_STATIC_LOOK::Plain) {
        const ImU32 mark = m_Look == DXUT_STATIC_LOOK::Error     ? kErrorMark
                           : m_Look == DXUT_STATIC_LOOK::Success ? kSuccessMark
                                                                 : kNoticeMark;
        list.AddRectFilled(ImVec2(a.x + 2, a.y + 2), ImVec2(a.x + 2 + kMarkWidth, b.y - 2), mark, 1.0f);
        // The text now starts 4 + 3 + 4 = 11 pixels in; the 7 added here match the inset in
        // GetDrawnLines.
        left += kMarkWidth + kPadding;
    }
    // Cuts off lines beyond the backdrop, whose height stops at m_height. Four lines at size 13
    // need 60 pixels; in a control 40 high, the third is cut and the fourth does not show.
    const ImVec4 clip(a.x, a.y, b.x, b.y);
    for (size_t i = 0; i < lines.size(); ++i)
        list.AddText(font, size, ImVec2(left, a.y + kPadding + size * static_cast<float>(i)), control_look::kText,
                     lines[i].c_str(), nullptr, 0.0f, &clip);
}

CDXUTProgressBar::CDXUTProgressBar(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_PROGRESSBAR) {}

void CDXUTProgressBar::SetValue(float value) {
    // Kept within 0 to 1 so that the fill in Render cannot reach past the bar.
    m_Value = value < 0 ? 0 : value > 1 ? 1 : value;
}

void CDXUTProgressBar::SetText(const char* strText) {
    m_Text = ValidUtf8(strText);
}

void CDXUTProgressBar::Render(ImDrawList& list, float ox, float oy, float) {
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + static_cast<float>(m_height));
    list.AddRectFilled(a, b, control_look::kListFill, control_look::kRounding);
    if (m_Value > 0)
        list.AddRectFilled(a, ImVec2(a.x + std::round(static_cast<float>(m_width) * m_Value), b.y), kBarFill,
                           control_look::kRounding);
    // Drawn after the fill, which would otherwise cover the border.
    list.AddRect(a, b, control_look::kBorder, control_look::kRounding);
    const ImFont* font = list._Data->Font;
    const float size = list._Data->FontSize;
    if (!font || m_Text.empty())
        return;
    // The huge width limit measures the text as one unwrapped line. Rounding the centred position
    // down to whole pixels below keeps the glyphs sharp.
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, m_Text.c_str());
    list.AddText(font, size,
                 ImVec2(std::floor(a.x + (static_cast<float>(m_width) - extent.x) / 2),
                        std::floor(a.y + (static_cast<float>(m_height) - extent.y) / 2)),
                 control_look::kText, m_Text.c_str());
}
