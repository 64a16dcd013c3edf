// MessageBoxA over SDL2's message boxes, with standard error as the fallback.
#include "message_box.h"
#include "win_user.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
bool g_MessageBoxesShown = true;

// A box waits for its button in a loop of its own, while SDL's handlers of SIGTERM and SIGINT only
// ask the program's loop to quit: a session ending or a kill would go unanswered for as long as the
// box stands. Meanwhile these signals end the process as they would without any handler.
const int kEndingSignals[] = {SIGTERM, SIGINT};
constexpr size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

void endBySignal(int signal) {
    static const char note[] = "\nThe program was ended by a signal while a message box was shown.\n";
    ssize_t written = ::write(STDERR_FILENO, note, sizeof note - 1);
    (void)written;
    std::raise(signal); // the default action now: SA_RESETHAND put it back
}

// SDL's X11 box runs in a child process (fork), which shares our X connection: left behind by a
// process that was killed, it would keep the box and the program's window on the screen. The child
// ends with us, and takes the signals' default actions.
std::atomic<bool> g_BoxForking{false};
std::atomic<pid_t> g_BoxParent{0};

void boxChildEndsWithParent() {
    if (!g_BoxForking.load())
        return;
    for (int signal : kEndingSignals)
        if (std::signal(signal, SIG_DFL) == SIG_IGN)
            std::signal(signal, SIG_IGN);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_BoxParent.load()) // the parent went before the line above
        _exit(1);
}

class SignalsEndTheProcess {
  public:
    SignalsEndTheProcess() {
        static const int registered = pthread_atfork(nullptr, nullptr, boxChildEndsWithParent);
        (void)registered;
        g_BoxParent = getpid();
        g_BoxForking = true;
        struct sigaction action {};
        action.sa_handler = endBySignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (size_t i = 0; i < kEndingSignalCount; ++i) {
            sigaction(kEndingSignals[i], &action, &m_previous[i]);
            // A signal the program was started to ignore (nohup, a background job) stays ignored.
            if (m_previous[i].sa_handler == SIG_IGN)
                sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        }
    }
    ~SignalsEndTheProcess() {
        for (size_t i = 0; i < kEndingSignalCount; ++i)
            sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        g_BoxForking = false;
    }
    SignalsEndTheProcess(const SignalsEndTheProcess&) = delete;
    SignalsEndTheProcess& operator=(const SignalsEndTheProcess&) = delete;

  private:
    struct sigaction m_previous[kEndingSignalCount];
};
} // namespace

int ShowSdlMessageBox(Uint32 flags, const char* caption, const char* text) {
    const SignalsEndTheProcess whileTheBoxStands;
    return SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
}

void SetMessageBoxesShown(bool shown) {
    g_MessageBoxesShown = shown;
}
bool GetMessageBoxesShown() {
    return g_MessageBoxesShown;
}

int MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (!g_MessageBoxesShown)
        return IDOK;

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (uType & 0xF0u) {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    // No owner window: a box tied to a window that is being torn down (a fatal error during device
    // creation) would go with it. Without a display SDL fails at once, and standard error has the text.
    ShowSdlMessageBox(flags, caption, text);
    return IDOK;
}
