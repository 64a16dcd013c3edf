// The framework's X error handler: errors go to standard error, the program goes on.
#include "x11_errors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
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

// Stands in for Xlib's own throughout the process (the link exports it, so SDL's calls come here):
// the name of an atom that does not exist is "", never null. SDL asks the server for the name of
// every type a drag source offers and compares each name without looking; another program
// offering an atom that does not exist (BadAtom, survived by the handler above) made it compare
// a null pointer and ended the demo. Xlib's names are freed with XFree, which is free().
extern "C" char* XGetAtomName(Display* display, Atom atom) {
    using Lookup = char* (*)(Display*, Atom);
    static const Lookup xlib = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "XGetAtomName"));
    if (char* name = xlib ? xlib(display, atom) : nullptr)
        return name;
    return static_cast<char*>(std::calloc(1, 1));
}

void InstallX11ErrorHandler() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        XSetErrorHandler(reportX11Error);
}
