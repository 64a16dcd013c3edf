// X errors reported and survived: another program's window that vanishes mid-drag must not end ours.
#pragma once

// Xlib's default handler ends the process on any protocol error, also on those another client
// causes (a drag source that destroys its window before our XdndStatus reaches it: BadWindow in
// X_SendEvent). Installs a handler that writes the error to standard error and goes on. Call it
// after SDL's video starts, every time: SDL puts a handler of its own in place when it starts.
// Does nothing unless SDL's video runs on X11.
void InstallX11ErrorHandler();
