#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace MdlGame {

namespace {

class Pool
{
public:
    ~Pool()
    {
        {
            // Set under the mutex so that a worker between testing its condition and going to
            // sleep cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        start_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    // False, having run nothing, when `wait` is false and another caller holds the pool.
    bool Run(int threads, int tasks, const std::function<void(int, int)> &job, bool wait = true)
    {
        std::unique_lock caller(callers_, std::defer_lock);
        if (wait)
            caller.lock();
        else if (!caller.try_lock())
            return false;
        const int helpers = std::min(threads, tasks) - 1;
        while (int(threads_.size()) < helpers) {
            const int id = int(threads_.size()) + 1;
            threads_.emplace_back([this, id] { Work(id); });
        }
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            tasks_ = tasks;
            next_.store(0, std::memory_order_relaxed);
            helpers_ = helpers;
            busy_ = helpers;
            ++round_;
        }
        if (helpers > 0)
            start_.notify_all();
        std::exception_ptr failure = Drain(0);
        std::unique_lock lock(mutex_);
        if (failure)
            Keep(std::move(failure));
        // The job lives in the caller's frame: a throw may leave it only once no helper is in it.
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        return true;
    }

private:
    // What the job threw on this thread, if anything; the tasks not yet handed out are then
    // given up, since the call's result is lost anyway.
    std::exception_ptr Drain(int worker)
    {
        try {
            for (int task; (task = next_.fetch_add(1, std::memory_order_relaxed)) < tasks_;)
                (*job_)(worker, task);
            return nullptr;
        } catch (...) {
            next_.store(tasks_, std::memory_order_relaxed);
            return std::current_exception();
        }
    }

    // Under mutex_. The first failure to get here is the one the caller sees.
    void Keep(std::exception_ptr failure)
    {
        if (!failure_)
            failure_ = std::move(failure);
    }

    void Work(int id)
    {
        unsigned long long seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            start_.wait(lock, [&] { return quit_ || (round_ != seen && id <= helpers_); });
            if (quit_)
                return;
            seen = round_;
            lock.unlock();
            std::exception_ptr failure = Drain(id);
            lock.lock();
            if (failure)
                Keep(std::move(failure));
            if (--busy_ == 0)
                done_.notify_one();
        }
    }

    std::mutex callers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int, int)> *job_ = nullptr;
    std::exception_ptr failure_;
    int tasks_ = 0;
    std::atomic<int> next_ { 0 };
    int helpers_ = 0;
    int busy_ = 0;
    unsigned long long round_ = 0;
    bool quit_ = false;
};

Pool &SharedPool()
{
    static Pool pool;
    return pool;
}

} // namespace

int HardwareThreads()
{
    // Asked once: the library reads it from the system's files at every call, which costs a
    // small terrain's step many times over.
    static const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return threads;
}

void ParallelFor(int threads, int tasks, const std::function<void(int worker, int task)> &job)
{
    if (tasks <= 0)
        return;
    if (threads <= 1 || tasks == 1) {
        for (int task = 0; task < tasks; ++task)
            job(0, task);
        return;
    }
    SharedPool().Run(threads, tasks, job);
}

void ParallelForUnlessBusy(
    int threads, int tasks, const std::function<void(int worker, int task)> &job)
{
    if (tasks <= 0)
        return;
    if (threads > 1 && tasks > 1 && SharedPool().Run(threads, tasks, job, false))
        return;
    for (int task = 0; task < tasks; ++task)
        job(0, task);
}

} // namespace MdlGame
