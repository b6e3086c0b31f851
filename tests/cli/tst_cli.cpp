/*
 * Starts the built command-line program as a separate process and checks its exit code, its two
 * output streams and the files it leaves. Inputs are made in the test process with the codecs,
 * written to a temporary folder and passed by relative name, since Run starts the program in that
 * folder. The codecs work through one shared terrain, so building an input overwrites whatever was
 * loaded before. Limits on memory and file size are set in the child before the program starts,
 * which leaves the test process itself unlimited.
 */
#include "CellList.h"
#include "CliFolder.h"
#include "CodecTestSupport.h"
#include "Deadline.h"
#include "FullDisk.h"
#include "Picture.h"
#include "SaveCodec.h"
#include "SmallPng.h"

#include <QBuffer>
#include <optional>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace CliTest;
using namespace CodecTest;

namespace {

const QString Usage
    = "usage: jeudelavie-cli run INPUT [-n N] [-o OUTPUT] [--plain] [--size WxH] [--at X,Y] "
      "[--until-settled] [--population FILE.csv] [--threads N]";
// %1 takes the error number and %2 its text, filled in by two calls of arg in that order.
const QString GeneralError = "Erreur: Une erreur est survenue lors du chargement de la "
                             "sauvegarde. Sauvegarde non chargée. (erreur n°%1 : %2)";
const QString PictureError = "Erreur: Une erreur est survenue lors du chargement de l'image. "
                             "Image non chargée. (erreur n°%1 : %2)";
const QString ListError = "Erreur: Une erreur est survenue lors du chargement de la liste de "
                          "cellules. Liste non chargée. (erreur n°%1 : %2)";
// Three live cells in a column become three in a row after one generation and turn back after the
// next, so the count stays 3 while the shape shows whether a step was made.
const QStringList Blinker { ".....", "..#..", "..#..", "..#..", "....." };
const QStringList BlinkerTurned { ".....", ".....", ".###.", ".....", "....." };

// Replaces the shared terrain as a side effect. Version 1 is the plain form and version 2 the
// compressed one.
QByteArray SaveFile(const QStringList &rows, int version = 1)
{
    SetTerrain(rows);
    return Codec::WriteSaveFile(MdlGame::Terrain, version);
}

QByteArray Bmp(const QStringList &rows)
{
    SetTerrain(rows);
    return Codec::EncodeBmp(Codec::ExportImage(MdlGame::Terrain));
}

// Works on its own copy, so one valid file can serve as the base of several damaged ones. The
// offset must lie within the array.
QByteArray WithByte(QByteArray bytes, int offset, char value)
{
    bytes[offset] = value;
    return bytes;
}

} // namespace

