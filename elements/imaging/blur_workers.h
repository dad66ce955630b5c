#pragma once
// The blur's worker threads: a small process-wide set of threads that sleep
// between blurs, so a blur per tile costs a wake-up instead of a thread start.
//
// Threads: Run may be called from any thread; calls are served one at a
// time (a second caller waits for the first blur to end). Workers block
// while idle, they never spin. Each worker runs at the highest scheduling
// priority an unprivileged thread can give itself (the lowest nice value the
// process's RLIMIT_NICE allows; unchanged when none is lower than the
// current one).

#include <functional>

// Starts worker threads up to n - 1 (n >= 1; the caller runs one job
// itself) and answers how many jobs may run at once: fewer than n when the
// system refuses a thread, 1 when there is none at all. Never throws.
int ReserveBlurWorkers(int n);

// Runs job(0) on the caller and job(1) .. job(n - 1) each on its own worker
// thread, and returns when all have returned. n >= 1 and not above
// ReserveBlurWorkers(n): jobs may wait for each other. The job must not
// call Run itself.
void RunOnBlurWorkers(int n, const std::function<void(int)>& job);

// The number of processors the calling thread may run on (its affinity,
// as taskset and container CPU sets leave it; at least 1).
int ProcessorCount();
