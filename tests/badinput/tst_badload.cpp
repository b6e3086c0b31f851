// Hostile files handed to the load command through its real dialog and boxes: what the user
// sees, and what is left of the terrain.

#include "Commands.h"
#include "CommandsFixture.h"
#include "FrmLoadFile.h"
#include "History.h"
#include "HostileFiles.h"
#include "Picture.h"
#include "SaveCodec.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace CommandsTest;
using namespace HostileFiles;

namespace {

// The terrain in place before each load: 5 x 3 with six live cells. The rows whose file leaves it
// untouched expect just that size, that count and these cells.
const QStringList Before { "#.#.#", ".....", ".###." };
const QString General
    = "Une erreur est survenue lors du chargement de la sauvegarde. Sauvegarde non chargée.";

// Goes through the program's own export, so the picture is valid until a row overwrites one of its
// header fields.
QByteArray PictureBytes(const QStringList &rows)
{
    return Codec::EncodeBmp(Codec::ExportImage(MakeTerrain(rows)));
}

// Turns a box that was seen into the same "title|text|icon" form that Box() gives an expected one.
// Both must change together, since load() compares the two as plain strings and a mismatch then
// prints readably.
QString Describe(const TestSupport::SeenBox &box)
{
    return box.title + '|' + box.text + '|' + QString::number(int(box.icon));
}
QString Box(const QString &title, const QString &text, QMessageBox::Icon icon)
{
    return title + '|' + text + '|' + QString::number(int(icon));
}

// What lies in the program directory under the row's name.
enum Setup {
    Bytes, // a file holding the row's bytes
    Fifo, // a FIFO no one writes to
    DanglingLink, // a symbolic link to nothing
    LinkLoop, // a symbolic link to itself
    LinkToZero, // a symbolic link to /dev/zero
    LinkToNull, // a symbolic link to /dev/null
    Unreadable, // a file without read permission
    DirectoryOnly, // a directory of that name, and nothing listed under it
    DirectoryAfterListing, // a file when listed, a directory when opened
};

// Opens the FIFO's other end if the load is still blocked on it after a while, so that a reader
// that waits for a writer fails the test instead of hanging it.
class FifoWatchdog
{
public:
    // The thread starts at once, so its 20 seconds run from here and not from the start of the
    // load.
    explicit FifoWatchdog(const QString &path)
        : path_(QFile::encodeName(path))
        , thread_([this] { Watch(); })
    { }
    // Covers the paths where a failed check leaves the test before Release() is called: destroying
    // a std::thread that is still joinable would end the program.
    ~FifoWatchdog() { Release(); }
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

    // True when the load had to be unblocked.
    bool Release()
    {
        {
            // Set under the mutex so that the change cannot fall between the waiting thread's look
            // at the flag and its going to sleep, where the notification would be lost.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
        // Release() runs a second time from the destructor after load() has called it; the thread
        // is joined only once.
        if (thread_.joinable())
            thread_.join();
        // Read after the join, so the watching thread can no longer change it.
        return blocked_;
    }

private:
    void Watch()
    {
        std::unique_lock lock(mutex_);
        // True as soon as Release() has set the flag, even if that happened before the wait began;
        // false once 20 seconds pass without it. The predicate also absorbs spurious wake-ups.
        if (wake_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; }))
            return;
        // A non-blocking open of a FIFO for writing succeeds only while someone has it open for
        // reading, so a valid descriptor means the load is stuck there. Closing it again gives
        // that reader an end of file and lets it go on.
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            blocked_ = true;
            ::close(fd);
        }
    }

    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::atomic<bool> blocked_ = false;
    // Declared last because members are built in this order and the thread uses all those above as
    // soon as it starts.
    std::thread thread_;
};

