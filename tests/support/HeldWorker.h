#pragma once

// Holds the worker of every long command until the test releases it, so that the test can act
// (click, tick, cancel) while the command runs off the user-interface thread; the progress box
// shows at once.

#include "BackgroundWork.h"
#include "Deadline.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace TestSupport {

class HeldWorker
{
public:
    HeldWorker()
    {
        MdlGame::SetProgressDelay(std::chrono::milliseconds(0));
        MdlGame::SetWorkerPrologue([this] { Wait(); });
    }
    ~HeldWorker()
    {
        Release();
        MdlGame::SetWorkerPrologue({});
        MdlGame::SetProgressDelay(std::chrono::milliseconds(500));
    }
    HeldWorker(const HeldWorker &) = delete;
    HeldWorker &operator=(const HeldWorker &) = delete;

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        releasedCondition_.notify_all();
    }

private:
    void Wait()
    {
        // A test that never releases fails on its checks instead of hanging: the worker goes on
        // after as long as a box may stay open.
        std::unique_lock<std::mutex> lock(mutex_);
        releasedCondition_.wait_for(lock, Deadline(),
            [this] { return released_; });
    }

    std::mutex mutex_;
    std::condition_variable releasedCondition_;
    bool released_ = false;
};

// The visible progress box of the command under way, or nullptr.
inline QWidget *ShownProgressBox()
{
    QWidget *box = QApplication::activeModalWidget();
    return box && box->isVisible() && box->objectName() == QLatin1String("ProgressBox") ? box
                                                                                        : nullptr;
}

// Calls act on every tick of a 2 ms timer that comes while a long command's worker runs, with
// the number of such ticks so far: the proof that the event loop turns meanwhile.
class WhileWorking : public QObject
{
public:
    explicit WhileWorking(std::function<void(int tick)> act)
        : act_(std::move(act))
    {
        timer_.setInterval(2);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (MdlGame::BackgroundWorkRunning())
                act_(++ticks_);
        });
        timer_.start();
    }
    int Ticks() const { return ticks_; }

private:
    std::function<void(int)> act_;
    QTimer timer_;
    int ticks_ = 0;
};

} // namespace TestSupport
