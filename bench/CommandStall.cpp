// The longest time each command of the panel keeps the user-interface thread from turning its
// event loop, on a large soup: a 10 ms timer records the largest gap between two of its ticks
// from the click to the command's end. The command's boxes are answered as soon as they show,
// and time spent in them does not count (their own event loop turns). Each command's line gives
// the program's peak resident memory while it ran.
//
//   jdlv_command_stall [size=32767] [soup]
//
// With "soup", the random fill is replaced by a seeded soup made outside the measurement (the
// literal fill takes half a minute at 32767 x 32767).

#include "BackgroundWork.h"
#include "BenchSupport.h"
#include "DesktopScreen.h"
#include "FrmCmd.h"
#include "FrmLoadFile.h"
#include "Main.h"
#include "MdlGame.h"
#include "PatternExchange.h"
#include "ProgramFolder.h"
#include "RunTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>

namespace {

// The largest gap between two ticks of a 10 ms timer, from Start to Stop.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start();
    }
    void Start()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
    }
    double StopMs()
    {
        Tick();
        return double(longest_) / 1e6;
    }

private:
    void Tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Answers the command's boxes in turn: an input box gets the text, a message box the button,
// the load dialog opens the named entry. The progress box of a long command is left alone,
// unless the answer is its "Annuler".
class Answers : public QObject
{
public:
    Answers()
    {
        poll_.setInterval(2);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start();
    }
    void Push(QString answer) { queue_.push_back(std::move(answer)); }
    bool Empty() const { return queue_.empty(); }
    void Clear() { queue_.clear(); }

private:
    void Poll()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || box == handled_ || queue_.empty()
            || (box->objectName() == QLatin1String("ProgressBox")
                && queue_.front() != QLatin1String("Annuler")))
            return;
        handled_ = box;
        const QString answer = queue_.front();
        queue_.pop_front();
        if (auto *input = qobject_cast<QInputDialog *>(box)) {
            input->setTextValue(answer);
            input->accept();
        } else if (auto *dialog = qobject_cast<FrmLoadFile *>(box)) {
            const auto items
                = dialog->Lst->findItems(FrmLoadFile::EntryFor(answer), Qt::MatchExactly);
            if (!items.isEmpty())
                dialog->Lst->setCurrentItem(items.front());
            dialog->CmdOpen->click();
        } else {
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
                if (QString(button->text()).remove('&') == answer) {
                    button->click();
                    return;
                }
            box->close();
        }
    }
    QTimer poll_;
    std::deque<QString> queue_;
    QPointer<QWidget> handled_;
};

// Starts the peak resident memory again from the present (where the system allows it), so
// that each command's own peak shows.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// What the standard save dialog does with the name it was given.
void SaveAs(const QString &path)
{
    MdlGame::RunInBackground({ QStringLiteral("Enregistrement en cours…"), false },
        [&](const MdlGame::StopFlag &) { MdlGame::WritePatternFile(path); });
}

} // namespace

