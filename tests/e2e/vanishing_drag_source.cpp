// A drag source that vanishes mid-drag: it speaks XDND to a window (XdndEnter, XdndPosition and,
// with "drop", XdndDrop) and destroys its own window before the target answers, so the target's
// reply (XdndStatus, XdndFinished) or its read of the source's type list meets a window that is gone.
//
//   vanishing_drag_source WINDOW_ID [COUNT] [drop]
//
// COUNT sources at once, each on a connection of its own, as that many programs would. Every other
// source offers more than three types, so the target asks for its XdndTypeList too. Exits 0 once
// every source has sent its messages and is gone; 2 on bad arguments, 1 without a display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "xdnd_message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Source {
    Display* display = nullptr;
    Window window = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s WINDOW_ID [COUNT] [drop]\n", argv[0]);
        return 2;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const int count = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool drop = argc > 3 && std::strcmp(argv[3], "drop") == 0;
    if (target == 0 || count < 1 || count > 100) {
        std::fprintf(stderr, "%s: bad window id or count\n", argv[0]);
        return 2;
    }

    std::vector<Source> sources(static_cast<size_t>(count));
    for (Source& s : sources) {
        s.display = XOpenDisplay(nullptr);
        if (!s.display) {
            std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
            return 1;
        }
        s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        Display* d = sources[i].display;
        const long source = static_cast<long>(sources[i].window);
        const Atom uriList = XInternAtom(d, "text/uri-list", False);
        const Atom plain = XInternAtom(d, "text/plain", False);
        const bool manyTypes = i % 2 == 1;
        if (manyTypes) {
            const Atom types[] = {uriList, plain, XInternAtom(d, "UTF8_STRING", False),
                                  XInternAtom(d, "STRING", False)};
            XChangeProperty(d, sources[i].window, XInternAtom(d, "XdndTypeList", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(types), 4);
        }
        // Version 5 in the high byte; bit 0: more than three types, in XdndTypeList.
        const long enter[5] = {source, (5L << 24) | (manyTypes ? 1 : 0), static_cast<long>(uriList),
                               static_cast<long>(plain), 0};
        SendXdndMessage(d, target, XInternAtom(d, "XdndEnter", False), enter);
        const long position[5] = {source, 0, (20L << 16) | 20, CurrentTime,
                                  static_cast<long>(XInternAtom(d, "XdndActionCopy", False))};
        SendXdndMessage(d, target, XInternAtom(d, "XdndPosition", False), position);
        if (drop) {
            const long dropped[5] = {source, 0, CurrentTime, 0, 0};
            SendXdndMessage(d, target, XInternAtom(d, "XdndDrop", False), dropped);
        }
        // Gone in the same flush: the server destroys the window before the target reads a message.
        XDestroyWindow(d, sources[i].window);
        XSync(d, False);
    }
    for (Source& s : sources)
        XCloseDisplay(s.display);
    return 0;
}
