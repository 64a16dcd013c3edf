// Detached jobs and their count.
#include "detached_jobs.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A count guarded by one mutex goes up in the caller and down at the end of each thread, and a
// waiter sleeps on the condition variable until the count is zero or its time is up.
std::mutex g_RunningMutex;
std::condition_variable g_RunningEnded;
int g_Running = 0;

} // namespace

void StartDetachedJob(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(g_RunningMutex);
        // Counted before the thread exists, so a wait begun right after this call cannot miss the
        // job.
        ++g_Running;
    }
    std::thread([work = std::move(work)]() mutable {
        work();
        work = nullptr; // all it held is freed before the thread counts as ended
        std::lock_guard<std::mutex> lock(g_RunningMutex);
        --g_Running;
        g_RunningEnded.notify_all();
    }).detach();
}

int DetachedJobsRunning() {
    std::lock_guard<std::mutex> lock(g_RunningMutex);
    return g_Running;
}

bool WaitForDetachedJobs(double seconds) {
    std::unique_lock<std::mutex> lock(g_RunningMutex);
    return g_RunningEnded.wait_for(lock, std::chrono::duration<double>(seconds), [] { return g_Running == 0; });
}