int main(int argc, char **argv)
{
    const Bench::DesktopSizedScreen screen;
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 32767;
    const bool soup = argc > 2 && std::strcmp(argv[2], "soup") == 0;
    QTemporaryDir folder;
    Files::SetProgramDirectory(folder.path());

    MdlGame::Main();
    FrmCmd *cmd = FrmCmd::Instance();
    StallMeter meter;
    Answers answers;

    struct Command
    {
        const char *name;
        QStringList boxes;
        std::function<void()> run;
    };
    const QString side = QString::number(size);
    const std::vector<Command> commands {
        { "Valider", {},
            [&] {
                cmd->TxtDimX->setText(side);
                cmd->TxtDimY->setText(side);
                cmd->CmdResize->click();
            } },
        { soup ? "(soup, not a command)" : "Répartir aléatoirement", {},
            [&] {
                if (!soup)
                    return cmd->CmdRandom->click();
                Bench::FillSoup(MdlGame::Terrain);
                MdlGame::RefreshViews();
            } },
        { "Pas à pas", {}, [&] { cmd->CmdRestart->click(); } },
        { "Pas à pas", {}, [&] { cmd->CmdRestart->click(); } },
        // Onto the cells of a run, kept for undo meanwhile.
        { soup ? "(no second fill)" : "Répartir aléatoirement, again", {},
            [&] {
                if (!soup)
                    cmd->CmdRandom->click();
            } },
        { "Enregistrer, plain", { "plain", "Non", "Non" }, [&] { cmd->CmdSave->click(); } },
        { "Enregistrer, compressed", { "packed", "Non", "Oui" }, [&] { cmd->CmdSave->click(); } },
        { "Enregistrer, BMP", { "picture", "Oui" }, [&] { cmd->CmdSave->click(); } },
        // The standard save dialog's writing, once a name is chosen (the dialog is not timed).
        { "Enregistrer sous, RLE", {}, [&] { SaveAs(folder.filePath("soup.rle")); } },
        { "Enregistrer sous, .cells", {}, [&] { SaveAs(folder.filePath("soup.cells")); } },
        { "Enregistrer sous, Life 1.06", {}, [&] { SaveAs(folder.filePath("soup.lif")); } },
        { "(macrocell for the load)", {}, [&] { SaveAs(folder.filePath("soup.mc")); } },
        { "Charger, RLE", { "soup.rle", "Oui" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, .cells", { "soup.cells", "Oui" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, Life 1.06", { "soup.lif", "Oui" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, macrocell", { "soup.mc", "Oui" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, BMP", { "picture.bmp" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, plain", { "plain.kox" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, compressed", { "packed.kox" }, [&] { cmd->CmdLoad->click(); } },
        { "Charger, cancelled", { "packed.kox", "Annuler" }, [&] { cmd->CmdLoad->click(); } },
        { soup ? "(no cancelled fill)" : "Répartir, cancelled", { "Annuler" },
            [&] {
                if (!soup)
                    cmd->CmdRandom->click();
            } },
        { "Effacer", {}, [&] { cmd->CmdErase->click(); } },
        { "Effacer, empty", {}, [&] { cmd->CmdErase->click(); } },
        { "Valider, same size", {}, [&] { cmd->CmdResize->click(); } },
    };

    std::printf("%dx%d: longest stall of the user-interface thread per command\n", size, size);
    std::size_t next = 0;
    QTimer driver;
    driver.setSingleShot(true);
    driver.setInterval(200);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (next == commands.size()) {
            QCoreApplication::exit(0);
            return;
        }
        const Command &command = commands[next++];
        for (const QString &box : command.boxes)
            answers.Push(box);
        const std::uint64_t hashBefore = MdlGame::Terrain.Hash();
        ResetPeak();
        QElapsedTimer total;
        total.start();
        meter.Start();
        command.run();
        const double stall = meter.StopMs();
        const QString name = QString::fromUtf8(command.name);
        std::printf(
            "%s longest stall %8.1f ms, whole command %8.1f ms, peak %5ld MiB (undo history "
            "%4zu MiB), %lld live%s%s\n",
            name.leftJustified(26).toUtf8().constData(), stall, double(total.nsecsElapsed()) / 1e6,
            PeakKb() / 1024, MdlGame::History().Bytes() >> 20,
            static_cast<long long>(MdlGame::Terrain.LiveCount()),
            MdlGame::Terrain.Hash() == hashBefore ? ", cells unchanged" : "",
            answers.Empty() ? "" : " (boxes left unanswered)");
        std::fflush(stdout);
        answers.Clear();
        driver.start();
    });
    driver.start();
    const int status = app.exec();
    std::printf(
        "peak resident memory (VmHWM) since the last command began: %ld MiB\n", PeakKb() / 1024);
    Files::SetProgramDirectory({});
    return status;
}
