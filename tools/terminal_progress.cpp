// The terminal progress bar.
#include "terminal_progress.h"

#include <cstdio>
#include <unistd.h>

// Redraws one line in place on standard error, skipping calls that change neither the rounded
// percentage nor the step; the terminal test is made once, here.
TerminalProgress::TerminalProgress() : m_enabled(::isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::show(const std::string& step, double fraction) {
    if (!m_enabled)
        return;
    const int percent = int(fraction * 100.0 + 0.5);
    if (percent == m_lastPercent && step == m_lastStep)
        return;
    m_lastPercent = percent;
    m_lastStep = step;
    constexpr int kWidth = 30;
    // A fraction of 0.5 gives 50 percent and 15 filled cells; outside 0 to 1 a length could go
    // negative.
    const int filled = percent * kWidth / 100;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kWidth - filled), '.');
    // \033[K clears what a longer step name left on the line.
    std::fprintf(stderr, "\r[%s] %3d%%  %s\033[K", bar.c_str(), percent, step.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void TerminalProgress::clear() {
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}
