// What a drop brought, seen through to its end.
#include "drop_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <climits>
#include <cstring>

namespace framework_core {

namespace {

// Other stands for whatever the watch does not act on, including messages that are not X11 client
// messages.
enum class XdndStep { Other, Enter, Leave, Drop };

// The drop's atoms, looked up once per connection: a device change may open another.
struct XdndAtoms {
    Atom enter = None, leave = None, drop = None, selection = None;
};

const XdndAtoms& AtomsOf(Display* display) {
    static Display* s_Display = nullptr;
    static XdndAtoms s_Atoms;
    // Each XInternAtom call may need a round trip to the X server, so the lookups are repeated
    // only when the connection differs from the last one seen.
    if (display != s_Display) {
        s_Display = display;
        s_Atoms.enter = XInternAtom(display, "XdndEnter", False);
        s_Atoms.leave = XInternAtom(display, "XdndLeave", False);
        s_Atoms.drop = XInternAtom(display, "XdndDrop", False);
        s_Atoms.selection = XInternAtom(display, "XdndSelection", False);
    }
    return s_Atoms;
}

XdndStep StepOf(const SDL_SysWMmsg* msg) {
    // The subsystem is checked before msg.x11 is read, because that union member holds meaningful
    // data only for X11 messages.
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != ClientMessage)
        return XdndStep::Other;
    const XClientMessageEvent& client = msg->msg.x11.event.xclient;
    const XdndAtoms& atoms = AtomsOf(client.display);
    return client.message_type == atoms.enter   ? XdndStep::Enter
           : client.message_type == atoms.leave ? XdndStep::Leave
           : client.message_type == atoms.drop  ? XdndStep::Drop
                                                : XdndStep::Other;
}

// Gives -1 for a character that is not a hex digit, which lets the caller tell a real escape from
// a bare percent sign.
int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The names of a uri-list (one a line) that hold an escaped NUL byte, each decoded up to it.
std::vector<std::string> NamesCutByNul(const std::string& list) {
    std::vector<std::string> cut;
    size_t start = 0;
    while (start < list.size()) {
        // Either line-end character ends a name. The CR LF pair therefore leaves an empty piece
        // between its two characters, which adds nothing to the result.
        size_t end = list.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = list.size();
        std::string decoded;
        for (size_t i = start; i < end; ++i) {
            // Both digits must lie before end, so a "%4" at the end of a line is kept as plain
            // text and the next line is not read.
            const int high = i + 2 < end ? HexDigit(list[i + 1]) : -1, low = i + 2 < end ? HexDigit(list[i + 2]) : -1;
            if (list[i] == '%' && high >= 0 && low >= 0) {
                if (high == 0 && low == 0) {
                    cut.push_back(decoded);
                    break;
                }
                // "%41" gives 4 * 16 + 1 = 65, the letter A. Skipping two more characters here,
                // plus the loop's own step, passes the whole escape.
                decoded += char(high * 16 + low);
                i += 2;
            } else {
                decoded += list[i];
            }
        }
        start = end + 1;
    }
    return cut;
}

// The drop's uri-list as it came, from the property the selection's data was put in (SDL reads it
// without deleting it); empty when it is not there or not text.
std::string DroppedList(const XSelectionEvent& selection) {
    // A property of None means that the selection's owner could not deliver the data.
    if (selection.property == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string list;
    // The length limit is counted in 32-bit units, hence the division by 4. With format 8, items
    // is a number of bytes, so the text is copied by length and not up to a first NUL.
    if (XGetWindowProperty(selection.display, selection.requestor, selection.property, 0, LONG_MAX / 4, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
        data && format == 8)
        list.assign(reinterpret_cast<const char*>(data), items);
    // Xlib allocated the data, so it is released also when its format was not text.
    if (data)
        XFree(data);
    return list;
}

// SelectionNotify also answers clipboard requests, so the selection's atom must be the
// drag-and-drop one.
bool IsDropData(const SDL_SysWMmsg* msg) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != SelectionNotify)
        return false;
    const XSelectionEvent& selection = msg->msg.x11.event.xselection;
    return selection.selection == AtomsOf(selection.display).selection;
}

} // namespace

void DropWatch::enableWindowSystemEvents() {
    // The driver name is null until SDL's video is initialised, so an earlier call enables
    // nothing. SDL leaves these events off by default.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::string DropWatch::event(const SDL_Event& e, double now) {
    switch (e.type) {
    case SDL_SYSWMEVENT:
        if (IsDropData(e.syswm.msg)) {
            // The list replaces the previous drop's. Its arrival does not end the wait: awaited_
            // is cleared by SDL's own drop events or by tick.
            cut_ = NamesCutByNul(DroppedList(e.syswm.msg->msg.x11.event.xselection));
            return {};
        }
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
                // A drop at 12.0 seconds has its deadline at 17.0: tick says nothing at 16.9 and
                // gives its note at 17.0.
                deadline_ = now + kDataSeconds;
            }
            // Each drop uses up its XdndEnter, so a second XdndDrop without a new one starts no
            // wait.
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
        // Counts names that refusal turns down as well, so such a drop does not also get the note
        // about holding no file.
        ++files_;
        return {};
    case SDL_DROPTEXT:
        awaited_ = false;
        text_ = true;
        return {};
    case SDL_DROPCOMPLETE: {
        awaited_ = false;
        // The counts are copied and cleared before the outcome is chosen, so the next drop starts
        // from zero whichever way this one ended. One file is enough to suppress the note, even if
        // text came too.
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

std::string DropWatch::refusal(const char* file) {
    // A null name is treated as an empty one and refused as not being a full path.
    const std::string name = file ? file : "";
    if (name.empty() || name[0] != '/')
        return "A dropped item is not a file's full path (\"" + name +
               "\"): drop PNG or JPEG pictures from a file manager";
    for (auto it = cut_.begin(); it != cut_.end(); ++it)
        if (it->size() >= name.size() && it->compare(it->size() - name.size(), name.size(), name) == 0) {
            // An entry refuses one name and is then spent. Erasing invalidates the iterator, so
            // the function returns straight afterwards.
            cut_.erase(it);
            return "A dropped name holds a NUL byte (%00), which no file name can: " + name +
                   ", the name cut there, is not opened";
        }
    return {};
}

std::string DropWatch::tick(double now) {
    if (!awaited_ || now < deadline_)
        return {};
    // Clearing the flag makes the note appear once per drop, however often tick is called after
    // the deadline.
    awaited_ = false;
    return "A drop brought nothing: the program it came from did not hand over its files (it may have ended "
           "or stopped answering)";
}

} // namespace framework_core
