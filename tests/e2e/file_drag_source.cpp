// A drag source that drops files onto a window, as a file manager does over XDND: XdndEnter,
// XdndPosition, and after the target's XdndStatus, XdndDrop; the target then reads the files as a
// text/uri-list from the XdndSelection, which this program owns and answers, and says XdndFinished.
//
//   file_drag_source [--MODE] WINDOW_ID FILE...
//
// A mode makes it misbehave as a careless or dying program may:
//   --text        offers the arguments as text/plain, not as files
//   --raw         sends the arguments as they are as the uri-list's lines (web addresses, say)
//   --no-enter    sends XdndDrop alone, with no XdndEnter or XdndPosition before it
//   --silent      never answers the target's request for the data
//   --die         ends at once, without an answer, when the target asks for the data
//   --flood       sends 5000 XdndPosition messages before the drop
//   --unknown-type      offers, before text/uri-list, a type whose atom does not exist
//   --unknown-in-list   the same in an XdndTypeList of more than three types
// Exits 0 once the target has finished the drop (with a mode that keeps it from finishing: once the
// source has done its part and waited 3 s); 1 without a display or when the target does not
// answer within 10 s; 2 on bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "xdnd_message.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void sendClientMessage(Display* display, Window target, Atom type, long a, long b, long c, long d, long e) {
    SendXdndMessage(display, target, type, {a, b, c, d, e});
    XFlush(display);
}

// The next event, or false after the deadline.
bool NextEvent(Display* display, std::chrono::steady_clock::time_point deadline, XEvent* event) {
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        ::poll(&wait, 1, int(left.count()));
    }
    XNextEvent(display, event);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0)
        mode = argv[first++] + 2;
    const bool known = mode.empty() || mode == "text" || mode == "raw" || mode == "no-enter" || mode == "silent" ||
                       mode == "die" || mode == "flood" || mode == "unknown-type" || mode == "unknown-in-list";
    if (argc < first + 2 || !known) {
        std::fprintf(stderr, "usage: %s [--text|--raw|--no-enter|--silent|--die|--flood|--unknown-type|--unknown-in-list] WINDOW_ID "
                     "FILE...\n", argv[0]);
        return 2;
    }
    const Window target = std::strtoul(argv[first], nullptr, 0);
    if (target == 0) {
        std::fprintf(stderr, "%s: bad window id\n", argv[0]);
        return 2;
    }
    std::string uris;
    for (int i = first + 1; i < argc; ++i)
        uris += std::string(mode == "raw" || mode == "text" ? "" : "file://") + argv[i] + "\r\n";

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom uriList = XInternAtom(display, mode == "text" ? "text/plain" : "text/uri-list", False);
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom finished = XInternAtom(display, "XdndFinished", False);
    XSetSelectionOwner(display, selection, source, CurrentTime);

    // The window's middle, in root coordinates.
    Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, target, &attributes);
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
                          &x, &y, &child);

    const long self = static_cast<long>(source);
    const Atom drop = XInternAtom(display, "XdndDrop", False);
    // A mode that keeps the target from finishing ends after its part and this wait.
    const bool finishes = mode.empty() || mode == "text" || mode == "raw" || mode == "flood" ||
                          mode == "unknown-type" || mode == "unknown-in-list";
    // An atom no client has made: the server has far fewer.
    const long unknown = 0x7ffffff0;
    bool dropped = false;
    if (mode == "no-enter") {
        sendClientMessage(display, target, drop, self, 0, CurrentTime, 0, 0);
        dropped = true;
    } else {
        const Atom enter = XInternAtom(display, "XdndEnter", False);
        if (mode == "unknown-type") {
            sendClientMessage(display, target, enter, self, 5L << 24, unknown, long(uriList), 0);
        } else if (mode == "unknown-in-list") {
            const long types[] = {unknown, long(uriList), unknown + 1, long(XInternAtom(display, "text/plain", False))};
            XChangeProperty(display, source, XInternAtom(display, "XdndTypeList", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(types), 4);
            sendClientMessage(display, target, enter, self, (5L << 24) | 1, unknown, 0, 0);
        } else {
            sendClientMessage(display, target, enter, self, 5L << 24, long(uriList), 0, 0);
        }
        for (int i = 0; i < (mode == "flood" ? 5000 : 1); ++i)
            sendClientMessage(display, target, XInternAtom(display, "XdndPosition", False), self, 0,
                              (long(x) << 16) | y, CurrentTime, long(XInternAtom(display, "XdndActionCopy", False)));
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(finishes ? 10 : 3);
    for (XEvent event; NextEvent(display, deadline, &event);) {
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            if ((event.xclient.data.l[1] & 1) == 0) {
                std::fprintf(stderr, "%s: the target does not take the drop\n", argv[0]);
                return 1;
            }
            sendClientMessage(display, target, drop, self, 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest && mode == "die") {
            std::_Exit(0);
        } else if (event.type == SelectionRequest && mode != "silent") {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            if (request.target == uriList) {
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            XDestroyWindow(display, source);
            XCloseDisplay(display);
            return 0;
        }
    }
    if (!finishes)
        return 0;
    std::fprintf(stderr, "%s: the target did not finish the drop within 10 s\n", argv[0]);
    return 1;
}
