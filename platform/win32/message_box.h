// SDL's message box as the layer shows it: modal, yet ended with the process.
#pragma once

#include <SDL.h>

// Shows an SDL message box (no owner window) and waits until it is dismissed; returns SDL's result.
// Meanwhile SIGTERM and SIGINT (a session ending, kill, Ctrl+C) end the process at once, where
// SDL's own handlers would only queue a quit for a loop that does not run; and the box goes with
// the process however it ends (SDL shows it from a child process, which would otherwise stay).
int ShowSdlMessageBox(Uint32 flags, const char* caption, const char* text);