// QObject has to stay the first base class, as moc requires.
class TestCli : public QObject, CliTest::CliFolder
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    // Runs after every data row, so no row sees the output of the one before. FIFOs and device
    // nodes go too, because RemoveFiles also lists system entries.
    void cleanup() { RemoveFiles(); }

    void load_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("err");
        const QByteArray blinker = SaveFile(Blinker);
        // The first line is the size, the others are cells as x,y. After four generations a glider
        // has its first shape again, one cell further along the diagonal, so 5 cells are alive and
        // still clear of the border.
        const QByteArray glider = "6,6\n1,0\n2,1\n0,2\n1,2\n2,2\n";
        const QStringList none;
        QTest::newRow("save file, one step")
            << "blinker.kox" << blinker << QStringList { "-n", "1" } << 0 << "live=3 generation=1"
            << none;
        QTest::newRow("save file, no step by default")
            << "blinker.kox" << SaveFile(Blinker, 2) << none << 0 << "live=3 generation=0" << none;
        QTest::newRow("list ending in capitals, a glider in four steps")
            << "glider.TXT" << glider << QStringList { "-n", "4" } << 0 << "live=5 generation=4"
            << none;
        QTest::newRow("picture ending in mixed case")
            << "blinker.Bmp" << Bmp(Blinker) << none << 0 << "live=3 generation=0" << none;
        QTest::newRow("a name ending in bmp without a point is a picture")
            << "notebmp" << Bmp(Blinker) << none << 0 << "live=3 generation=0" << none;
        QTest::newRow("any other name is read by its content: a save file")
            << "blinker.dat" << blinker << none << 0 << "live=3 generation=0" << none;
        // A lone cell has no neighbours and dies in the first generation, so the run ends at 1
        // although 3 were asked for.
        QTest::newRow("dies out: stops there, the generation not set back to 0")
            << "one.kox" << SaveFile({ "#.", ".." }) << QStringList { "-n", "3" } << 0
            << "live=0 generation=1" << none;
        // The header takes 13 bytes and each row of this terrain two, so the offset 17 is the
        // start of the third row. 0x30 sets two cells where there was one, which gives 1 + 2 + 1 =
        // 4 live cells. The damage is reported, yet the exit code stays 0.
        QTest::newRow("damaged row loads on")
            << "damaged.kox" << WithByte(blinker, 13 + 2 * 2, 0x30) << none << 0
            << "live=4 generation=0"
            << QStringList {
                   "Ligne corrompue: La ligne n°3 est corrompue, poursuite du chargement."
               };

        // Byte 7 is the version. Byte 12, the header's check, is left as it was, so the version
        // has to be judged before the check for this message to appear.
        QTest::newRow("unknown version")
            << "v3.kox" << WithByte(blinker, 7, 3) << none << 1 << ""
            << QStringList { "Ouverture: Version de fichier inconnue. Chargement impossible." };
        QTest::newRow("damaged header")
            << "header.kox" << WithByte(blinker, 12, 0) << none << 1 << ""
            << QStringList {
                   "Fichier corrupu: Entête du fichier corrompue, fichier non chargeable."
               };
        // 'K' and 'k' differ by 0x20, and byte 12 is changed by the same bit so that the header
        // check still fits. Otherwise the file would be refused as damaged and not as foreign.
        QTest::newRow("foreign file")
            << "foreign.kox" << WithByte(WithByte(blinker, 0, 'k'), 12, char(blinker[12] ^ 0x20))
            << none << 1 << ""
            << QStringList { "Fichier: Fichier non destiné à ce programme, chargement annulé." };
        QTest::newRow("truncated save file")
            << "short.kox" << blinker.left(blinker.size() - 1) << none << 1 << ""
            << QStringList { GeneralError.arg(62).arg("L'entrée dépasse la fin de fichier") };
        // The width is stored high byte first: 9C40 is 40000, above the limit of 32767. No rows
        // follow, so the refusal has to come from the header alone.
        QTest::newRow("width 40000")
            << "wide.kox" << QByteArray::fromHex("4B6F74726162 00 01 9C40 0001 02") << none << 1
            << ""
            << QStringList { GeneralError.arg(6).arg(
                   "dimensions hors limites : de 1 à 32767, l'en-tête donne 40000 x 1") };
        // On a terrain 5 wide x runs from 0 to 4, so the cell 5,0 is the first one outside.
        QTest::newRow("list naming a cell outside the terrain")
            << "outside.txt" << QByteArray("5,5\n1,1\n5,0\n") << none << 1 << ""
            << QStringList { ListError.arg(9).arg("L'indice n'appartient pas à la sélection") };
        // The ending decides which reader is used, even when the content is a valid save file. The
        // PNG below is refused for the same reason.
        QTest::newRow("save file named as a list")
            << "blinker.txt" << blinker << none << 1 << ""
            << QStringList { ListError.arg(13).arg("Type incompatible") };
        QTest::newRow("PNG named bmp")
            << "png.bmp" << SmallPng() << none << 1 << ""
            << QStringList { PictureError.arg(481).arg("Image incorrecte") };
    }
    void load()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, last);
        QFETCH(QStringList, err);
        Write(name, bytes);
        const Outcome outcome = Run(QStringList { "run", name, "-o", "out.kox" } + options);
        QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.err, err);
        // back() must not be called on an empty list, and a refused file prints nothing, so that
        // case is compared as an empty string.
        QCOMPARE(outcome.out.isEmpty() ? QString() : outcome.out.back(), last);
        // The output file must exist after a success and must not after a refusal.
        QCOMPARE(QFile::exists(Path("out.kox")), exitCode == 0);
    }

    // The pool's threads share out the tiles; the generations must not depend on how.
    void threadCountDoesNotChangeTheResult()
    {
        // Large enough that the step hands its word-rows to the pool.
        QByteArray soup = "2100,2000\n";
        // The fixed seed gives the same cells in every run. The arithmetic relies on 32-bit
        // unsigned wrap-around.
        std::uint32_t state = 2026;
        for (int x = 0; x < 2100; ++x)
            for (int y = 0; y < 2000; ++y) {
                state = state * 1664525u + 1013904223u;
                // The top four bits are zero for about one value in 16, which gives some 260000
                // live cells out of 4.2 million. The high bits are used because the low bits of
                // such a generator repeat after short periods.
                if (state >> 28 == 0)
                    soup += QByteArray::number(x) + ',' + QByteArray::number(y) + '\n';
            }
        Write("soup.txt", soup);
        QList<QByteArray> outputs;
        QStringList lasts;
        // One thread is the reference that the others are compared with, and 256 is the highest
        // count accepted, since badArguments expects 257 to be refused.
        for (const char *threads : { "1", "3", "16", "256" }) {
            const Outcome outcome
                = Run({ "run", "soup.txt", "-n", "60", "--threads", threads, "-o", "out.kox" });
            QCOMPARE(outcome.exitCode, 0);
            lasts << outcome.out.value(0);
            QFile out(Path("out.kox"));
            QVERIFY(out.open(QIODevice::ReadOnly));
            outputs << out.readAll();
        }
        QCOMPARE(lasts, QStringList(4, lasts[0]));
        QCOMPARE(outputs, QList<QByteArray>(4, outputs[0]));
        // Shows that all 60 generations were computed; runs that had all stopped early would agree
        // with each other just as well.
        QVERIFY(lasts[0].endsWith(" generation=60"));
    }

    void missingInput()
    {
        const Outcome outcome = Run({ "run", "absent.kox", "-o", "out.kox" });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QStringList { "jeudelavie-cli: absent.kox : Fichier introuvable" });
        QVERIFY(!QFile::exists(Path("out.kox")));
    }

    void refusalLeavesExistingOutput()
    {
        // The version 3 makes the load fail, so the run must end without touching the file named
        // by -o.
        Write("v3.kox", WithByte(SaveFile(Blinker), 7, 3));
        Write("out.kox", "old");
        QCOMPARE(Run({ "run", "v3.kox", "-o", "out.kox" }).exitCode, 1);
        QCOMPARE(Contents("out.kox"), "old");
    }

    void output_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("options");
        // The version byte expected in a save file; 0 stands for formats that have none, and the
        // check does not look at it there.
        QTest::addColumn<int>("version");
        QTest::newRow("kox compressed by default") << "out.kox" << QStringList() << 2;
        QTest::newRow("kox plain") << "out.kox" << QStringList { "--plain" } << 1;
        QTest::newRow("ending in capitals") << "OUT.KOX" << QStringList() << 2;
        QTest::newRow("picture") << "out.bmp" << QStringList() << 0;
        QTest::newRow("live-cell list") << "out.txt" << QStringList() << 0;
    }
    void output()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, options);
        QFETCH(int, version);
        Write("blinker.kox", SaveFile(Blinker));
        // The output already exists, so each row tests replacing a file and not just creating one.
        Write(output, "an older file, replaced");
        const Outcome outcome
            = Run(QStringList { "run", "blinker.kox", "-n", "1", "-o", output } + options);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringList { "live=3 generation=1" });
        QCOMPARE(outcome.err, QStringList());
        const QByteArray bytes = Contents(output);
        // Clears the blinker that SaveFile left in the shared terrain, so the final comparison can
        // succeed only with what is read back from the output.
        SetTerrain({ "#" });
        // The endings are compared in lower case, so OUT.KOX falls through to the save-file
        // branch, as it should.
        if (output.endsWith("bmp")) {
            Codec::ImportImage(Codec::DecodePicture(bytes));
        } else if (output.endsWith("txt")) {
            // The size comes first, then each live cell as x,y with CR LF line ends: the middle
            // row of the turned blinker, x from 1 to 3.
            QCOMPARE(bytes, "5,5\r\n1,2\r\n2,2\r\n3,2\r\n");
            QBuffer in;
            in.setData(bytes);
            in.open(QIODevice::ReadOnly);
            Codec::ReadCellList(in);
        } else {
            QCOMPARE(int(bytes.at(7)), version);
            RecordingSink sink;
            QCOMPARE(Codec::ReadSaveFile(bytes, sink), Codec::ReadResult::Loaded);
        }
        QCOMPARE(Rows(), BlinkerTurned);
        // The two files are the input and the output.
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left
    }

    void unwritableOutput()
    {
        Write("blinker.kox", SaveFile(Blinker));
        const Outcome outcome = Run({ "run", "blinker.kox", "-o", "no/such/dir/out.kox" });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringList());
        QCOMPARE(outcome.err.size(), 1);
        // Just the start is compared; the cause after the colon is left open.
        QVERIFY2(outcome.err[0].startsWith("jeudelavie-cli: écriture de no/such/dir/out.kox "
                                           "impossible : "),
            qPrintable(outcome.err[0]));
    }

    // The write that fails is the flush inside the commit; the old output must stay.
    void failedWriteKeepsThePreviousOutput_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else a file-size limit of 0
        QTest::addColumn<QString>("cause");
        QTest::newRow("under a file-size limit") << false << "Fichier trop volumineux";
        QTest::newRow("on a full disk") << true << "Disque plein";
    }
    void failedWriteKeepsThePreviousOutput()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, cause);
        Write("blinker.kox", SaveFile(Blinker));
        // Stays empty in the row with the file-size limit. The disk is mounted below the test
        // folder, which is why the output path starts with "full/".
        std::optional<TestSupport::FullDisk> disk;
        QString output = "out.txt";
        if (fullDisk) {
            disk.emplace(dir.path());
            if (!disk->Mounted())
                QSKIP("mounting a small disk takes root");
            output = "full/out.txt";
        }
        // The old output has to be written before Fill, which leaves no room for it.
        Write(output, "an older file");
        if (disk)
            QVERIFY(disk->Fill());
        const Outcome outcome = Run({ "run", "blinker.kox", "-n", "1", "-o", output }, [fullDisk] {
            if (fullDisk)
                return;
            // SIGXFSZ would by default kill the program at its first write to a file. An ignored
            // signal stays ignored across exec, so the write fails with an error that the program
            // can report.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit none { 0, RLIM_INFINITY };
            // A limit of 0 refuses every byte written to a regular file. Pipes are not subject to
            // it, so the error message still reaches the test.
            setrlimit(RLIMIT_FSIZE, &none);
        });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringList());
        QCOMPARE(outcome.err.size(), 1);
        QCOMPARE(outcome.err[0],
            QStringLiteral("jeudelavie-cli: écriture de %1 impossible : %2").arg(output, cause));
        QCOMPARE(Contents(output), "an older file");
        // No temporary left.
        const QString folder = QFileInfo(dir.filePath(output)).path();
        // Beside the kept output, the folder holds the input in one row and the file that fills
        // the disk in the other. A third entry would be a temporary file.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A FIFO or a device replaced by a regular file would no longer be what it was; writing
    // into one is not what -o means either.
    void outputThatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to a FIFO") << "link to fifo";
        QTest::newRow("a device node") << "device";
        QTest::newRow("a link to a device node") << "link to device";
    }
    void outputThatIsNotAFile()
    {
        QFETCH(QString, kind);
        Write("blinker.kox", SaveFile(Blinker));
        // The test on the ending covers both "fifo" and "link to fifo", so the link rows make the
        // same node and then add a link to it.
        const QString node = dir.filePath(kind.endsWith("fifo") ? "node.kox" : "null.kox");
        const QByteArray native = QFile::encodeName(node);
        if (kind.endsWith("fifo"))
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        // A device of the test's own: a runner that wrongly replaces it replaces only this one.
        else if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("only root makes device nodes");
        QString output = QFileInfo(node).fileName();
        if (kind.startsWith("link")) {
            output = "out.kox";
            // The target is a bare name, which is resolved from the folder of the link, where the
            // node is.
            QVERIFY(QFile::link(QFileInfo(node).fileName(), dir.filePath(output)));
        }
        const Outcome outcome = Run({ "run", "blinker.kox", "-o", output });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err,
            QStringList { QStringLiteral("jeudelavie-cli: écriture de %1 impossible : Pas un "
                                         "fichier ordinaire (périphérique ou tube nommé)")
                              .arg(output) });
        // lstat does not follow links, so this shows that the node itself is still there and still
        // of its kind.
        struct stat status = {};
        QCOMPARE(::lstat(native.constData(), &status), 0);
        QVERIFY(kind.endsWith("fifo") ? S_ISFIFO(status.st_mode) : S_ISCHR(status.st_mode));
    }

    // A terrain larger than the memory left: the run ends with the message, never with an
    // abort, and the previous output stays.
    void outOfMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#else
        // Even at one bit a cell this terrain takes about 134 million bytes, and two of that size
        // exceed the 256 million that the limit below allows. The file itself is tiny, since ten
        // rows of live cells are written as run lengths.
        Write("big.rle", "x = 32767, y = 32767\n" + QByteArray("32767o$").repeated(10) + "!\n");
        Write("out.txt", "an older file");
        const Outcome outcome = Run({ "run", "big.rle", "-o", "out.txt" }, [] {
            const rlimit limit { 250000 * 1024, RLIM_INFINITY };
            // The limit applies to the address space of the child and is kept across the exec.
            setrlimit(RLIMIT_AS, &limit);
        });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err.size(), 1);
        QVERIFY2(outcome.err[0].startsWith("jeudelavie-cli: ")
                && outcome.err[0].contains("Mémoire insuffisante"),
            qPrintable(outcome.err[0]));
        QCOMPARE(Contents("out.txt"), "an older file");
