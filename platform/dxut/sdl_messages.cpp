// SDL event to window message translation.
#include "sdl_messages.h"

namespace {
// Turns SDL events into Win32-style messages and unpacks the mouse messages again into buttons,
// wheel and position. TranslateSdlEvent picks the work by event type and packs wParam and lParam;
// MouseReportFor reads back the same layout, so the two must change together. g_Buttons lives on
// between calls: motion and button events write it and wheel events read it, so events have to be
// translated in the order they arrived.
WPARAM mouseKeyState(Uint32 buttons) {
    WPARAM state = 0;
    if (buttons & SDL_BUTTON_LMASK)
        state |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        state |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        state |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK)
        state |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK)
        state |= MK_XBUTTON2;
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT)
        state |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        state |= MK_CONTROL;
    return state;
}

// Each coordinate keeps its low 16 bits, sign included, so that MouseReportFor gets negative ones
// back: x = -5 is packed as 0xFFFB and read as -5 again.
LPARAM position(int x, int y) {
    return MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
}

// The button state as the event stream tells it. SDL_GetMouseState would give the state at the
// time of reading, which is ahead of queued events when presses come quickly.
Uint32 g_Buttons = 0;

// Gives the state after the event, so a press message includes its own button and a release
// message does not. With left held (1), pressing right (mask 4) gives 5, and releasing left then
// gives 4.
Uint32 buttonsAfter(const SDL_MouseButtonEvent& e) {
    const Uint32 mask = SDL_BUTTON(e.button);
    g_Buttons = e.type == SDL_MOUSEBUTTONDOWN ? (g_Buttons | mask) : (g_Buttons & ~mask);
    return g_Buttons;
}

UINT buttonMessage(Uint8 button, bool down, bool doubleClick) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
    // Both side buttons share these messages; TranslateSdlEvent adds which one it was in the high
    // word of wParam.
    default:
        return down ? (doubleClick ? WM_XBUTTONDBLCLK : WM_XBUTTONDOWN) : WM_XBUTTONUP;
    }
}

void appendUtf8Chars(std::vector<WindowMessage>& out, const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = *p;
        // The lead byte tells how many continuation bytes follow, and the mask below strips its
        // length bits. For the bytes C3 A9, extra is 1 and cp starts as 3; the second byte adds
        // 0x29, which gives 0xE9.
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra)
            cp &= (0x3Fu >> extra);
        ++p;
        // The terminating zero is no continuation byte either, so a sequence cut short stops here
        // and the text is not read past its end.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            cp = (cp << 6) | (*p & 0x3Fu);
        out.push_back(WindowMessage{WM_CHAR, static_cast<WPARAM>(cp), 1});
    }
}
} // namespace

UINT VirtualKeyFromSdl(SDL_Keycode key) {
    // SDL's letter keys have lower-case codes while virtual keys use the upper-case ones: SDLK_c
    // is 2 past SDLK_a and becomes 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_PAUSE:
        return VK_PAUSE;
    // Left and right modifiers fold into one virtual key, as the two Enter keys do above.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

// Two runs of consecutive message numbers with the wheel between them: the move with the left,
// right and middle buttons, then the side buttons.
bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) || message == WM_MOUSEWHEEL ||
           (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK);
}

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

std::vector<WindowMessage> TranslateSdlEvent(const SDL_Event& event) {
    std::vector<WindowMessage> out;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const UINT vk = VirtualKeyFromSdl(event.key.keysym.sym);
        // A key without a virtual key gives no message at all.
        if (!vk)
            break;
        const bool down = event.type == SDL_KEYDOWN;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        const bool system = alt || vk == VK_F10;
        const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // lParam as Win32 packs it: repeat count, scan code, context (Alt), previous state, transition.
        uint32_t bits = 1u | ((static_cast<uint32_t>(event.key.keysym.scancode) & 0xFFu) << 16);
        if (alt)
            bits |= 1u << 29;
        // Bit 30 says that the key was down before: so for a release, and for a press only when it
        // repeats. Releasing a key with scan code 4, without Alt, gives 0xC0040001.
        if (!down || event.key.repeat)
            bits |= 1u << 30;
        if (!down)
            bits |= 1u << 31;
        out.push_back(WindowMessage{message, vk, static_cast<LPARAM>(bits)});
        break;
    }
    case SDL_TEXTINPUT:
        appendUtf8Chars(out, event.text.text);
        break;
    case SDL_MOUSEMOTION:
        // A motion event brings the whole button state, which replaces what the presses and
        // releases so far added up to.
        g_Buttons = event.motion.state;
        out.push_back(WindowMessage{WM_MOUSEMOVE, mouseKeyState(event.motion.state),
                                    position(event.motion.x, event.motion.y)});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // Every second click of a series is a double click, as Win32 counts them.
        const bool doubleClick = down && event.button.clicks >= 2 && event.button.clicks % 2 == 0;
        // buttonsAfter also updates g_Buttons, so a later wheel message reports this button as
        // held.
        WPARAM wParam = mouseKeyState(buttonsAfter(event.button));
        if (event.button.button == SDL_BUTTON_X1 || event.button.button == SDL_BUTTON_X2)
            wParam |= MAKEWPARAM(0, event.button.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2);
        out.push_back(WindowMessage{buttonMessage(event.button.button, down, doubleClick), wParam,
                                    position(event.button.x, event.button.y)});
        break;
    }
    case SDL_MOUSEWHEEL: {
        const int x = event.wheel.mouseX, y = event.wheel.mouseY;
        // SDL's wheel event has no button state of its own, so the one left by earlier events is
        // used.
        const Uint32 buttons = g_Buttons;
        int delta = event.wheel.y * WHEEL_DELTA;
        // Flipped scrolling arrives with its sign reversed; this turns it back, so y = 1 gives
        // -120.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        // A purely horizontal scroll ends here without a message.
        if (delta == 0)
            break;
        // The keys go into the low word and the signed delta into the high word: -120 is stored as
        // 0xFF88, and GET_WHEEL_DELTA_WPARAM reads it as -120.
        const WPARAM wParam =
            MAKEWPARAM(static_cast<WORD>(mouseKeyState(buttons)), static_cast<short>(delta));
        out.push_back(WindowMessage{WM_MOUSEWHEEL, wParam, position(x, y)});
        break;
    }
    default:
        break;
    }
    return out;
}

// Meant for messages that pass IsMouseMessage, as other messages pack wParam and lParam
// differently.
MouseReport MouseReportFor(const WindowMessage& m) {
    MouseReport r;
    const WORD keys = GET_KEYSTATE_WPARAM(m.wParam);
    r.left = (keys & MK_LBUTTON) != 0;
    r.right = (keys & MK_RBUTTON) != 0;
    r.middle = (keys & MK_MBUTTON) != 0;
    r.side1 = (keys & MK_XBUTTON1) != 0;
    r.side2 = (keys & MK_XBUTTON2) != 0;
    // In side-button messages the high word names the button, so it is a delta only for the wheel.
    r.wheelDelta = m.message == WM_MOUSEWHEEL ? GET_WHEEL_DELTA_WPARAM(m.wParam) : 0;
    r.x = GET_X_LPARAM(m.lParam);
    r.y = GET_Y_LPARAM(m.lParam);
    return r;
}