// Peak resident memory in kB: the high-water mark since the last reset where Linux lets a
// process reset it, else since the process started.
qint64 StatusField(const QByteArray &field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line looks like "VmHWM:", blanks, "12345 kB". The name and colon are cut off, the blanks
    // trimmed, and the first word converted, here to 12345. The caller gets -1 when the field is
    // not found.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Writing 5 to clear_refs asks Linux to bring the peak down to the present resident size. The file
// closes on return, so the write has been passed on before the caller takes its next reading.
bool ResetPeakMemory()
{
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Puts under the row's name in dir what its setup says.
void MakeEntry(
    const ProgramDirectory &dir, Setup setup, const QString &file, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(dir.File(file));
    switch (setup) {
    case Bytes:
    case DirectoryAfterListing:
        dir.Write(file, bytes);
        break;
    case Unreadable:
        dir.Write(file, bytes);
        QVERIFY(QFile::setPermissions(dir.File(file), QFileDevice::WriteOwner));
        break;
    case Fifo:
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        break;
    case DanglingLink:
        QCOMPARE(::symlink("nowhere.kox", path.constData()), 0);
        break;
    case LinkLoop:
        QCOMPARE(::symlink(path.constData(), path.constData()), 0);
        break;
    case LinkToZero:
        QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        break;
    case LinkToNull:
        QCOMPARE(::symlink("/dev/null", path.constData()), 0);
        break;
    case DirectoryOnly:
        QVERIFY(QDir(dir.Path()).mkdir(file));
        break;
    }
}

// The edits' states kept in the program's own history, with its levels and its budget, and
// brought back as Ctrl+Z brings them back.
class HistoryHost : public TimerHost
{
public:
    bool RecordEdit() override
    {
        ++edits;
        history.Record(Present());
        return true;
    }
    static MdlGame::EditState Present()
    {
        MdlGame::EditState state;
        state.cells = MdlGame::TerrainSnapshot::Of(MdlGame::Terrain);
        state.generation = MdlGame::GenerationCount;
        return state;
    }
    bool Undo()
    {
        return history.Undo(Present, [](const MdlGame::EditState &state) {
            MdlGame::TerrainArray terrain(state.cells.DimX(), state.cells.DimY());
            state.cells.RestoreInto(terrain);
            MdlGame::ReplaceTerrain(std::move(terrain));
            MdlGame::GenerationCount = state.generation;
            return true;
        });
    }

    MdlGame::EditHistory history;
};

// A terrain of side x side with every other row alive: every tile and every column of it has
// live cells, so that its undo state is as large as a state can be (about 33 MB at 16384).
void FillStriped(int side)
{
    MdlGame::ResizeTerrain(side, side);
    const auto words = std::size_t(MdlGame::Terrain.RowWords());
    std::vector<std::uint64_t> rows(64 * words, 0);
    for (std::size_t r = 0; r < 64; r += 2)
        std::fill_n(rows.begin() + std::ptrdiff_t(r * words), words, ~std::uint64_t(0));
    for (int wy = 0; wy < MdlGame::Terrain.WordRows(); ++wy)
        MdlGame::Terrain.WriteRows(wy, rows.data(), words);
}

// One edit by hand: the cell (x, 0) turned over.
void TurnOver(int x)
{
    QVERIFY(MdlGame::BeginEdit());
    MdlGame::Terrain.Set(x, 0, !MdlGame::Terrain.Get(x, 0));
}

// "Charger" on the entry named file (a FIFO when fifo), every box after the dialog closed; the
// titles of those boxes.
QStringList LoadThroughDialog(const ProgramDirectory &dir, const QString &file, bool fifo)
{
    std::optional<FifoWatchdog> watchdog;
    if (fifo)
        watchdog.emplace(dir.File(file));
    Boxes driver;
    driver.Then([&](QWidget *box) {
        [&] {
            auto *dialog = qobject_cast<FrmLoadFile *>(box);
            QVERIFY(dialog);
            const QList<QListWidgetItem *> items
                = dialog->Lst->findItems(FrmLoadFile::EntryFor(file), Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            dialog->Lst->setCurrentItem(items.front());
            dialog->CmdOpen->click();
        }();
        if (box->isVisible())
            CloseUnexpected(box);
    });
    driver.Arm();
    MdlGame::LoadFile();
    if (watchdog && watchdog->Release())
        return { "the load waited for someone to write to the FIFO" };
    return driver.Titles().mid(1);
}

// The same file dropped on the window: no dialog.
QStringList LoadDropped(const ProgramDirectory &dir, const QString &file)
{
    Boxes driver;
    driver.Arm();
    MdlGame::LoadFileAt(dir.File(file));
    return driver.Titles();
}

} // namespace

class TestBadLoad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void load_data();
    void load();
    void tenMillionPairs();
    void failedLoadsKeepNothing_data();
    void failedLoadsKeepNothing();
};

void TestBadLoad::init()
{
    SetTerrain(Before);
    // A marker value: load() expects to find 42 again, since loading a file leaves the generation
    // count alone.
    MdlGame::GenerationCount = 42;
}

// The outcomes differ by how far the reading gets. A file refused as a whole leaves the terrain
// Before. A list whose dimensions were good has already replaced it, so a later fault keeps the
// new terrain with the cells set up to there.
void TestBadLoad::load_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("boxes"); // after the dialog
    QTest::addColumn<QSize>("dims"); // the terrain afterwards
    // Rows must stream a qint64 for this column: Qt Test compares the type of each value with the
    // column's type and does not convert an int.
    QTest::addColumn<qint64>("live");
    QTest::addColumn<QStringList>("rows"); // its cells, when small enough to spell out

    const QStringList none;
    const QStringList general { Box("Erreur", General, QMessageBox::Warning) };
    const QSize before(5, 3);
    const QByteArray bmp = PictureBytes({ "#..", ".#.", "..#" });
    const QByteArray noBytes;
    // Gives the setup and file name, and returns the row for the caller to add the bytes, boxes,
    // dimensions, live count and cells in the order of the columns.
    const auto row = [](const char *name, Setup setup, const QString &file) -> QTestData & {
        return QTest::newRow(name) << int(setup) << file;
    };

    // Empty files of each kind.
    row("empty save file", Bytes, "empty.kox")
        << noBytes << general << before << qint64(6) << Before;
    row("empty live-cell list", Bytes, "empty.txt")
        << noBytes << general << before << qint64(6) << Before;
    row("empty picture", Bytes, "empty.bmp") << noBytes << general << before << qint64(6) << Before;

    // Save files: a header and nothing else, dimensions at and past the limits, overshooting
    // runs.
    row("plain header alone", Bytes, "head.kox")
        << Header(1, 3, 3) << general << before << qint64(6) << Before;
    row("compressed header alone", Bytes, "head.kox")
        << Header(2, 3, 3) << general << before << qint64(6) << Before;
    row("header alone claiming 32767 x 32767: refused before any allocation", Bytes, "big.kox")
        << Header(1, 32767, 32767) << general << before << qint64(6) << Before;
    row("width 0 with a body", Bytes, "zero.kox")
        << Header(1, 0, 2) + QByteArray::fromHex("00FF00FF") << general << before << qint64(6)
        << Before;
    row("height 0", Bytes, "zero.kox")
        << Header(2, 3, 0) << general << before << qint64(6) << Before;
    // 4095 x 8 + 7 = 32767 live cells, followed by the row's check byte. The empty last column
    // leaves the cells uncompared and only the size and count are checked.
    row("width 32767, plain, every cell alive", Bytes, "wide.kox")
        << Header(1, 32767, 1) + QByteArray(4095, char(0xFF)) + QByteArray::fromHex("FEFE") << none
        << QSize(32767, 1) << qint64(32767) << QStringList();
    // One byte for each row: 16383 pairs make 32766 rows and the final 0F is row 32767. The second
    // row of each pair is alive, which gives 16383 live cells.
    row("height 32767, compressed, alternate rows alive", Bytes, "tall.kox")
        << Header(2, 1, 32767) + QByteArray::fromHex("0F1E").repeated(16383)
            + QByteArray::fromHex("0F")
        << none << QSize(1, 32767) << qint64(16383) << QStringList();
    // 32768 cells take 4096 bytes, and one more for the check makes 4097, so the width alone
    // stands in the way.
    row("width 32768", Bytes, "w.kox")
        << Header(1, 32768, 1) + QByteArray(4097, 0) << general << before << qint64(6) << Before;
    row("height 65535", Bytes, "h.kox")
        << Header(2, 1, 65535) << general << before << qint64(6) << Before;
    row("compressed runs overshooting the row end are cut at it", Bytes, "over.kox")
        << Header(2, 3, 2) + QByteArray::fromHex("E1F0") << none << QSize(3, 2) << qint64(3)
        << QStringList { "...", "###" };
    // A wrong check is reported with the row's number, counted from 1, but does not stop the load:
    // the cells are kept as read, cut at the fifth.
    row("overshoot, then a wrong check digit: the row reported and loaded", Bytes, "over.kox")
        << Header(2, 5, 1) + QByteArray::fromHex("5E00")
        << QStringList { Box("Ligne corrompue",
               "La ligne n°1 est corrompue, poursuite du chargement.", QMessageBox::Information) }
        << QSize(5, 1) << qint64(3) << QStringList { "###.." };

    // Live-cell lists.
    row("negative x", Bytes, "neg.txt")
        << QByteArray("5,5\n2,2\n-1,0\n") << general << QSize(5, 5) << qint64(1)
        << QStringList { ".....", ".....", "..#..", ".....", "....." };
    // 1.5 and 2.5 both become 2, and 3.49,0.51 becomes 3,1. Rounding halves upwards would put the
    // first cell at 2,3 instead.
    row("fractions round half to even", Bytes, "frac.txt")
        << QByteArray("5,5\n1.5,2.5\n3.49,0.51\n") << none << QSize(5, 5) << qint64(2)
        << QStringList { ".....", "...#.", "..#..", ".....", "....." };
    // The dimensions were read before the fault, so an empty 5 x 5 terrain has taken the place of
    // the old one.
    row("huge x", Bytes, "huge.txt") << QByteArray("5,5\n1e300,0\n") << general << QSize(5, 5)
                                     << qint64(0) << QStringList(5, ".....");
    // Here the fault is in the dimensions themselves, so no new terrain is made and the old one
    // stays.
    row("huge width", Bytes, "huge.txt")
        << QByteArray("1e10,5\n") << general << before << qint64(6) << Before;
    row("negative height", Bytes, "neg.txt")
        << QByteArray("5,-5\n") << general << before << qint64(6) << Before;
    // The semicolon spoils the number it touches, so the pair is never complete and no cell is
    // set.
    row("stray semicolon after a cell: it is not set", Bytes, "stray.txt") << QByteArray(
        "5,5\n1,1;\n") << general << QSize(5, 5) << qint64(0) << QStringList(5, ".....");
    // The fault is on a line of its own, after a complete pair, so cell 1,1 stays set.
    row("stray comment line after a cell", Bytes, "stray.txt")
        << QByteArray("3,2\n1,1\n# glider\n") << general << QSize(3, 2) << qint64(1)
        << QStringList { "...", ".#." };
    // The length 9 counts the two lines of 4 bytes and the NUL; without it the NUL would be taken
    // as the end of the text.
    row("NUL byte", Bytes, "nul.txt") << QByteArray("3,2\n1,1\n\0", 9) << general << QSize(3, 2)
                                      << qint64(1) << QStringList { "...", ".#." };
    row("a save file named as a list", Bytes, "save.txt")
        << Header(1, 3, 3) + QByteArray::fromHex("00FF00FF00FF") << general << before << qint64(6)
        << Before;

    // Pictures whose headers lie, and a picture of another format.
    row("BMP pixel offset past the end", Bytes, "lie.bmp")
        << WithLe32(bmp, 10, 0x7FFFFFF0) << general << before << qint64(6) << Before;
    row("BMP claiming 30000 x 30000 pixels", Bytes, "lie.bmp") << WithLe32(WithLe32(bmp, 18, 30000),
        22, 30000) << general << before << qint64(6) << Before;
    // The height is a signed field, and 0x80000000 is the one value whose sign cannot be reversed
    // within 32 bits.
    row("BMP height -2^31", Bytes, "lie.bmp")
        << WithLe32(bmp, 22, 0x80000000u) << general << before << qint64(6) << Before;
    // Offset 14 holds the size of the info header, here almost 4 GiB.
    row("BMP info header longer than the file", Bytes, "lie.bmp")
        << WithLe32(bmp, 14, 0xFFFFFFF0u) << general << before << qint64(6) << Before;
    // Offset 30 chooses the compression, 1 being run-length, and offset 34 gives the size of the
    // pixel data: 65536 bytes, far more than this small picture holds.
    row("BMP run-length data size past the end", Bytes, "lie.bmp")
        << WithLe32(WithLe32(bmp, 30, 1), 34, 0x10000) << general << before << qint64(6) << Before;
    row("BMP 32768 pixels wide, complete", Bytes, "wide.bmp")
        << MonoBmp(32768, 1) << general << before << qint64(6) << Before;
    row("PNG named .bmp", Bytes, "photo.bmp") << SmallPng() << general << before << qint64(6) << Before;

    // Names that are not readable files.
    row("directory named like a save: not listed", DirectoryOnly, "dir.kox")
        << noBytes << none << before << qint64(6) << Before;
    // The bytes would load if they were reached. The file disappears while the dialog is open, and
    // the load then ends without a message.
    row("file replaced by a directory after the listing: as if gone", DirectoryAfterListing,
        "swap.kox")
        << Header(1, 3, 3) + QByteArray::fromHex("00FF00FF00FF") << none << before << qint64(6)
        << Before;
    row("dangling symbolic link", DanglingLink, "ghost.kox")
        << noBytes << general << before << qint64(6) << Before;
    row("symbolic link to itself", LinkLoop, "loop.kox")
        << noBytes << general << before << qint64(6) << Before;
    row("FIFO named like a save: refused without waiting", Fifo, "pipe.kox")
        << noBytes << general << before << qint64(6) << Before;
    row("FIFO named like a list", Fifo, "pipe.txt")
        << noBytes << general << before << qint64(6) << Before;
    row("FIFO named like a picture", Fifo, "pipe.bmp")
        << noBytes << general << before << qint64(6) << Before;
    row("link to /dev/zero named like a picture: refused, not read forever", LinkToZero, "zero.bmp")
        << noBytes << general << before << qint64(6) << Before;
    row("link to /dev/zero named like a list", LinkToZero, "zero.txt")
        << noBytes << general << before << qint64(6) << Before;
    row("file without read permission", Unreadable, "locked.kox")
        << Header(1, 3, 3) + QByteArray::fromHex("00FF00FF00FF") << general << before << qint64(6)
        << Before;
}

