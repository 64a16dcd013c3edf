// The work crew.
#include "work_crew.h"

#include <algorithm>

WorkCrew::WorkCrew(int threads) {
    // The calling thread is one of the crew, hence the - 1. hardware_concurrency may return 0, and
    // max keeps the unsigned result from wrapping around.
    const unsigned helpers =
        (threads > 0 ? unsigned(threads) : std::max(1u, std::thread::hardware_concurrency())) - 1;
    for (unsigned k = 0; k < helpers; ++k)
        m_helpers.emplace_back([this] { work(); });
}

WorkCrew::~WorkCrew() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a helper about to sleep cannot miss it.
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void WorkCrew::takeItems() {
    // fetch_add hands each index to one thread only; the counter runs past m_count as threads find
    // nothing left.
    for (int i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1))
        (*m_job)(i);
}

void WorkCrew::work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Comparing generations lets a helper join each job once and ignore spurious wake-ups.
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
        }
        takeItems();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_busy;
        }
        m_done.notify_one();
    }
}

void WorkCrew::run(int count, const std::function<void(int)>& job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_count = count;
        m_next = 0;
        // Set before the helpers can see the new generation.
        m_busy = int(m_helpers.size());
        ++m_generation;
    }
    m_wake.notify_all();
    takeItems();
    // Every helper checks in, even one that found no item left, before the job may go.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return m_busy == 0; });
}
