// What a drop brought, seen through to its end.
#include "drop_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace framework_core {

namespace {

enum class XdndStep { Other, Enter, Leave, Drop };

XdndStep StepOf(const SDL_SysWMmsg* msg) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != ClientMessage)
        return XdndStep::Other;
    const XClientMessageEvent& client = msg->msg.x11.event.xclient;
    // Looked up once per connection: a device change may open another.
    static Display* s_Display = nullptr;
    static Atom s_Enter = None, s_Leave = None, s_Drop = None;
    if (client.display != s_Display) {
        s_Display = client.display;
        s_Enter = XInternAtom(s_Display, "XdndEnter", False);
        s_Leave = XInternAtom(s_Display, "XdndLeave", False);
        s_Drop = XInternAtom(s_Display, "XdndDrop", False);
    }
    return client.message_type == s_Enter   ? XdndStep::Enter
           : client.message_type == s_Leave ? XdndStep::Leave
           : client.message_type == s_Drop  ? XdndStep::Drop
                                            : XdndStep::Other;
}

} // namespace

void DropWatch::enableWindowSystemEvents() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::string DropWatch::event(const SDL_Event& e, double now) {
    switch (e.type) {
    case SDL_SYSWMEVENT:
        switch (StepOf(e.syswm.msg)) {
        case XdndStep::Enter:
            entered_ = true;
            break;
        case XdndStep::Leave:
            entered_ = false;
            break;
        case XdndStep::Drop:
            // A drop with no drag before it (a stray message of another program) is not the user's.
            if (entered_) {
                awaited_ = true;
                deadline_ = now + kDataSeconds;
            }
            entered_ = false;
            break;
        case XdndStep::Other:
            break;
        }
        return {};
    case SDL_DROPBEGIN:
        awaited_ = false;
        return {};
    case SDL_DROPFILE:
        awaited_ = false;
        ++files_;
        return {};
    case SDL_DROPTEXT:
        awaited_ = false;
        text_ = true;
        return {};
    case SDL_DROPCOMPLETE: {
        awaited_ = false;
        const size_t files = files_;
        const bool text = text_;
        files_ = 0;
        text_ = false;
        if (files > 0)
            return {};
        return text ? "The drop held text, not files: drop PNG or JPEG pictures from a file manager"
                    : "The drop held no file the demo can open (a web address, or another program's item): drop "
                      "PNG or JPEG pictures from a file manager";
    }
    default:
        return {};
    }
}

std::string DropWatch::tick(double now) {
    if (!awaited_ || now < deadline_)
        return {};
    awaited_ = false;
    return "A drop brought nothing: the program it came from did not hand over its files (it may have ended "
           "or stopped answering)";
}

} // namespace framework_core