void TestBadLoad::load()
{
    QFETCH(int, setup);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, boxes);
    QFETCH(QSize, dims);
    QFETCH(qint64, live);
    QFETCH(QStringList, rows);

    ProgramDirectory dir;
    dir.Write("other.kox", Codec::WriteSaveFile(MakeTerrain(Before), 1));
    MakeEntry(dir, Setup(setup), file, bytes);
    if (QTest::currentTestFailed())
        return;
    if (setup == Unreadable && QFile(dir.File(file)).open(QIODevice::ReadOnly))
        QSKIP("permissions do not stop this user's reads (root): the refusal of an "
              "unreadable file cannot be shown here");
    const QStringList entriesBefore = dir.Everything();
    std::optional<FifoWatchdog> watchdog;
    if (setup == Fifo)
        watchdog.emplace(dir.File(file));
    TimerHost host;

    const bool listed = setup != DirectoryOnly;
    Boxes driver;
    driver.Then([&](QWidget *box) {
        [&] {
            auto *dialog = qobject_cast<FrmLoadFile *>(box);
            QVERIFY(dialog);
            const QList<QListWidgetItem *> items
                = dialog->Lst->findItems(FrmLoadFile::EntryFor(file), Qt::MatchExactly);
            QCOMPARE(items.size(), listed ? 1 : 0);
            if (!listed) {
                dialog->CmdCancel->click();
                return;
            }
            dialog->Lst->setCurrentItem(items.front());
            if (setup == DirectoryAfterListing) {
                QVERIFY(QFile::remove(dir.File(file)));
                QVERIFY(QDir(dir.Path()).mkdir(file));
            }
            dialog->CmdOpen->click();
        }();
        if (box->isVisible())
            CloseUnexpected(box);
    });
    for (int i = 0; i < boxes.size(); ++i)
        driver.Then(CloseUnexpected);
    driver.Arm();
    MdlGame::LoadFile();
    if (watchdog)
        QVERIFY2(!watchdog->Release(), "the load waited for someone to write to the FIFO");

    QStringList seen;
    for (const TestSupport::SeenBox &box : driver.Seen().mid(1))
        seen << Describe(box);
    QCOMPARE(seen, boxes);
    QVERIFY(driver.AllAnswered());
    QCOMPARE(QSize(MdlGame::Terrain.DimX(), MdlGame::Terrain.DimY()), dims);
    QCOMPARE(MdlGame::Terrain.LiveCount(), live);
    if (!rows.isEmpty())
        QCOMPARE(TerrainRows(), rows);
    // Stopped and repainted, unless there was nothing to open.
    QCOMPARE(host.timerOff, listed ? 1 : 0);
    QCOMPARE(host.paints >= 1, listed);
    QCOMPARE(MdlGame::GenerationCount, std::int64_t(42));
    QVERIFY(!MdlGame::CommandInProgress());
    // Loading writes nothing: no log, no file changed or added.
    if (setup != DirectoryAfterListing)
        QCOMPARE(dir.Everything(), entriesBefore);
    QCOMPARE(dir.Read("other.kox"), Codec::WriteSaveFile(MakeTerrain(Before), 1));
}

