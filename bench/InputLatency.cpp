// With the period at 1 ms on a large soup, input is posted to the windows every so often and
// timed until it is delivered, with the number of generations stepped meanwhile: a tick must
// never keep input waiting for more than about one frame, and ticks must not queue up.
//
//   jdlv_input_latency [size=4096] [rounds=20]

#include "BenchSupport.h"
#include "DesktopScreen.h"
#include "FrmCmd.h"
#include "FrmLoupe.h"
#include "Main.h"
#include "MdlGame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One kind of input and its measurements. The timer callback in main fills in the send fields and
// posts; Arrivals clears pending and records the delay, so a probe is only matched between the
// two.
struct Probe
{
    const char *name;
    QObject *receiver;
    QEvent::Type arrival; // the event whose delivery counts
    std::function<void()> post;
    bool pending = false;
    qint64 sentAt = 0;
    qint64 stepsAtSend = 0;
    std::vector<double> ms {};
    qint64 maxSteps = 0;
};

// Both events are queued and not sent directly, so they wait their turn in the event loop like
// real input. The click probes count the release, the second of the pair, so the press has gone
// through by then.
void PostClick(QWidget *widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QCoreApplication::postEvent(widget,
        new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier));
    QCoreApplication::postEvent(widget,
        new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
            Qt::NoModifier));
}

void PostKey(QWidget *widget, int key)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// Watches the whole application. It keeps references, so the probes, the clock and the step count
// must outlive it; main declares them first.
class Arrivals : public QObject
{
public:
    Arrivals(std::vector<Probe> &probes, const QElapsedTimer &clock, const qint64 &steps)
        : probes_(probes)
        , clock_(clock)
        , steps_(steps)
    { }
    // An application-wide filter runs before the receiver handles the event, so the time covers
    // the wait in the queue and not the handling.
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        for (Probe &probe : probes_)
            if (probe.pending && receiver == probe.receiver && event->type() == probe.arrival) {
                probe.pending = false;
                // Nanoseconds to milliseconds: 4,500,000 ns is recorded as 4.5.
                probe.ms.push_back(double(clock_.nsecsElapsed() - probe.sentAt) / 1e6);
                probe.maxSteps = std::max(probe.maxSteps, steps_ - probe.stepsAtSend);
            }
        // Letting every event through leaves the program to react as it normally would.
        return false;
    }

private:
    std::vector<Probe> &probes_;
    const QElapsedTimer &clock_;
    const qint64 &steps_;
};

} // namespace

int main(int argc, char **argv)
{
    const Bench::DesktopSizedScreen screen;
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 4096;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;

    MdlGame::Main();
    FrmCmd *cmd = FrmCmd::Instance();
    FrmLoupe *zoom = FrmLoupe::Instance();
    MdlGame::ResizeTerrain(size, size);
    Bench::FillSoup(MdlGame::Terrain);
    MdlGame::RefreshViews();

    qint64 steps = 0;
    QObject::connect(cmd->Timer1, &Toolkit::Timer::Tick, [&] { ++steps; });
    QElapsedTimer clock;
    std::vector<Probe> probes;
    probes.push_back({ "arrow key, zoom window", zoom, QEvent::KeyPress,
        [zoom] { PostKey(zoom, Qt::Key_Right); } });
    probes.push_back({ "click, zoom window cell", zoom, QEvent::MouseButtonRelease,
        [zoom] { PostClick(zoom, QPoint(24, 24)); } });
    probes.push_back({ "click, panel button", cmd->CmdRefresh, QEvent::MouseButtonRelease,
        [cmd] { PostClick(cmd->CmdRefresh, cmd->CmdRefresh->rect().center()); } });
    Arrivals arrivals(probes, clock, steps);
    app.installEventFilter(&arrivals);

    int sent = 0;
    int failures = 0;
    QTimer driver;
    driver.setTimerType(Qt::PreciseTimer);
    // With three probes taking turns, each kind is sent about every 291 ms, and the default 20
    // rounds make 60 sends in about 6 s.
    driver.setInterval(97);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (Probe &probe : probes)
            if (probe.pending && clock.nsecsElapsed() - probe.sentAt > 5'000'000'000) {
                std::printf("%s: not delivered after 5 s\n", probe.name);
                ++failures;
                QCoreApplication::exit(1);
                return;
            }
        // After the last send the timer keeps firing only to wait for what is pending; the check
        // above still ends the run if that never arrives.
        if (sent == rounds * int(probes.size())) {
            if (std::none_of(
                    probes.begin(), probes.end(), [](const Probe &p) { return p.pending; }))
                QCoreApplication::exit(0);
            return;
        }
        // Values 0, 1, 2, 3 of sent pick probes 0, 1, 2, 0.
        Probe &probe = probes[std::size_t(sent++) % probes.size()];
        probe.pending = true;
        probe.sentAt = clock.nsecsElapsed();
        probe.stepsAtSend = steps;
        probe.post();
    });

    cmd->Timer1->SetInterval(1);
    cmd->CmdContinue->click();
    // The clock must run before the driver's first tick, which stamps the send time from it.
    clock.start();
    driver.start();
    const int status = app.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    std::printf("%dx%d, period 1 ms: %lld steps in %.1f s, %.1f ms per tick\n", size, size,
        static_cast<long long>(steps), seconds, steps ? seconds * 1e3 / double(steps) : 0.0);
    for (Probe &probe : probes) {
        if (probe.ms.empty())
            continue;
        // Sorting puts the maximum last and the median in the middle; of 20 samples index 10 is
        // taken, the upper of the two middle ones.
        std::sort(probe.ms.begin(), probe.ms.end());
        std::printf("%-26s median %6.1f ms, max %6.1f ms, at most %lld step(s) before delivery\n",
            probe.name, probe.ms[probe.ms.size() / 2], probe.ms.back(),
            static_cast<long long>(probe.maxSteps));
    }
    return status != 0 || failures ? 1 : 0;
}
