// A progress bar on the terminal for long commands.
#pragma once

#include <string>

// Draws one line on standard error, redrawn in place: a bar, the percentage and the step. Only
// when standard error is a terminal; otherwise it writes nothing at all.
class TerminalProgress {
  public:
    TerminalProgress();
    ~TerminalProgress() { clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void show(const std::string& step, double fraction);
    // Removes the line, so that what follows starts on a clean one.
    void clear();

  private:
    bool m_enabled;
    bool m_drawn = false;
    int m_lastPercent = -1;
    std::string m_lastStep;
};
