// Work that runs on a thread of its own and is never waited for while the program runs (a read
// that cannot stop, a build nobody wants any more), counted so that the program's end can give
// it a moment and then leave without tearing down a state it may still use.
#pragma once

#include <functional>

// Runs `work` on a new detached thread; it counts as running until `work` has returned and
// everything it captured is freed.
void StartDetachedJob(std::function<void()> work);
// The jobs whose thread has not ended yet, in the whole process.
int DetachedJobsRunning();
// Waits up to `seconds` for them all to end; whether they did. For the process's end only.
bool WaitForDetachedJobs(double seconds);
