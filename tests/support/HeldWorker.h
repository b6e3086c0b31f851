#pragma once

// Holds the worker of every long command until the test releases it, so that the test can act
// (click, tick, cancel) while the command runs off the user-interface thread; the progress box
// shows at once.

#include "BackgroundWork.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

    void Release() { released_ = true; }

private:
    void Wait() const
    {
        // A test that never releases fails on its checks instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!released_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<bool> released_ { false };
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
