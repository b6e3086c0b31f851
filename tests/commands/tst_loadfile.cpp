/*
 * Drives MdlGame::LoadFile() from the file list to the repaint. A test writes files into a
 * ProgramDirectory, queues one handler per expected box, arms the driver and calls LoadFile(),
 * which returns once its boxes have been answered; handlers are therefore queued beforehand. The
 * checks then compare the boxes seen, the rows of the global MdlGame::Terrain and the calls
 * counted by TimerHost. Terrain and generation count are shared by the tests, so init() resets
 * both before each row. Except in the empty-directory test, the first box seen is the load dialog
 * itself, which is why the message checks start at the second.
 */
#include "Commands.h"
#include "CommandsFixture.h"
#include "FrmLoadFile.h"
#include "HeldWorker.h"
#include "Picture.h"
#include "SaveCodec.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <sys/resource.h>
#include <unistd.h>

using namespace CommandsTest;

namespace {

// A 5 x 3 terrain, a size that no successful load in the tables gives, so rows that still read
// like this afterwards mean that the load left the terrain alone.
const QStringList Before { "#.#.#", ".....", ".###." };
const QStringList Glider { ".#..", "..#.", "###." };
const QString General
    = "Une erreur est survenue lors du chargement de la sauvegarde. Sauvegarde non chargée.";

// Version 1 keeps the rows plain, so a test can damage a chosen row by its byte offset; version 2
// is the compressed form. The tables alter bytes in version 1 only.
QByteArray SaveBytes(const QStringList &rows, int version)
{
    return Codec::WriteSaveFile(MakeTerrain(rows), version);
}

// Makes a changed header consistent again. Byte 12 is the XOR of 0xFF and bytes 0 to 11, so
// turning a 0 byte into 0x9C flips exactly the bits of 0x9C in the check. Without this step a test
// of another header field would end at the damaged-header message instead.
QByteArray WithHeaderCheck(QByteArray bytes)
{
    std::uint8_t check = 0xFF;
    for (int i = 0; i < 12; ++i)
        check ^= std::uint8_t(bytes[i]);
    bytes[12] = char(check);
    return bytes;
}

// The bytes are taken by value, so the caller's file stays intact. The header check covers offsets
// 0 to 11; rows start at 13 and have check bytes of their own, which fixCheck does not touch. With
// offset 12 fixCheck must be false, as recomputing would undo the change.
QByteArray Altered(QByteArray bytes, int offset, char value, bool fixCheck)
{
    bytes[offset] = value;
    return fixCheck ? WithHeaderCheck(bytes) : bytes;
}

QByteArray PictureBytes(const QStringList &rows)
{
    // The picture is made by the program's own export and encoder, so these rows test that what it
    // writes can be read back.
    return Codec::EncodeBmp(Codec::ExportImage(MakeTerrain(rows)));
}

// "title|text|icon" of a box, as the rows of the table give them.
QString Describe(const TestSupport::SeenBox &box)
{
    // The icon is joined in as its number, so that one string comparison covers title, text and
    // icon, and a failed check prints all three.
    return box.title + '|' + box.text + '|' + QString::number(int(box.icon));
}
QString Warning(const QString &title, const QString &text)
{
    return title + '|' + text + '|' + QString::number(int(QMessageBox::Warning));
}
QString Information(const QString &title, const QString &text)
{
    return title + '|' + text + '|' + QString::number(int(QMessageBox::Information));
}
QString Critical(const QString &title, const QString &text)
{
    return title + '|' + text + '|' + QString::number(int(QMessageBox::Critical));
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name ending in _data and runs it once per
// row. The QFETCH names and types in the test must match the addColumn calls of its table.
class TestLoadFile : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test before every table row, not once per slot, so no row sees the terrain left
    // by the one before.
    void init();
    void load_data();
    void load();
    void manyDamagedRows_data();
    void manyDamagedRows();
    void emptyDirectory();
    void terrainThatCannotBeAllocated();
    void readOffTheInterfaceThread_data();
    void readOffTheInterfaceThread();
};

void TestLoadFile::init()
{
    SetTerrain(Before);
    // Not zero, so that a load that reset the count would show: load() expects 42 still, even when
    // a file was read in full.
    MdlGame::GenerationCount = 42;
}

// CutWhileRead: another program empties the file while its first damaged row is reported.
enum Choice { Open, Vanish, Cancel, CutWhileRead };

void TestLoadFile::load_data()
{
    // Rows stream their values in this column order and with exactly these types, which is why the
    // enum is cast to int.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("boxes"); // after the dialog
    QTest::addColumn<QStringList>("terrain");
    // Completed loads repaint once for a save file and twice for a picture or a cell list; a load
    // that fails or is refused repaints once, and a cancelled dialog not at all.
    QTest::addColumn<int>("paints");
    QTest::addColumn<int>("timerOff");
    QTest::addColumn<int>("edits"); // undo levels kept: only a load that re-created the terrain

    const QStringList none;
    const QStringList general { Warning("Erreur", General) };
    const QStringList fiveByFive { ".....", ".....", ".###.", ".....", "....." };

    QTest::newRow("plain save file, found from the dialog's capitals")
        << "glider.kox" << SaveBytes(Glider, 1) << int(Open) << none << Glider << 1 << 1 << 1;
    QTest::newRow("compressed save file")
        << "glider.kox" << SaveBytes(Glider, 2) << int(Open) << none << Glider << 1 << 1 << 1;
    QTest::newRow("save file named in capitals")
        << "GLIDER.KOX" << SaveBytes(Glider, 2) << int(Open) << none << Glider << 1 << 1 << 1;
    QTest::newRow("picture, repainted twice")
        << "glider.bmp" << PictureBytes(Glider) << int(Open) << none << Glider << 2 << 1 << 1;
    QTest::newRow("picture with a mixed-case ending")
        << "Photo.Bmp" << PictureBytes(Glider) << int(Open) << none << Glider << 2 << 1 << 1;
    // The first pair is the size and the others are x,y counted from 0: 1,2 then 2,2 and 3,2 are
    // columns 1 to 3 of the third row.
    QTest::newRow("live-cell list, repainted twice")
        << "row.txt" << QByteArray("5,5\r\n1,2\r\n2,2\r\n3,2\r\n") << int(Open) << none
        << fiveByFive << 2 << 1 << 1;
    // A size with no cell pair and no final line break is still a complete list, giving an empty
    // terrain 4 wide and 3 high.
    QTest::newRow("live-cell list of dimensions only")
        << "empty.TXT" << QByteArray("4,3") << int(Open) << none
        << QStringList { "....", "....", "...." } << 2 << 1 << 1;
    // Naming a cell again leaves it alive rather than toggling it: 2,1 appears twice and is alive
    // in the result, next to 0,0.
    QTest::newRow("live-cell list naming a cell twice, pairs in any order")
        << "twice.txt" << QByteArray("3,2\n2,1\n0,0\n2,1\n") << int(Open) << none
        << QStringList { "#..", "..#" } << 2 << 1 << 1;

    // The header check is recomputed after the first letter changes, so the signature alone is
    // what can be refused.
    QTest::newRow("foreign file refused, terrain kept")
        << "foreign.kox" << Altered(SaveBytes(Glider, 1), 0, 'k', true) << int(Open)
        << QStringList { Information(
               "Fichier", "Fichier non destiné à ce programme, chargement annulé.") }
        << Before << 1 << 1 << 0;
    // Byte 7 holds the version. The check byte is left out of date on purpose, yet the version
    // message is expected: the version is judged before the header check.
    QTest::newRow("unknown version refused")
        << "v3.kox" << Altered(SaveBytes(Glider, 1), 7, 3, false) << int(Open)
        << QStringList { Critical(
               "Ouverture", "Version de fichier inconnue. Chargement impossible.") }
        << Before << 1 << 1 << 0;
    QTest::newRow("damaged header refused")
        << "header.kox" << Altered(SaveBytes(Glider, 1), 12, 0, false) << int(Open)
        << QStringList { Critical(
               "Fichier corrupu", "Entête du fichier corrompue, fichier non chargeable.") }
        << Before << 1 << 1 << 0;
    // A row of three cells takes one byte plus a check byte, so offset 15 is 13 + 2 x 1, the
    // second row, which the message counts as 2. The highest bit is column 0, so 0xE0 gives three
    // live cells; the damaged row is kept as read.
    QTest::newRow("damaged row reported, loading goes on")
        << "row.kox" << Altered(SaveBytes({ "...", "...", "..." }, 1), 15, char(0xE0), false)
        << int(Open)
        << QStringList { Information(
               "Ligne corrompue", "La ligne n°2 est corrompue, poursuite du chargement.") }
        << QStringList { "...", "###", "..." } << 1 << 1 << 1;

    // Columns run from 0 to 4, so x 5 is refused. By then the terrain has been re-created at 5 x 5
    // and 1,1 set, so that state stays and one undo level is kept.
    QTest::newRow("list cell outside the terrain: cells before it stay")
        << "out.txt" << QByteArray("5,5\r\n1,1\r\n5,0\r\n") << int(Open) << general
        << QStringList { ".....", ".#...", ".....", ".....", "....." } << 1 << 1 << 1;
    QTest::newRow("list item not a number") << "word.txt" << QByteArray("5,5\nx,1\n") << int(Open)
                                            << general << QStringList(5, ".....") << 1 << 1 << 1;
    // The size is judged before the terrain is re-created, so a bad one leaves the old terrain and
    // no undo level, unlike a bad cell further down the list.
    QTest::newRow("list width 0") << "zero.txt" << QByteArray("0,5\n") << int(Open) << general
                                  << Before << 1 << 1 << 0;
    QTest::newRow("list width 40000")
        << "wide.txt" << QByteArray("40000,3\n") << int(Open) << general << Before << 1 << 1 << 0;
    // The recomputed check lets the header pass, so the refusal comes from the size and gives the
    // general message, not the one for a damaged header.
    QTest::newRow("save file width 40000")
        << "wide.kox" << WithHeaderCheck(Altered(SaveBytes(Glider, 1), 8, char(0x9C), false))
        << int(Open) << general << Before << 1 << 1 << 0;
    QTest::newRow("empty save file")
        << "empty.kox" << QByteArray() << int(Open) << general << Before << 1 << 1 << 0;
    QTest::newRow("truncated picture") << "cut.bmp" << PictureBytes(Glider).chopped(4) << int(Open)
                                       << general << Before << 1 << 1 << 0;
    QTest::newRow("not a picture")
        << "text.bmp" << QByteArray("hello") << int(Open) << general << Before << 1 << 1 << 0;

    // Tall enough to span pages of the file beyond the first: a mapped file cut short under the
    // reader faults on them.
    QStringList tall(4000, QString(64, u'.'));
    // The last row is alive so that the comparison proves the far end of the file was really read;
    // an empty one would look the same as cells never filled in.
    tall[3999] = QString(64, u'#');
    // Offset 13 is the first byte of the first row. Value 1 is its lowest bit, hence column 7 in
    // the expected rows, and the unchanged check byte causes the message during which the file is
    // emptied.
    QTest::newRow("save file emptied by another program while it is read")
        << "tall.kox" << Altered(SaveBytes(tall, 1), 13, 1, false) << int(CutWhileRead)
        << QStringList { Information(
               "Ligne corrompue", "La ligne n°1 est corrompue, poursuite du chargement.") }
        <<
        [&] {
            QStringList read = tall;
            read[0][7] = u'#';
            return read;
        }()
        << 1 << 1 << 1;

    // The file is deleted after the dialog has listed it and before the button is clicked. The
    // load has then already begun, so it stops the simulation and repaints once although nothing
    // was read.
    QTest::newRow("file gone before Ouvrir: no message, views repainted, simulation stopped")
        << "glider.kox" << SaveBytes(Glider, 1) << int(Vanish) << none << Before << 1 << 1 << 0;
    QTest::newRow("cancel: nothing at all, the timer left running")
        << "glider.kox" << SaveBytes(Glider, 1) << int(Cancel) << none << Before << 0 << 0 << 0;
}

void TestLoadFile::load()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, choice);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, terrain);
    QFETCH(int, paints);
    QFETCH(int, timerOff);
    QFETCH(int, edits);

    ProgramDirectory dir;
    dir.Write(file, bytes);
    // A second save gives the dialog another entry, so the test has to select the right one, and
    // the list is not left empty when the first file is removed.
    dir.Write("other.kox", SaveBytes(Before, 1));
    TimerHost host;

    QList<bool> loading;
    Boxes driver;
    // A failed QVERIFY or QCOMPARE returns only from the function it stands in. Keeping these
    // checks in their own lambda lets the handler below carry on and close a dialog that is still
    // open.
    const auto choose = [&](QWidget *box) {
        auto *dialog = qobject_cast<FrmLoadFile *>(box);
        QVERIFY(dialog);
        loading << MdlGame::CommandInProgress();
        if (choice == Cancel) {
            dialog->CmdCancel->click();
            return;
        }
        // The list shows entries, not file names, so the name is converted by the dialog's own
        // rule; exactly one match is required.
        const QString entry = FrmLoadFile::EntryFor(file);
        const QList<QListWidgetItem *> items = dialog->Lst->findItems(entry, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        dialog->Lst->setCurrentItem(items.front());
        if (choice == Vanish)
            QVERIFY(QFile::remove(dir.File(file)));
        dialog->CmdOpen->click();
    };
    driver.Then([&](QWidget *box) {
        choose(box);
        // A check that failed half-way must not leave the test hanging.
        if (box->isVisible())
            CloseUnexpected(box);
    });
    for (int i = 0; i < boxes.size(); ++i) {
        // The handlers run later, inside LoadFile(), when the loop is over, so i must be captured
        // by value.
        driver.Then([&, i](QWidget *box) {
            loading << MdlGame::CommandInProgress();
            if (choice == CutWhileRead && i == 0)
                QFile(dir.File(file)).resize(0);
            CloseUnexpected(box);
        });
    }
    driver.Arm();
    MdlGame::LoadFile();

    QStringList seen;
    // The first box seen is the dialog, which has no place in the expected list.
    for (const TestSupport::SeenBox &box : driver.Seen().mid(1))
        seen << Describe(box);
    QCOMPARE(seen, boxes);
    QVERIFY(driver.AllAnswered());
    QCOMPARE(TerrainRows(), terrain);
    QCOMPARE(host.paints, paints);
    QCOMPARE(host.timerOff, timerOff);
    QCOMPARE(host.edits, edits);
    QCOMPARE(MdlGame::GenerationCount, std::int64_t(42));
    // The dialog lets the simulation run; the reading and its messages do not.
    QCOMPARE(loading.value(0), false);
    QCOMPARE(loading.mid(1), QList<bool>(boxes.size(), true));
    QVERIFY(!MdlGame::CommandInProgress());
}

