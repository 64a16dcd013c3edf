// The event dispatch: SDL events become the program's window messages, in the order the
// callbacks expect, with the framework's own keys and dropped files.
#include "framework_state.h"

using namespace framework_core;

namespace framework_core {

namespace {

// Turns SDL events into window messages and passes them to the registered callbacks in a fixed
// order: mouse, message procedure, keyboard, then the built-in Escape and Alt+Enter keys.
// handleEvent sorts the incoming event: drops go through the drop watch, a quit or window close
// goes to dispatchClose, a size change becomes WM_SIZE, and the rest is translated by
// TranslateSdlEvent. All of it works on the single State, whose shutDown flag a callback may set
// at any point. checkDrops runs apart from the events, so a drop that is still waiting can time
// out.
void dispatchClose();

// The result is true when handling ended early, through shutdown or because msgProc set
// noFurtherProcessing. The mouse callback runs before msgProc, so msgProc can hold back the
// keyboard callback and the built-in keys but not the mouse report.
bool dispatchMessage(const WindowMessage& m) {
    State& s = state();
    const HWND hwnd = reinterpret_cast<HWND>(s.window);
    if (IsMouseMessage(m.message) && s.callbacks.mouse &&
        (m.message != WM_MOUSEMOVE || s.callbacks.mouseIncludesMoves)) {
        const MouseReport r = MouseReportFor(m);
        s.callbacks.mouse(r.left, r.right, r.middle, r.side1, r.side2, r.wheelDelta, r.x, r.y,
                          s.callbacks.mouseContext);
        // A callback may have called DXUTShutdown, which releases the device and destroys the
        // window; hwnd is then stale, so no later callback may run.
        if (s.shutDown)
            return true;
    }
    bool noFurtherProcessing = false;
    if (s.callbacks.msgProc) {
        s.callbacks.msgProc(hwnd, m.message, m.wParam, m.lParam, &noFurtherProcessing,
                            s.callbacks.msgProcContext);
        if (s.shutDown)
            return true;
    }
    if (noFurtherProcessing)
        return true;

    if (IsKeyMessage(m.message) && s.callbacks.keyboard) {
        const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        // Bit 29 of a key message's lParam is set while Alt is held.
        const bool alt = (static_cast<uintptr_t>(m.lParam) & (1u << 29)) != 0;
        s.callbacks.keyboard(static_cast<UINT>(m.wParam), down, alt, s.callbacks.keyboardContext);
        if (s.shutDown)
            return true;
    }
    // Bit 30 is set when the key was already down. Ignoring such repeats keeps a held Alt+Enter
    // from toggling full screen back and forth.
    const bool repeat = (static_cast<uintptr_t>(m.lParam) & (1u << 30)) != 0;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && !repeat)
        dispatchClose();
    else if (m.message == WM_SYSKEYDOWN && m.wParam == VK_RETURN && !repeat)
        DXUTToggleFullScreen();
    return false;
}

// Offers WM_CLOSE to msgProc first, which can veto it through the flag. Otherwise it only sets
// quit; the teardown happens later, once the main loop sees the flag.
void dispatchClose() {
    State& s = state();
    bool noFurtherProcessing = false;
    if (s.callbacks.msgProc)
        s.callbacks.msgProc(reinterpret_cast<HWND>(s.window), WM_CLOSE, 0, 0, &noFurtherProcessing,
                            s.callbacks.msgProcContext);
    if (!noFurtherProcessing)
        s.quit = true;
}

Uint32 eventWindowId(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        // Zero marks an event that belongs to no window, which handleEvent lets past its window
        // check.
        return 0;
    }
}

// A dropped file becomes WM_DROPFILES for the window it was dropped on; SDL's copy of the path
// is freed whatever happens to the message.
void dispatchDrop(const SDL_Event& e) {
    State& s = state();
    HDROP__ drop;
    if (e.drop.file)
        drop.files.push_back(e.drop.file);
    SDL_free(e.drop.file);
    if (e.type != SDL_DROPFILE || drop.files.empty() || !s.window ||
        (e.drop.windowID != 0 && e.drop.windowID != SDL_GetWindowID(s.window)))
        return;
    // The message carries a pointer to a local, so it is valid only until dispatchMessage returns;
    // a callback must not keep it.
    dispatchMessage(WindowMessage{WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0});
}

// A drop that brought no file: WM_DROPFILES without files, its note saying what the drop held.
void dispatchDropNote(const std::string& note) {
    State& s = state();
    // An empty note means there is nothing to tell, so callers can pass on the drop watch's answer
    // unchecked.
    if (note.empty() || !s.window)
        return;
    HDROP__ drop;
    drop.note = note;
    dispatchMessage(WindowMessage{WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0});
}

double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

} // namespace

void checkDrops() {
    dispatchDropNote(state().drops.tick(secondsNow()));
}

void handleEvent(const SDL_Event& e) {
    State& s = state();
    if (e.type == SDL_SYSWMEVENT || e.type == SDL_DROPBEGIN || e.type == SDL_DROPCOMPLETE) {
        dispatchDropNote(s.drops.event(e, secondsNow()));
        return;
    }
    if (e.type == SDL_QUIT) {
        dispatchClose();
        return;
    }
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) {
        s.drops.event(e, secondsNow());
        // The refusal has to be asked for here, while the path is still allocated: each branch
        // below frees it exactly once.
        const std::string refused = e.type == SDL_DROPFILE ? s.drops.refusal(e.drop.file) : std::string();
        if (refused.empty()) {
            dispatchDrop(e);
        } else {
            SDL_free(e.drop.file);
            dispatchDropNote(refused);
        }
        return;
    }
    const Uint32 id = eventWindowId(e);
    // Events still queued for a window that a device change replaced are dropped.
    if (id != 0 && (!s.window || id != SDL_GetWindowID(s.window)))
        return;
    if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            dispatchClose();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            const DXGI_SURFACE_DESC now = drawableDesc();
            // Width goes in the low 16 bits and height in the high 16. The message is sent before
            // the back buffer is resized, so a callback handling WM_SIZE still finds the old
            // buffer.
            dispatchMessage(WindowMessage{WM_SIZE, 0, MAKELPARAM(now.Width, now.Height)});
            resizeBackBufferIfNeeded();
        }
        return;
    }
    for (const WindowMessage& m : TranslateSdlEvent(e)) {
        dispatchMessage(m);
        // One SDL event can yield several messages; those left over are dropped once a callback or
        // the Escape key has ended the program.
        if (s.shutDown || s.quit)
            break;
    }
}

} // namespace framework_core


