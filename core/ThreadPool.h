#pragma once

#include <functional>

namespace MdlGame {

// Threads the machine runs at once (at least 1).
int HardwareThreads();

// Runs job(worker, task) once for every task from 0 to tasks - 1 on up to `threads` threads, the
// calling thread being worker 0 and the others numbered up to threads - 1; returns when every
// task is done. Tasks are handed out in increasing order as threads become free, so a job must
// give the same result whichever worker runs a task. The worker threads are made on first use
// and kept; calls from several threads run one after the other.
//
// A task that throws, on any worker, ends the call: the tasks not yet begun are not run, and once
// every worker has left the job, the first failure is thrown again on the calling thread.
void ParallelFor(int threads, int tasks, const std::function<void(int worker, int task)> &job);

// The same, except that while another thread holds the pool (a long job off the user interface
// thread), every task runs on the calling thread at once instead of waiting for the pool.
void ParallelForUnlessBusy(
    int threads, int tasks, const std::function<void(int worker, int task)> &job);

} // namespace MdlGame