void TestLoadFile::manyDamagedRows_data()
{
    QTest::addColumn<int>("damaged");
    QTest::addColumn<QString>("answer"); // to the question; empty: Enter
    QTest::addColumn<int>("rowBoxes");
    // Up to five damaged rows are reported one by one. A sixth brings a question, whose answer
    // decides whether the remaining rows get boxes too.
    QTest::newRow("five: five boxes, no question") << 5 << QString() << 5;
    QTest::newRow("six, Enter: five boxes, then quiet") << 6 << QString() << 5;
    QTest::newRow("32767, Oui: five boxes, then quiet") << 32767 << "Oui" << 5;
    QTest::newRow("eight, Non: a box for every row") << 8 << "Non" << 8;
}

void TestLoadFile::manyDamagedRows()
{
    QFETCH(int, damaged);
    QFETCH(QString, answer);
    QFETCH(int, rowBoxes);
    // At least eight rows, so that the cases with five and six damaged ones also have intact rows
    // that must stay empty.
    const int dimY = std::max(damaged, 8);
    QByteArray bytes = SaveBytes(QStringList(dimY, "..."), 1);
    // Each row takes two bytes after the 13 of the header, so row y = 4 starts at 13 + 8 = 21.
    for (int y = 0; y < damaged; ++y)
        bytes[13 + 2 * y] = char(0xE0); // the row alive, its check byte unchanged
    ProgramDirectory dir;
    dir.Write("damaged.kox", bytes);
    TimerHost host;
    Boxes driver;
    driver.Answer("Ouvrir");
    for (int i = 0; i < 5; ++i)
        driver.Answer("OK");
    if (damaged > 5) {
        // Enter goes to the default button and so stands for Oui. If the named button is missing
        // the box is closed all the same, as LoadFile() would otherwise never return.
        driver.Then([&](QWidget *box) {
            if (answer.isEmpty())
                PressKey(box, Qt::Key_Enter);
            else if (QAbstractButton *button = Boxes::FindButton(box, answer))
                button->click();
            else
                CloseUnexpected(box);
        });
    }
    for (int i = 5; i < rowBoxes; ++i)
        driver.Answer("OK");
    driver.Arm();
    MdlGame::LoadFile();

    QVERIFY(driver.AllAnswered());
    const QList<TestSupport::SeenBox> seen = driver.Seen().mid(1);
    // The question adds one box to the row messages: eight damaged rows answered with Non give 5 +
    // 1 + 3 = 9.
    QCOMPARE(seen.size(), rowBoxes + (damaged > 5 ? 1 : 0));
    // The row number advances only on row messages, so the one after the question is for row 6
    // although its index is also 6.
    for (int i = 0, row = 1; i < seen.size(); ++i) {
        if (i == 5) {
            QCOMPARE(seen[i].text,
                "D'autres lignes sont corrompues. Poursuivre le chargement sans les signaler ?");
            QCOMPARE(seen[i].title, "Ligne corrompue");
            QCOMPARE(seen[i].icon, QMessageBox::Question);
            QCOMPARE(seen[i].buttons.size(), 2);
            // Button texts can hold an ampersand marking the shortcut letter, which is removed
            // before comparing.
            QCOMPARE(QString(seen[i].defaultButton).remove('&'), "Oui");
            continue;
        }
        QCOMPARE(Describe(seen[i]),
            Information("Ligne corrompue",
                QStringLiteral("La ligne n°%1 est corrompue, poursuite du chargement.")
                    .arg(row++)));
    }
    QCOMPARE(MdlGame::Terrain.DimY(), dimY);
    // Silenced rows are loaded as well: every damaged row must be alive, whether or not it had its
    // box.
    QCOMPARE(TerrainRows().count("###"), damaged);
    QCOMPARE(host.timerOff, 1);
}

