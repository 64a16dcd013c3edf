// Full screen without a window manager: the window covers its display itself.
#include "x11_full_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// An EWMH window manager names its check window on the root window; SDL asks the same.
bool windowManagerRuns(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // Because True above asks only for an existing atom, None means no client has interned the
    // name, so no window can carry the property.
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &after, &data);
    // The status alone proves nothing: a missing property also returns Success, with type None and
    // no items, and a property of another type returns no items.
    const bool named = status == Success && type == XA_WINDOW && format == 32 && items == 1;
    if (data)
        XFree(data);
    return named;
}

} // namespace

bool CoverDisplayWithoutWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads this version to learn the struct's layout, so it must be filled in
    // before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    if (windowManagerRuns(display))
        return false;
    SDL_Rect bounds{};
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0)
        return false;
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XRaiseWindow(display, info.info.x11.window);
    // The move and the raise are only queued until here; this sends them and waits until the
    // server has processed them, leaving events in the queue.
    XSync(display, False);
    return true;
}
