// Buttons: pressed by the left button or the space key, clicked on release inside or by the hot key.
#include "DXUTgui.h"

#include "control_look.h"
#include "d3dx10_font.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

// Turns space, left-button and hot-key input into EVENT_BUTTON_CLICKED sent through the owning
// dialog, and draws the button from the same state. A press sets m_bPressed, and the matching
// release sends the click only while that flag is still set. Losing the focus clears the flag, so
// a press begun before then ends without a click. Render reads the flag for the fill colour and
// for the text, which sits one pixel lower while pressed.
CDXUTButton::CDXUTButton(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_BUTTON) {}

void CDXUTButton::SetText(const WCHAR* strText) {
    m_Text = WideToUtf8(strText);
}
void CDXUTButton::SetText(const char* strText) {
    m_Text = ValidUtf8(strText);
}

void CDXUTButton::OnHotkey() {
    m_pDialog->SendEvent(EVENT_BUTTON_CLICKED, true, this);
}

void CDXUTButton::OnFocusOut() {
    CDXUTControl::OnFocusOut();
    m_bPressed = false;
}

bool CDXUTButton::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM) {
    if (wParam != VK_SPACE)
        return false;
    if (uMsg == WM_KEYDOWN) {
        // Key repeat while space is held only sets the flag again, so one long hold still gives
        // one click, on release.
        m_bPressed = true;
        return true;
    }
    if (uMsg == WM_KEYUP && m_bPressed) {
        m_bPressed = false;
        m_pDialog->SendEvent(EVENT_BUTTON_CLICKED, true, this);
        return true;
    }
    return false;
}

bool CDXUTButton::HandleMouse(UINT uMsg, POINT pt, WPARAM, LPARAM) {
    switch (uMsg) {
    case WM_LBUTTONDOWN:
    // Windows sends this message in place of the second button-down of a fast pair; without it
    // every other quick click would be lost.
    case WM_LBUTTONDBLCLK:
        m_bPressed = true;
        m_pDialog->SetCapture(this);
        return true;
    case WM_LBUTTONUP:
        if (!m_bPressed)
            return false;
        m_bPressed = false;
        m_pDialog->ReleaseCapture(this);
        // Releasing outside the button cancels the click, as everywhere.
        if (ContainsPoint(pt))
            m_pDialog->SendEvent(EVENT_BUTTON_CLICKED, true, this);
        return true;
    case WM_MOUSEMOVE:
        return m_bPressed;
    default:
        return false;
    }
}

void CDXUTButton::Render(ImDrawList& list, float ox, float oy, float) {
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + static_cast<float>(m_height));
    const bool hover = m_pDialog->GetMouseOver() == this;
    ImU32 fill = control_look::kButtonFill;
    if (m_bPressed)
        fill = control_look::kButtonPressed;
    else if (hover && m_bEnabled)
        fill = control_look::kButtonHover;
    list.AddRectFilled(a, b, fill, control_look::kRounding);
    list.AddRect(a, b, m_bHasFocus ? control_look::kFocusBorder : control_look::kBorder,
                 control_look::kRounding);

    const ImFont* font = list._Data->Font;
    const float size = list._Data->FontSize;
    if (!font)
        return;
    // The huge width limit and the zero wrap width measure the text as one unbroken line.
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, m_Text.c_str());
    // Rounding down keeps the text on whole pixels: in a button 100 wide at x 0, text 41 wide
    // would start at 29.5 and is drawn at 29.
    const float tx = std::floor(a.x + (static_cast<float>(m_width) - extent.x) / 2);
    const float ty =
        std::floor(a.y + (static_cast<float>(m_height) - extent.y) / 2) + (m_bPressed ? 1.0f : 0.0f);
    list.AddText(font, size, ImVec2(tx, ty), m_bEnabled ? control_look::kText : control_look::kDisabledText,
                 m_Text.c_str());
}
