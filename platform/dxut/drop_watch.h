// What a drop brought: SDL reports a drop's files one by one and then its end, but says nothing
// of a drop that brought no file (text, a web address) or whose data never came (its program
// ended or stopped answering). The watch sees each drop through to its end and words those.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace framework_core {

class DropWatch {
  public:
    // A drop whose data has not come this long after its XdndDrop brought nothing.
    static constexpr double kDataSeconds = 5.0;

    // Lets the watch see the window system's own drop messages (X11 only; elsewhere it sees SDL's
    // drop events alone).
    static void enableWindowSystemEvents();
    // Each event, at `now` (seconds). Returns a note for the user when the drop in progress ended
    // without a file, else an empty text.
    std::string event(const SDL_Event& e, double now);
    // Between events: the note for a drop whose data did not come in time, once; else empty.
    std::string tick(double now);
    // Why a file SDL reports dropped is not taken, or an empty text. SDL decodes "%00" in a name
    // of the drop's uri-list as the name's end, and so hands over a shorter name, another file's;
    // the watch reads the list itself when it comes (X11) and refuses such a name. A name that is
    // not a full path is not a file's either (SDL makes one of an item that is not a file's URI).
    std::string refusal(const char* file);

  private:
    size_t files_ = 0;     // of the drop in progress
    bool text_ = false;    // it brought text
    bool entered_ = false; // a drag is over the window (XdndEnter seen)
    bool awaited_ = false; // dropped, its data not yet come
    double deadline_ = 0;
    // The names of the drop's list that hold "%00", decoded up to it: what SDL will hand over.
    // Each drop's list replaces the last's before its files come.
    std::vector<std::string> cut_;
};

} // namespace framework_core