void TestBadLoad::tenMillionPairs()
{
    ProgramDirectory dir;
    constexpr int Side = 1000;
    constexpr qint64 Pairs = 10'000'000;
    {
        // The enclosing braces close the file and free the pass, several megabytes of text, before
        // memory is measured.
        QFile list(dir.File("many.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QByteArray::number(Side) + ',' + QByteArray::number(Side) + "\r\n");
        // Every cell of the even columns once, written twenty times over.
        QByteArray pass;
        // Evaluated from left to right: cell 1234 gives 1234 / 1000 * 2 = 2 and 1234 % 1000 = 234,
        // the pair "2,234". The last column reached is 499 * 2 = 998.
        for (qint64 cell = 0; cell < Side * Side / 2; ++cell)
            pass += QByteArray::number(cell / Side * 2) + ',' + QByteArray::number(cell % Side)
                + "\r\n";
        // Each pass counts for 500000 pairs, so twenty of them make the ten million.
        for (qint64 written = 0; written < Pairs; written += Side * Side / 2)
            QCOMPARE(list.write(pass), pass.size());
    }
    const qint64 fileKb = QFileInfo(dir.File("many.txt")).size() / 1024;
    // Makes sure the file is well above the 32 MB allowed at the end, so that a reader holding all
    // of it in memory could not pass.
    QVERIFY(fileKb > 80 * 1024);

    TimerHost host;
    Boxes driver;
    driver.Answer("Ouvrir");
    driver.Arm();
    // The order matters: the peak is reset first, then both starting values are read, with nothing
    // but the load between them and the later reading.
    const bool reset = ResetPeakMemory();
    const qint64 residentBefore = StatusField("VmRSS");
    const qint64 peakBefore = StatusField("VmHWM");
    MdlGame::LoadFile();
    const qint64 peakAfter = StatusField("VmHWM");

    QVERIFY(driver.AllAnswered());
    QCOMPARE(driver.Seen().size(), 1); // the dialog, no message
    QCOMPARE(MdlGame::Terrain.DimX(), Side);
    // Each cell is listed twenty times but counts once, so 500000 are alive and not ten million.
    QCOMPARE(MdlGame::Terrain.LiveCount(), qint64(Side * Side / 2));
    QCOMPARE(host.timerOff, 1);
    // The list is read a chunk at a time: the peak grows by the terrain (4 MB) and the chunk,
    // far below the file's own size.
    QVERIFY(residentBefore > 0 && peakAfter > 0);
    // After a reset the peak starts from the resident size, so growth is measured from there.
    // Without one the old peak is the base, and growth that stays below it does not show.
    const qint64 growthKb = peakAfter - (reset ? residentBefore : peakBefore);
    qInfo("file %lld kB, peak resident growth %lld kB (%s)", fileKb, growthKb,
        reset ? "peak reset before the load" : "above the earlier peak");
    // 32768 kB leaves ample room for the terrain and the chunk, yet is less than half of the
    // file's size.
    QVERIFY2(growthKb < 32 * 1024, qPrintable(QString::number(growthKb)));
}

// A load that fails leaves the history as it was, however often it is tried and however large the
// terrain: the undo levels, the redo levels and their bytes, the terrain, and three Ctrl+Z back
// to where the edits started. A failure after the terrain was re-created keeps what was read,
// as one level.
void TestBadLoad::failedLoadsKeepNothing_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("dropped"); // on the window, rather than chosen in the dialog
    QTest::addColumn<bool>("late"); // then a load that fails after re-creating the terrain

    const QByteArray noBytes;
    const QByteArray damagedHeader = [] {
        QByteArray bytes = Header(1, 16384, 16384) + QByteArray(64, 0);
        bytes[12] = char(bytes[12] ^ 0x01);
        return bytes;
    }();
    const QByteArray bmp = MonoBmp(2048, 2048);
    const auto row = [](const char *name, Setup setup, const QString &file) -> QTestData & {
        return QTest::newRow(name) << int(setup) << file;
    };
    row("damaged save header", Bytes, "header.kox") << damagedHeader << false << false;
    row("foreign signature", Bytes, "foreign.kox")
        << QByteArray("k") + Header(1, 16384, 16384).mid(1) << false << false;
    row("plain save cut after its header", Bytes, "cut.kox")
        << Header(1, 16384, 16384) + QByteArray(1000, char(0xFF)) << false << false;
    row("compressed save cut after its header", Bytes, "cut.kox")
        << Header(2, 16384, 16384) + QByteArray::fromHex("0F1E0F") << false << false;
    row("save 32768 wide", Bytes, "wide.kox")
        << Header(1, 32768, 1) + QByteArray(4097, 0) << false << false;
    row("empty save", Bytes, "empty.kox") << noBytes << false << false;
    row("BMP cut in the middle of its pixels", Bytes, "cut.bmp")
        << bmp.left(bmp.size() / 2) << false << false;
    row("BMP cut in its header", Bytes, "cut.bmp") << bmp.left(20) << false << false;
    row("list 0 wide", Bytes, "zero.txt") << QByteArray("0,5\n") << false << false;
    row("link to /dev/zero named like a save", LinkToZero, "zero.kox") << noBytes << false << false;
    row("link to /dev/zero named like a picture", LinkToZero, "zero.bmp")
        << noBytes << false << false;
    row("link to /dev/null named like a save", LinkToNull, "null.kox") << noBytes << false << false;
    row("link to /dev/null named like a list", LinkToNull, "null.txt") << noBytes << false << false;
    row("FIFO named like a save", Fifo, "pipe.kox") << noBytes << false << false;
    row("dangling link", DanglingLink, "ghost.kox") << noBytes << false << false;
    row("damaged save header dropped on the window", Bytes, "header.kox")
        << damagedHeader << true << false;
    row("link to /dev/zero dropped on the window", LinkToZero, "zero.kox")
        << noBytes << true << false;
    row("damaged save headers, then a list failing after its dimensions", Bytes, "header.kox")
        << damagedHeader << false << true;
    row("cut BMPs, then a list failing after its dimensions", Bytes, "cut.bmp")
        << bmp.left(bmp.size() / 2) << false << true;
}

void TestBadLoad::failedLoadsKeepNothing()
{
    QFETCH(int, setup);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, dropped);
    QFETCH(bool, late);
    constexpr int Side = 16384;
    constexpr int Failures = 8;

    ProgramDirectory dir;
    MakeEntry(dir, Setup(setup), file, bytes);
    if (QTest::currentTestFailed())
        return;
    dir.Write("late.txt", "16384,16384\n1,1\n16384,0\n");
    HistoryHost host;
    FillStriped(Side);
    const MdlGame::TerrainSnapshot start = MdlGame::TerrainSnapshot::Of(MdlGame::Terrain);
    for (int x = 0; x < 4; ++x)
        TurnOver(x);
    QVERIFY(host.Undo()); // the last edit, left to redo
    const MdlGame::TerrainSnapshot present = MdlGame::TerrainSnapshot::Of(MdlGame::Terrain);
    const std::size_t levels = host.history.UndoLevels();
    const std::size_t kept = host.history.Bytes();
    QCOMPARE(levels, std::size_t(3));
    QCOMPARE(host.history.RedoLevels(), std::size_t(1));
    // Four states of a whole terrain: as many failures as large would have filled the budget.
    QVERIFY(kept + Failures * present.Bytes() > MdlGame::EditHistory::MaxBytes);

    const qint64 residentBefore = StatusField("VmRSS");
    for (int i = 0; i < Failures; ++i) {
        const QStringList boxes
            = dropped ? LoadDropped(dir, file) : LoadThroughDialog(dir, file, setup == Fifo);
        QCOMPARE(boxes.size(), 1); // the refusal or the general message, nothing else
        QCOMPARE(MdlGame::Terrain.DimX(), Side);
        QCOMPARE(host.history.UndoLevels(), levels);
        QCOMPARE(host.history.RedoLevels(), std::size_t(1));
        QCOMPARE(host.history.Bytes(), kept);
    }
    qInfo("resident memory %lld kB before %d failed loads, %lld kB after; history %zu bytes",
        residentBefore, Failures, StatusField("VmRSS"), host.history.Bytes());
    QVERIFY(present.Matches(MdlGame::Terrain));
    QCOMPARE(host.timerOff, Failures);
    QCOMPARE(host.edits, 4);
    QVERIFY(!MdlGame::CommandInProgress());

    if (late) {
        QCOMPARE(LoadThroughDialog(dir, "late.txt", false), QStringList { "Erreur" });
        // The cells read before the error stay on the re-created terrain; the state before it
        // is one undo level, and what was left to redo is gone as after any edit.
        QCOMPARE(MdlGame::Terrain.DimX(), Side);
        QCOMPARE(MdlGame::Terrain.DimY(), Side);
        QCOMPARE(MdlGame::Terrain.LiveCount(), qint64(1));
        QVERIFY(MdlGame::Terrain.Get(1, 1));
        QCOMPARE(host.history.UndoLevels(), levels + 1);
        QCOMPARE(host.history.RedoLevels(), std::size_t(0));
        QCOMPARE(host.edits, 5);
        QVERIFY(host.Undo());
        QVERIFY(present.Matches(MdlGame::Terrain));
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY2(
            host.Undo(), qPrintable(QStringLiteral("Ctrl+Z n°%1 brought nothing back").arg(i + 1)));
    QVERIFY(start.Matches(MdlGame::Terrain));
    QVERIFY(!host.Undo()); // nothing older was ever kept
}

QTEST_MAIN(TestBadLoad)
#include "tst_badload.moc"