#endif
    }

    // A 6000 x 6000 terrain full of live cells is 36 million lines, 383 MB, as a cell list: the
    // output goes to its file as it is made, so it is written whole within 250 MB of address
    // space.
    void outputLargerThanTheMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#else
        // 5999 rows end in "$" and the last one in "!", which makes 6000 full rows.
        Write(
            "full.rle", "x = 6000, y = 6000\n" + QByteArray("6000o$").repeated(5999) + "6000o!\n");
        const Outcome outcome = Run({ "run", "full.rle", "-o", "out.txt" }, [] {
            const rlimit limit { 250000 * 1024, RLIM_INFINITY };
            setrlimit(RLIMIT_AS, &limit);
        });
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringList { "live=36000000 generation=0" });
        QFile out(dir.filePath("out.txt"));
        // The numbers from 0 to 5999 have 22890 digits in all. Each occurs 6000 times as x and
        // 6000 times as y, which gives 274680000 bytes; a comma, CR and LF for each of the 36
        // million cells add 108000000, and the size line adds 11.
        QCOMPARE(out.size(), qint64(382680011));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.read(15), QByteArray("6000,6000\r\n0,0\r"));
        // The last line, "5999,5999" with CR LF, is 11 bytes long. Reading just both ends avoids
        // holding the whole file in memory.
        QVERIFY(out.seek(out.size() - 11));
        QCOMPARE(out.readAll(), QByteArray("5999,5999\r\n"));
        QVERIFY(QDir(dir.path())
                    .entryList({ ".jeudelavie-tmp-*" }, QDir::Hidden | QDir::Files)
                    .isEmpty());
