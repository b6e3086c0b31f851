#include "Deadline.h"
#include "ThreadPool.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace MdlGame;

namespace {

using Clock = std::chrono::steady_clock;

// Before the pool carried failures back, a throw on a helper ended the process and one on the
// caller left helpers in a job whose frame was gone: each failing job runs in a child process
// (this program again), which says on its standard error what went wrong.
constexpr std::string_view FailingJobOption = "--failing-job";

const int ChildDeadlineMs = int(TestSupport::Deadline().count());

constexpr int Threads = 4; // the caller and three helpers, whatever the machine

// Waits, a task at a time, for what the other workers do; gives up after a while so that a
// pool that never brings them in fails on the checks instead of hanging.
bool WaitFor(const std::function<bool()> &condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Long enough that a pool which hands a failure back early is caught with a helper still in the
// job.
void Linger()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct NotStd
{
    int code;
};

// The job's state, and whether any worker was still in the job when the caller got the failure.
struct Watch
{
    std::atomic<int> inside { 0 };
    std::atomic<int> arrived { 0 }; // workers that have begun a task, never counted down
    std::atomic<int> helpersInside { 0 };
    std::atomic<bool> thrown { false };
    std::atomic<bool> claimed { false };

    struct Entered
    {
        Watch &watch;
        explicit Entered(Watch &w)
            : watch(w)
        {
            ++watch.inside;
            ++watch.arrived;
        }
        ~Entered() { --watch.inside; }
    };
};

using Verdict = std::string; // empty when the job failed as it should

std::string Describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return "std::bad_alloc";
    } catch (const std::exception &error) {
        return std::string("std::exception \"") + error.what() + "\"";
    } catch (const NotStd &error) {
        return "NotStd " + std::to_string(error.code);
    } catch (...) {
        return "something else";
    }
}

// Runs the job and tells what reached the caller, and whether a worker was still in it then.
Verdict Expect(const std::string &expected, Watch &watch, const std::function<void()> &run)
{
    std::exception_ptr failure;
    try {
        run();
    } catch (...) {
        failure = std::current_exception();
    }
    const int inside = watch.inside.load();
    if (!failure)
        return "nothing reached the caller, " + expected + " expected";
    const std::string got = Describe(failure);
    if (got != expected)
        return "the caller got " + got + ", " + expected + " expected";
    if (inside != 0)
        return std::to_string(inside) + " worker(s) still in the job when the caller got it";
    return {};
}

// The caller throws while every helper is in the job.
Verdict ThrowOnCaller(bool unlessBusy = false)
{
    Watch watch;
    const auto job = [&](int worker, int) {
        Watch::Entered entered(watch);
        if (worker == 0) {
            if (!WaitFor([&] { return watch.helpersInside.load() == Threads - 1; }))
                throw std::logic_error("the helpers never came");
            watch.thrown = true;
            throw std::runtime_error("caller");
        }
        ++watch.helpersInside;
        WaitFor([&] { return watch.thrown.load(); });
        Linger();
    };
    return Expect("std::exception \"caller\"", watch, [&] {
        if (unlessBusy)
            ParallelForUnlessBusy(Threads, Threads, job);
        else
            ParallelFor(Threads, Threads, job);
    });
}

// One helper throws what `raise` throws while the caller and the other helpers are in the job.
Verdict ThrowOnHelper(const std::string &expected, const std::function<void()> &raise)
{
    Watch watch;
    return Expect(expected, watch, [&] {
        ParallelFor(Threads, Threads, [&](int worker, int) {
            Watch::Entered entered(watch);
            if (worker != 0 && !watch.claimed.exchange(true)) {
                if (!WaitFor([&] { return watch.arrived.load() == Threads; }))
                    throw std::logic_error("the workers never came");
                watch.thrown = true;
                raise();
            }
            WaitFor([&] { return watch.thrown.load(); });
            Linger();
        });
    });
}

// Every worker throws: the first helper, then, a little later, the caller and the others.
Verdict ThrowOnSeveral()
{
    Watch watch;
    return Expect("std::exception \"first\"", watch, [&] {
        ParallelFor(Threads, Threads, [&](int worker, int) {
            Watch::Entered entered(watch);
            if (!WaitFor([&] { return watch.arrived.load() == Threads; }))
                throw std::logic_error("the workers never came");
            if (worker == 1) {
                watch.thrown = true;
                throw std::runtime_error("first");
            }
            WaitFor([&] { return watch.thrown.load(); });
            // Well after the first, even on a loaded machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            throw std::runtime_error("later, from worker " + std::to_string(worker));
        });
    });
}

Verdict HelperRuntimeError()
{
    return ThrowOnHelper("std::exception \"helper\"", [] { throw std::runtime_error("helper"); });
}

