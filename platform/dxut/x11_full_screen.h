// Full screen on an X server where no window manager runs.
#pragma once

#include <SDL.h>

// SDL's desktop full screen asks the window manager for it (_NET_WM_STATE_FULLSCREEN) and takes
// the display's size for the window at once. On a bare X server nobody answers: the X window kept
// its size and place while the back buffer took the display's, so it showed a corner of the
// picture without the panel. Where no window manager runs, the window is moved and resized over
// its display here. True when it did so; nothing happens on other video drivers or under a
// window manager.
bool CoverDisplayWithoutWindowManager(SDL_Window* window);