#endif
    }

    // A run that lasts shows how far it is on a terminal, and nothing on a pipe.
    void progressOnATerminalOnly_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("standard error a terminal") << true;
        QTest::newRow("standard error a pipe") << false;
    }
    void progressOnATerminalOnly()
    {
        QFETCH(bool, terminal);
        Write("blinker.kox", SaveFile(Blinker));
        // The largest signed 64-bit number. A blinker neither dies nor stops changing, so the run
        // lasts until it is killed.
        const QStringList arguments { "run", "blinker.kox", "-n", "9223372036854775807" };
        // The run on a pipe starts first: once its twin on a terminal has shown its progress,
        // the piped one has run at least as long, and would have shown its own.
        QProcess piped;
        if (!terminal) {
            piped.setWorkingDirectory(dir.path());
            piped.start(JDLV_CLI_PATH, arguments);
            QVERIFY(piped.waitForStarted());
        }
        int master = -1, slave = -1;
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // Runs in the child, where it puts the terminal in place of the pipe that QProcess set up
        // for standard error.
        process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        process.start(JDLV_CLI_PATH, arguments);
        // The child needs the slave end for dup2, so the parent closes its own copy only after the
        // start.
        QVERIFY(process.waitForStarted());
        ::close(slave);
        // Lines come after the first second, every half second.
        QByteArray shown;
        QDeadlineTimer deadline(TestSupport::Deadline());
        // The poll waits at most 100 ms, so the deadline is checked even when the program shows
        // nothing. Output can arrive in pieces, hence the search through all that has been
        // collected.
        while (!shown.contains("générations/s") && !deadline.hasExpired()) {
            pollfd ready { master, POLLIN, 0 };
            if (::poll(&ready, 1, 100) == 1) {
                char buffer[256];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0)
                    shown.append(buffer, got);
            }
        }
        process.kill();
        process.waitForFinished();
        ::close(master);
        // A carriage return and the sequence that erases to the end of the line, so each report is
        // drawn over the one before.
        QVERIFY2(shown.startsWith("\r\x1b[K"), shown.constData());
        QVERIFY2(QRegularExpression("\\d+ générations, \\d+ générations/s, reste ")
                     .match(QString::fromUtf8(shown))
                     .hasMatch(),
            shown.constData());
        if (!terminal) {
            // The piped run must still be going, otherwise its silence could come from an early
            // end.
            QCOMPARE(piped.state(), QProcess::Running);
            piped.kill();
            piped.waitForFinished();
            QCOMPARE(piped.readAllStandardError(), QByteArray());
        }
    }

    // Wrong arguments give exit code 2, while a run that fails on its files gives 1.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList { "walk", "a.kox" };
        QTest::newRow("no input") << QStringList { "run" };
        QTest::newRow("two inputs") << QStringList { "run", "a.kox", "b.kox" };
        QTest::newRow("-n without a value") << QStringList { "run", "a.kox", "-n" };
        QTest::newRow("negative -n") << QStringList { "run", "a.kox", "-n", "-1" };
        QTest::newRow("-n not a number") << QStringList { "run", "a.kox", "-n", "3x" };
        QTest::newRow("-o without a value") << QStringList { "run", "a.kox", "-o" };
        QTest::newRow("unknown option") << QStringList { "run", "a.kox", "--fast" };
        QTest::newRow("unknown output ending") << QStringList { "run", "a.kox", "-o", "out.png" };
        QTest::newRow("--threads 0") << QStringList { "run", "a.kox", "--threads", "0" };
        QTest::newRow("--threads 257") << QStringList { "run", "a.kox", "--threads", "257" };
        QTest::newRow("--threads not a number") << QStringList { "run", "a.kox", "--threads", "x" };
        QTest::newRow("--threads without a value") << QStringList { "run", "a.kox", "--threads" };
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        // The input exists and is valid, so the arguments alone can be the reason for the refusal.
        Write("a.kox", SaveFile(Blinker));
        const Outcome outcome = Run(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QStringList());
        // One line says what is wrong, the other is the usage line.
        QCOMPARE(outcome.err.size(), 2);
        QVERIFY(outcome.err[0].startsWith("jeudelavie-cli: "));
        QCOMPARE(outcome.err[1], Usage);
        QVERIFY(!QFile::exists(Path("out.png")));
    }

    void help()
    {
        const Outcome outcome = Run({ "--help" });
        QCOMPARE(outcome.exitCode, 0);
        // When asked for, the usage line goes to standard output with exit code 0; after bad
        // arguments it goes to standard error.
        QCOMPARE(outcome.out.value(0), Usage);
        QCOMPARE(outcome.err, QStringList());
        // Every option of the usage line is explained below it.
        const QString body = outcome.out.mid(1).join('\n');
        for (const char *option :
            { "--plain", "--size", "--at", "--until-settled", "--population", "--threads" })
            QVERIFY2(body.contains(QLatin1StringView(option)), option);
        // And every line a run prints.
        for (const char *line : { "settled=<g> period=<p>", "died=<g>", "live=<n> generation=<g>" })
            QVERIFY2(body.contains(QLatin1StringView(line)), line);
    }
};

// The test shows no windows, so an application object without a GUI is enough, and it runs without
// a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
