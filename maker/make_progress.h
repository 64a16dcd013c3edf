// Progress and cancellation inside a make: the steps' share of the whole, spaced reports.
#pragma once

#include "tileset_maker.h"

#include <string>

// Lives on the thread that runs the make; only that thread calls report(). cancelled() may be
// asked from any thread.
class ProgressTracker {
  public:
    explicit ProgressTracker(const MakeProgress& progress) : m_progress(progress) {}

    // Starts a step that takes the part [m_end, end) of the whole make.
    void step(const std::string& name, double end) {
        m_name = name;
        m_begin = m_end;
        m_end = end;
        send(m_begin, true);
    }
    // Reports that `done` (0..1) of the current step is done.
    void advance(double done) { send(m_begin + (m_end - m_begin) * (done < 0 ? 0 : done > 1 ? 1 : done), false); }
    void finish() { send(1.0, true); }

    bool cancelled() const {
        return m_progress.cancel != nullptr && m_progress.cancel->load(std::memory_order_relaxed);
    }

  private:
    void send(double fraction, bool always) {
        if (fraction < m_sent)
            fraction = m_sent;
        if (!m_progress.report || (!always && fraction < m_sent + 0.01))
            return;
        m_sent = fraction;
        m_progress.report(m_name, fraction);
    }
    const MakeProgress& m_progress;
    std::string m_name;
    double m_begin = 0, m_end = 0, m_sent = 0;
};