// After failures through both ways in, every task of the next calls runs once, and they return
// only once their job is left.
Verdict PoolUsableAfterwards()
{
    for (const Verdict &verdict : { ThrowOnCaller(), HelperRuntimeError(), ThrowOnCaller(true) })
        if (!verdict.empty())
            return "a failing call: " + verdict;
    for (const bool unlessBusy : { false, true }) {
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<int> inside { 0 };
        const auto job = [&](int, int task) {
            ++inside;
            ++runs[std::size_t(task)];
            --inside;
        };
        if (unlessBusy)
            ParallelForUnlessBusy(Threads, 1000, job);
        else
            ParallelFor(Threads, 1000, job);
        if (inside.load() != 0)
            return "a call returned with a worker still in its job";
        for (std::size_t task = 0; task < runs.size(); ++task)
            if (runs[task].load() != 1)
                return "task " + std::to_string(task) + " ran " + std::to_string(runs[task].load())
                    + " times";
    }
    return {};
}

using FailingJob = std::pair<std::string, std::function<Verdict()>>;

const std::vector<FailingJob> &FailingJobs()
{
    static const std::vector<FailingJob> jobs {
        { "throw on caller", [] { return ThrowOnCaller(); } },
        { "throw on a helper", HelperRuntimeError },
        { "throw on several", ThrowOnSeveral },
        { "std::bad_alloc",
            [] { return ThrowOnHelper("std::bad_alloc", [] { throw std::bad_alloc(); }); } },
        { "a non-std exception",
            [] { return ThrowOnHelper("NotStd 7", [] { throw NotStd { 7 }; }); } },
        { "the pool usable afterwards", PoolUsableAfterwards },
    };
    return jobs;
}

int RunFailingJob(const std::string &name)
{
    const auto found = std::find_if(FailingJobs().begin(), FailingJobs().end(),
        [&](const FailingJob &job) { return job.first == name; });
    if (found == FailingJobs().end()) {
        std::fprintf(stderr, "no failing job named %s\n", name.c_str());
        return 2;
    }
    const Verdict verdict = found->second();
    if (verdict.empty())
        return 0;
    std::fprintf(stderr, "%s\n", verdict.c_str());
    std::fflush(stderr);
    // Helpers may still be in the job: the process ends without unwinding into them.
    std::_Exit(1);
}

} // namespace

class TstThreadPool : public QObject
{
    Q_OBJECT

private slots:
    // A job that throws, on whichever thread, hands its failure to the caller, once no worker
    // is left in it; the first one when several throw.
    void failureReachesTheCaller_data()
    {
        QTest::addColumn<QString>("job");
        for (const auto &[name, run] : FailingJobs())
            QTest::newRow(name.c_str()) << QString::fromStdString(name);
    }
    void failureReachesTheCaller()
    {
        QFETCH(QString, job);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QString::fromLatin1(FailingJobOption.data(), qsizetype(FailingJobOption.size())),
                job });
        QVERIFY2(child.waitForStarted(ChildDeadlineMs), qPrintable(child.errorString()));
        if (!child.waitForFinished(ChildDeadlineMs)) {
            child.kill();
            child.waitForFinished(ChildDeadlineMs);
            QFAIL(qPrintable(QStringLiteral("the job \"%1\" did not end within %2 s")
                                 .arg(job)
                                 .arg(ChildDeadlineMs / 1000)));
        }
        const QString said = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("the process crashed: %1").arg(said)));
        QVERIFY2(child.exitCode() == 0, qPrintable(said));
    }

    // A paint that asks for the pool while a long job holds it must not wait for that job: it
    // runs its tasks on its own thread and returns while the job is still going.
    void busyPoolRunsTheTasksOnTheCaller()
    {
        std::promise<void> held, release;
        std::shared_future<void> released = release.get_future().share();
        std::thread longJob([&] {
            ParallelFor(2, 2, [&](int, int task) {
                if (task == 0) {
                    held.set_value();
                    released.wait();
                }
            });
        });
        held.get_future().wait();
        std::vector<int> workers(8, -1);
        ParallelForUnlessBusy(4, 8, [&](int worker, int task) { workers[std::size_t(task)] = worker; });
        const bool jobStillHeld = released.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        release.set_value();
        longJob.join();
        QVERIFY(jobStillHeld);
        QCOMPARE(workers, std::vector<int>(8, 0));
    }

    // With the pool free, every task runs once.
    void freePoolRunsEveryTaskOnce()
    {
        std::vector<std::atomic<int>> runs(1000);
        ParallelForUnlessBusy(4, 1000, [&](int, int task) { ++runs[std::size_t(task)]; });
        for (const std::atomic<int> &count : runs)
            QCOMPARE(count.load(), 1);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && argv[1] == FailingJobOption)
        return RunFailingJob(argv[2]);
    QCoreApplication app(argc, argv);
    TstThreadPool test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_threadpool.moc"
