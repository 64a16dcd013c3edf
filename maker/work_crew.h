// A fixed crew of threads that share out the items of one job after another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Started once and reused for every job, so that many small jobs do not each pay for
// starting threads. run() returns when every item is done; the calling thread works too.
class WorkCrew {
  public:
    // threads: how many threads work a job, the calling one included; 0 for one per core.
    explicit WorkCrew(int threads = 0);
    ~WorkCrew();
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;

    // Calls job(i) once for each i in 0..count-1, on any of the crew's threads.
    void run(int count, const std::function<void(int)>& job);
    int threads() const { return int(m_helpers.size()) + 1; }

  private:
    void work();
    void takeItems();

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_busy = 0;
    uint64_t m_generation = 0;
    bool m_stop = false;
};