void TestLoadFile::emptyDirectory()
{
    ProgramDirectory dir;
    // A file that is no save, so the directory counts as empty for the load command without really
    // being so.
    dir.Write("Errors.log", "x");
    TimerHost host;
    Boxes driver;
    driver.Answer("OK");
    // The warning comes first and the dialog still opens after it, so a second answer is needed to
    // leave it.
    driver.Answer("Annuler");
    driver.Arm();
    MdlGame::LoadFile();
    QVERIFY(driver.AllAnswered());
    QCOMPARE(driver.Seen().size(), 2);
    QCOMPARE(Describe(driver.Seen().front()), Warning("Charger", "Aucune sauvegarde enregistrée."));
    QCOMPARE(TerrainRows(), Before);
    QCOMPARE(host.timerOff, 0);
    QCOMPARE(host.paints, 0);
}

// Lowers the address space limit for the time of one load, so that creating the terrain fails. The
// load must then end in the general message with the former terrain still in place.
void TestLoadFile::terrainThatCannotBeAllocated()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than the limit leaves");
#else
    ProgramDirectory dir;
    // 32767 x 32767 cells in two bit planes: 270 MB, more than the address space left below.
    dir.Write("huge.txt", "32767,32767\n");
    TimerHost host;
    Boxes driver;
    driver.Answer("Ouvrir");
    driver.Answer("OK");
    driver.Arm();

    QFile statm("/proc/self/statm");
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the whole address space of the process, counted in pages, hence
    // the product with the page size.
    const rlim_t used = statm.readAll().split(' ').front().toULongLong() * sysconf(_SC_PAGESIZE);
    rlimit saved {};
    getrlimit(RLIMIT_AS, &saved);
    rlimit limited = saved;
    // Only the soft limit changes, so the process may raise it again. 128 MiB is room for the
    // dialogs but not for the two bit planes.
    limited.rlim_cur = used + (rlim_t(128) << 20);
    setrlimit(RLIMIT_AS, &limited);
    MdlGame::LoadFile();
    // Restored before any check, because a failing check returns at once and would leave the rest
    // of the program under the limit.
    setrlimit(RLIMIT_AS, &saved);

    QVERIFY(driver.AllAnswered());
    QCOMPARE(Describe(driver.Seen().back()), Warning("Erreur", General));
    QCOMPARE(TerrainRows(), Before);
    QCOMPARE(host.timerOff, 1);
