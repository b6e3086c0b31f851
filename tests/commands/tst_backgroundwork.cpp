#include "BackgroundWork.h"
#include "Deadline.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

using namespace MdlGame;

namespace {

// Once the application is told to exit, every event loop of the user-interface thread is
// refused until the application's own has returned, so the scenario runs in a process of its
// own that really exits: this program again, with the option and a row's progress delay.
constexpr std::string_view QuitDuringWorkOption = "--quit-during-work";

const int ChildDeadlineMs = int(TestSupport::Deadline().count());

double ProcessCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A long command during which the application is told to exit (the quit question answered
// "Oui"); a timer set at that moment ends the work half a second later. Says on standard error
// what went wrong, on standard output the process's processor time over the wait.
int QuitDuringWork(int argc, char **argv, int progressDelayMs)
{
    QApplication app(argc, argv);
    SetProgressDelay(std::chrono::milliseconds(progressDelayMs));
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    bool workEnded = false;
    bool releasedByTheTimer = false;
    bool returnedAfterTheWork = false;
    double cpuAtExit = 0;
    std::chrono::steady_clock::time_point wallAtExit;

    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [&] {
            cpuAtExit = ProcessCpuMs();
            wallAtExit = std::chrono::steady_clock::now();
            QCoreApplication::exit(0);
            QTimer::singleShot(500, [&] {
                std::lock_guard lock(mutex);
                released = releasedByTheTimer = true;
                wake.notify_all();
            });
        });
        RunInBackground({ QStringLiteral("Travail en cours…"), false }, [&](const StopFlag &) {
            std::unique_lock lock(mutex);
            // A loop that handles no event while the application exits never ends the work:
            // the work then ends by itself, later, for the checks to say so.
            wake.wait_for(lock, std::chrono::seconds(3), [&] { return released; });
            workEnded = true;
        });
        const double cpuMs = ProcessCpuMs() - cpuAtExit;
        const double wallMs = std::chrono::duration<double, std::milli>(
            std::chrono::steady_clock::now() - wallAtExit)
                                  .count();
        std::lock_guard lock(mutex);
        returnedAfterTheWork = workEnded;
        std::printf("processor time over the wait: %.1f ms in %.1f ms (%.1f %% of a core)\n",
            cpuMs, wallMs, 100 * cpuMs / wallMs);
        std::fflush(stdout);
    });
    const int code = app.exec();

    if (!returnedAfterTheWork)
        std::fprintf(stderr, "the command went on before its work had ended\n");
    if (!releasedByTheTimer)
        std::fprintf(stderr, "no event was handled while the application exited\n");
    if (code != 0)
        std::fprintf(stderr, "the application's loop returned %d\n", code);
    return returnedAfterTheWork && releasedByTheTimer && code == 0 ? 0 : 1;
}

} // namespace

class TstBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    // The application exits while a long command works: the wait for the worker goes on
    // handling events (its timers still fire) rather than turning idle without them, the
    // command goes on only once the work has ended, and the application then ends normally.
    void exitDuringWorkWaitsForTheWorker_data()
    {
        QTest::addColumn<int>("progressDelayMs");
        QTest::newRow("before the progress box shows") << 5000;
        QTest::newRow("with the progress box shown") << 0;
    }
    void exitDuringWorkWaitsForTheWorker()
    {
        QFETCH(int, progressDelayMs);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QString::fromLatin1(
                  QuitDuringWorkOption.data(), qsizetype(QuitDuringWorkOption.size())),
                QString::number(progressDelayMs) });
        QVERIFY2(child.waitForStarted(ChildDeadlineMs), qPrintable(child.errorString()));
        if (!child.waitForFinished(ChildDeadlineMs)) {
            child.kill();
            child.waitForFinished(ChildDeadlineMs);
            QFAIL(qPrintable(
                QStringLiteral("the program did not end within %1 s").arg(ChildDeadlineMs / 1000)));
        }
        const QString said = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
        qInfo("%s", child.readAllStandardOutput().trimmed().constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("the program crashed: %1").arg(said)));
        QVERIFY2(child.exitCode() == 0, qPrintable(said));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && argv[1] == QuitDuringWorkOption)
        return QuitDuringWork(1, argv, QByteArray(argv[2]).toInt());
    QApplication app(argc, argv);
    TstBackgroundWork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backgroundwork.moc"
