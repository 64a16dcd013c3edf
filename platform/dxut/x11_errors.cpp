// The framework's X error handler: errors go to standard error, the program goes on.
#include "x11_errors.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

// Called by Xlib when an error reply arrives. It may not make protocol requests; the two lookups
// below read Xlib's local error database only.
int reportX11Error(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(error->request_code));
    char request[128] = "";
    XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
    std::fprintf(stderr,
                 "DXUT: X Error of failed request: %s in request %u %s, minor %u, resource 0x%lx; "
                 "ignored, the program goes on\n",
                 text, static_cast<unsigned>(error->request_code), *request ? request : "(an extension's)",
                 static_cast<unsigned>(error->minor_code), error->resourceid);
    return 0;
}

} // namespace

void InstallX11ErrorHandler() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        XSetErrorHandler(reportX11Error);
}