#endif
}

QTEST_MAIN(TestLoadFile)
#include "tst_loadfile.moc"

// The reading runs on a worker: the event loop turns meanwhile and the progress box offers
// "Annuler", which leaves everything as it was (no repaint, no stop, no undo step, no box).
void TestLoadFile::readOffTheInterfaceThread_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("boxes"); // titles after the dialog's
    QTest::addColumn<QStringList>("terrain");
    QTest::addColumn<int>("paints");
    QTest::addColumn<int>("edits");

    const QByteArray list("5,5\r\n1,2\r\n2,2\r\n3,2\r\n");
    const QStringList fiveByFive { ".....", ".....", ".###.", ".....", "....." };
    // Offset 15 is the second row again. 0x10 is the fourth bit from the top, so only column 3 is
    // alive, as in the rows expected below.
    const QByteArray damaged = Altered(SaveBytes(Glider, 1), 15, char(0x10), false);
    QStringList damagedRows = Glider;
    damagedRows[1] = "...#";
    QTest::newRow("save file") << "glider.kox" << SaveBytes(Glider, 2) << false << QStringList()
                               << Glider << 1 << 1;
    QTest::newRow("picture") << "glider.bmp" << PictureBytes(Glider) << false << QStringList()
                             << Glider << 2 << 1;
    QTest::newRow("cell list") << "row.txt" << list << false << QStringList() << fiveByFive << 2
                               << 1;
    QTest::newRow("damaged row: its box after the reading")
        << "row.kox" << damaged << false << QStringList { "Ligne corrompue" } << damagedRows << 1
        << 1;
    QTest::newRow("save file cancelled") << "glider.kox" << SaveBytes(Glider, 2) << true
                                         << QStringList() << Before << 0 << 0;
    QTest::newRow("picture cancelled") << "glider.bmp" << PictureBytes(Glider) << true
                                       << QStringList() << Before << 0 << 0;
    QTest::newRow("cell list cancelled")
        << "row.txt" << list << true << QStringList() << Before << 0 << 0;
    QTest::newRow("damaged row cancelled: no box")
        << "row.kox" << damaged << true << QStringList() << Before << 0 << 0;
    // Listed beside the saves and read a chunk at a time, so that "Annuler" stops even its
    // decoding; the terrain stays as it was, with no box.
    const QByteArray pattern("x = 4, y = 3, rule = B3/S23:P4,3\nbo$2bo$3o!\n");
    QTest::newRow("pattern file cancelled")
        << "glider.rle" << pattern << true << QStringList() << Before << 0 << 0;
}

