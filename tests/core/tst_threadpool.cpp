#include "ThreadPool.h"

#include <QTest>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace MdlGame;

class TstThreadPool : public QObject
{
    Q_OBJECT

private slots:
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

QTEST_APPLESS_MAIN(TstThreadPool)
#include "tst_threadpool.moc"
