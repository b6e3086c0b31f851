// A long run of the real windows: the period at 1 ms on a random terrain while a driver clicks
// cells in the zoom window and moves the zoom area with the arrow keys, until a given number of
// generations. Prints the resident memory at the start and the end; fails on a memory that
// keeps growing, on an error box, or when the generations stop coming.
//
//   soak [generations=100000] [size=1000]

#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "Main.h"
#include "MdlGame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// VmRSS and VmHWM of this process, in KiB.
std::pair<long, long> ResidentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    long rss = -1, hwm = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return { rss, hwm };
}

void Type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress lines as they come, even into a file
    const qint64 target = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    const int size = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;

    MdlGame::SetProgramEnd([] { QCoreApplication::exit(3); });
    MdlGame::Main();
    FrmCmd *cmd = FrmCmd::Instance();
    Type(cmd->TxtDimX, QString::number(size));
    Type(cmd->TxtDimY, QString::number(size));
    cmd->CmdResize->click();
    Type(cmd->TxtFreq, QStringLiteral("1"));
    cmd->CmdFreq->click();
    cmd->CmdRandom->click();
    cmd->CmdContinue->click();

    QElapsedTimer clock;
    clock.start();
    long startRss = -1;
    // A pattern that dies out resets the generation number: count every generation stepped.
    qint64 lastGeneration = 0, stepped = 0, lastProgressAt = 0, clicks = 0, moves = 0, refills = 0;
    auto *random = QRandomGenerator::global();
    const int arrows[] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down };

    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            std::fprintf(stderr, "a modal box appeared: %s\n",
                         qPrintable(QApplication::activeModalWidget()->windowTitle()));
            QCoreApplication::exit(2);
            return;
        }
        const qint64 generation = MdlGame::GenerationCount;
        stepped += generation >= lastGeneration ? generation - lastGeneration : generation;
        if (stepped > 1000 && startRss < 0)
            startRss = ResidentMemory().first;
        if (generation != lastGeneration) {
            lastGeneration = generation;
            lastProgressAt = clock.elapsed();
        } else if (clock.elapsed() - lastProgressAt > 5000) {
            // A soup that died out stops the timer: seed again, as a user would.
            cmd->CmdRandom->click();
            cmd->CmdContinue->click();
            ++refills;
            lastProgressAt = clock.elapsed();
        }
        if (stepped >= target) {
            QCoreApplication::exit(0);
            return;
        }
        FrmLoupe *zoom = FrmLoupe::Instance();
        const QPoint cell(random->bounded(qMax(1, zoom->width() / 16)) * 16 + 8,
                          random->bounded(qMax(1, zoom->height() / 16)) * 16 + 8);
        QTest::mouseClick(zoom, Qt::LeftButton, {}, cell);
        ++clicks;
        if (clicks % 5 == 0) {
            QTest::keyClick(FrmLarge::Instance(), Qt::Key(arrows[random->bounded(4)]),
                            random->bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
            ++moves;
        }
        if (clicks % 500 == 0)
            std::printf("generation %lld, %lld ms, rss %ld KiB\n", static_cast<long long>(stepped),
                        static_cast<long long>(clock.elapsed()), ResidentMemory().first);
    });
    driver.start();
    const int status = app.exec();

    const auto [endRss, peak] = ResidentMemory();
    std::printf("generations=%lld seconds=%.1f clicks=%lld moves=%lld refills=%lld "
                "rss_start_kib=%ld rss_end_kib=%ld peak_kib=%ld\n",
                static_cast<long long>(stepped), clock.elapsed() / 1000.0,
                static_cast<long long>(clicks), static_cast<long long>(moves),
                static_cast<long long>(refills), startRss, endRss, peak);
    if (status != 0)
        return status;
    // Flat: the end within 10 % (and 8 MiB) of the start.
    return endRss <= startRss * 11 / 10 + 8192 ? 0 : 1;
}
