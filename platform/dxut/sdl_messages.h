// Translating SDL events into the Win32-style window messages the framework hands to the program.
#pragma once

#include "win_user.h"

#include <SDL.h>

#include <vector>

struct WindowMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the mouse callback reports with each mouse message.
struct MouseReport {
    bool left = false, right = false, middle = false, side1 = false, side2 = false;
    int wheelDelta = 0;
    int x = 0, y = 0;
};

// The virtual key of an SDL key, 0 for keys without one.
UINT VirtualKeyFromSdl(SDL_Keycode key);

// Zero or more messages for one event: key presses become WM_KEYDOWN/WM_KEYUP (WM_SYSKEYDOWN/UP
// while Alt is held, and for F10), text becomes WM_CHAR, mouse events become WM_MOUSEMOVE, the
// button messages (a second click within the double-click time gives the DBLCLK message) and
// WM_MOUSEWHEEL, whose lParam holds the position in the drawing area like the others. Positions
// are signed, so drags that leave the window report negative coordinates.
std::vector<WindowMessage> TranslateSdlEvent(const SDL_Event& event);

// The mouse callback's view of a mouse message.
MouseReport MouseReportFor(const WindowMessage& message);

bool IsMouseMessage(UINT message);
bool IsKeyMessage(UINT message);
