// The colours and measures the controls are drawn with.
#pragma once

#include <imgui.h>

namespace control_look {
constexpr ImU32 kButtonFill = IM_COL32(42, 58, 92, 215);
constexpr ImU32 kButtonHover = IM_COL32(66, 92, 146, 230);
constexpr ImU32 kButtonPressed = IM_COL32(26, 36, 60, 240);
constexpr ImU32 kBorder = IM_COL32(200, 210, 230, 200);
constexpr ImU32 kFocusBorder = IM_COL32(255, 220, 120, 255);
constexpr ImU32 kText = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kDisabledText = IM_COL32(160, 160, 160, 255);
constexpr ImU32 kListFill = IM_COL32(20, 26, 40, 200);
constexpr ImU32 kSelectedRow = IM_COL32(70, 110, 200, 240);
constexpr ImU32 kScrollBar = IM_COL32(200, 210, 230, 160);
constexpr float kRounding = 3.0f;
constexpr int kListBorder = 2;     // pixels between the list's edge and its rows
constexpr int kListRowHeight = 14; // eight rows fill a 120-pixel list
constexpr int kListTextIndent = 4;
} // namespace control_look