void TestLoadFile::readOffTheInterfaceThread()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cancel);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, terrain);
    QFETCH(int, paints);
    QFETCH(int, edits);

    ProgramDirectory dir;
    dir.Write(file, bytes);
    TimerHost host;
    // Keeps the worker waiting until Release(), so that even a tiny file is still being read when
    // the progress box is examined.
    TestSupport::HeldWorker held;
    bool cancelOffered = false;
    bool acted = false;
    QStringList seenWhileHeld;
    TestSupport::WhileWorking watch([&](int tick) {
        QWidget *box = TestSupport::ShownProgressBox();
        // Waiting for the tenth tick shows that the event loop keeps turning while the worker is
        // held.
        if (!box || tick < 10 || acted)
            return;
        acted = true; // the reading; what follows it (readying the first step) is not asked
        QAbstractButton *button = TestSupport::BoxDriver::FindButton(box, "Annuler");
        cancelOffered = button != nullptr;
        // Recorded while the reading is held and before the button is clicked, so it shows what a
        // repaint at that moment would draw.
        seenWhileHeld << TerrainRows().join('|');
        if (cancel && button)
            button->click();
        // Released last: the cancellation is already requested when the worker goes on. Without
        // the release LoadFile() would wait for ever, so it happens even if the button was not
        // found.
        held.Release();
    });
    Boxes driver;
    driver.Then([&](QWidget *box) {
        auto *dialog = qobject_cast<FrmLoadFile *>(box);
        QVERIFY(dialog);
        const QList<QListWidgetItem *> items
            = dialog->Lst->findItems(FrmLoadFile::EntryFor(file), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        dialog->Lst->setCurrentItem(items.front());
        dialog->CmdOpen->click();
    });
    driver.Arm();
    MdlGame::LoadFile();

    QVERIFY(watch.Ticks() >= 10);
    QVERIFY(cancelOffered);
    // The views meanwhile show the terrain as it was, never a half-read one.
    QCOMPARE(seenWhileHeld.value(0), Before.join('|'));
    QCOMPARE(driver.Titles().mid(1), boxes);
    QCOMPARE(TerrainRows(), terrain);
    QCOMPARE(host.paints, paints);
    // A cancelled load has neither repainted nor stopped the simulation, so the two counts are
    // zero together.
    QCOMPARE(host.timerOff, paints == 0 ? 0 : 1);
    QCOMPARE(host.edits, edits);
    QCOMPARE(MdlGame::GenerationCount, std::int64_t(42));
    QVERIFY(!MdlGame::CommandInProgress());
}
