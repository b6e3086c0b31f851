#include "BackgroundWork.h"

#include "CommandScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace MdlGame {

namespace {

std::chrono::milliseconds progressDelay { 500 };
bool running = false;

std::function<void()> &Prologue()
{
    static std::function<void()> prologue;
    return prologue;
}

// Modal, so that the command's input filter lets its own clicks through. Escape and the
// window's close button mean "Annuler" where the work can be cancelled, nothing otherwise.
class ProgressBox : public QDialog
{
public:
    ProgressBox(const BackgroundTask &task, StopFlag &stop)
        : stop_(stop)
    {
        setObjectName(QStringLiteral("ProgressBox"));
        setWindowTitle(QStringLiteral("Jeu de la vie"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | (task.cancellable ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
        auto *layout = new QVBoxLayout(this);
        label_ = new QLabel(task.label, this);
        layout->addWidget(label_);
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 0); // the work's length is not known in advance
        bar->setTextVisible(false);
        bar->setMinimumWidth(280);
        layout->addWidget(bar);
        if (task.cancellable) {
            cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
            cancel_->setObjectName(QStringLiteral("CancelButton"));
            layout->addWidget(cancel_, 0, Qt::AlignRight);
            connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
        }
    }

    void reject() override
    {
        if (cancel_)
            Cancel();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        reject();
    }

private:
    void Cancel()
    {
        stop_ = true;
        cancel_->setEnabled(false);
        label_->setText(QStringLiteral("Annulation en cours…"));
    }

    StopFlag &stop_;
    QLabel *label_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// Closing a window would ask to quit in the middle of the work: the request is dropped like
// the clicks.
class CloseDrop : public QObject
{
public:
    explicit CloseDrop(const QWidget *box)
        : box_(box)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType() || watched == box_)
            return false;
        event->ignore();
        return true;
    }

private:
    const QWidget *box_;
};

} // namespace

bool RunInBackground(const BackgroundTask &task, const std::function<void(const StopFlag &)> &work)
{
    CommandScope busy;
    const bool outer = !running;
    running = true;

    StopFlag stop { false };
    ProgressBox box(task, stop);
    CloseDrop closeDrop(&box);
    qApp->installEventFilter(&closeDrop);
    std::atomic<bool> done { false };
    std::exception_ptr failure;
    QEventLoop loop;
    QObject ending; // lives on this thread: the worker's last word is queued to it
    const std::function<void()> prologue = Prologue();
    std::thread worker([&] {
        try {
            if (prologue)
                prologue();
            work(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&ending, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    QTimer showBox;
    showBox.setSingleShot(true);
    QObject::connect(&showBox, &QTimer::timeout, &box, [&box] { box.show(); });
    showBox.start(progressDelay);
    // The loop runs at least once, up to the worker's queued quit, even for work done before it
    // starts: input queued meanwhile then still meets the command's filter, however fast the
    // work.
    loop.exec();
    // An application told to exit leaves every event loop and refuses new ones until its own
    // has returned, which it cannot while this function waits below it. The worker works on
    // this function's objects, so the wait goes on: events are handled as they come, blocking
    // in between, until the worker's queued quit wakes it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    // The queued quit may still be pending; it dies with `ending`.

    running = !outer;
    qApp->removeEventFilter(&closeDrop);
    if (failure)
        std::rethrow_exception(failure);
    return !stop;
}

bool BackgroundWorkRunning()
{
    return running;
}

std::chrono::milliseconds ProgressDelay()
{
    return progressDelay;
}

void SetProgressDelay(std::chrono::milliseconds delay)
{
    progressDelay = delay;
}

void SetWorkerPrologue(std::function<void()> prologue)
{
    Prologue() = std::move(prologue);
}

} // namespace MdlGame
