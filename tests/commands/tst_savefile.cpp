/*
 * Drives the save command through scripted dialogs and checks what it leaves on disk. A test sets
 * up a program directory and a terrain, queues its replies, and then calls MdlGame::SaveFile,
 * which runs into the boxes those replies answer. Afterwards it compares the boxes seen, the
 * directory listing, the file contents and the terrain, which saving must not change. The replies
 * have to be queued and armed before the call, since the boxes appear while SaveFile is still
 * running. The terrain is shared program state, so reading a saved file back replaces what the
 * test set up.
 */
#include "Commands.h"
#include "CommandsFixture.h"
#include "FileSizeLimit.h"
#include "Picture.h"
#include "SaveCodec.h"

#include <QtTest>

using namespace CommandsTest;
using TestSupport::SeenBox;

namespace {

// The values go into SeenBox by position, so the parameters here have to stay in that order.
SeenBox Box(const QString &className, const QString &title, const QString &text,
    QMessageBox::Icon icon, const QStringList &buttons, const QString &defaultButton)
{
    return { className, title, text, icon, buttons, defaultButton };
}

// Looks a box up by its short id. QMap::value gives a default-built SeenBox for an id missing from
// the table, so a mistyped id shows up as an empty title in CompareBoxes instead of a crash.
SeenBox Expected(const QString &id)
{
    const QString message = QStringLiteral("QMessageBox");
    // The button lists in this table are in sorted order, because CompareBoxes sorts the buttons
    // it saw before comparing.
    const QStringList yesNo { QStringLiteral("Non"), QStringLiteral("Oui") };
    const QStringList ok { QStringLiteral("OK") };
    static const QMap<QString, SeenBox> boxes {
        { "too few",
            Box(message, "Impossible d'enregistrer",
                "Pas assez de cellules actives pour pouvoir enregistrer.", QMessageBox::Warning, ok,
                "OK") },
        { "input",
            Box("QInputDialog", "Enregistrer le tableau", "Entrez le nom de la sauvegarde.",
                QMessageBox::NoIcon, { "Annuler", "OK" }, "OK") },
        { "replace?",
            Box(message, "Sauvegarde existante", "Fichier déjà existant, voulez-vous le réécrire ?",
                QMessageBox::Question, yesNo, "Non") },
        { "picture?",
            Box(message, "Enregistrer", "Voulez-vous enregistrer le fichier au format BMP ?",
                QMessageBox::Question, yesNo, "Non") },
        { "compress?",
            Box(message, "Compression ?", "Voulez-vous compresser la sauvegarde ?",
                QMessageBox::Question, yesNo, "Oui") },
        { "failed",
            Box(message, "Erreur",
                "Une erreur est survenue lors de la sauvegarde, le fichier est probablement "
                "endomagé et inutilisable",
                QMessageBox::Warning, ok, "OK") },
    };
    return boxes.value(id);
}

// Compares titles as whole lists first, then the details box by box. A failing QCOMPARE returns
// from this helper alone: the failure is recorded, but the calling test goes on to its next line.
void CompareBoxes(const QList<SeenBox> &seen, const QStringList &ids)
{
    QStringList seenTitles;
    for (const SeenBox &box : seen)
        seenTitles << box.title;
    QStringList expectedTitles;
    for (const QString &id : ids)
        expectedTitles << Expected(id).title;
    // This also guards the loop below: past this line both lists have the same length, so seen[i]
    // is in range for each id.
    QCOMPARE(seenTitles, expectedTitles);
    for (int i = 0; i < ids.size(); ++i) {
        const SeenBox want = Expected(ids[i]);
        QStringList buttons = seen[i].buttons;
        // Button order depends on the platform style, so it is left out of the comparison.
        buttons.sort();
        QCOMPARE(seen[i].className, want.className);
        QCOMPARE(seen[i].text, want.text);
        QCOMPARE(seen[i].icon, want.icon);
        QCOMPARE(buttons, want.buttons);
        QCOMPARE(seen[i].defaultButton, want.defaultButton);
    }
}

// "=name" types name and presses OK, "Enter" presses the key, anything else a button.
void Queue(Boxes &boxes, const QStringList &replies)
{
    // A lone "=" gives mid(1) as an empty string, which presses OK on an empty name, while "=  "
    // types two blanks. "Enter" names no button, so what it does rests on the default button of
    // the box.
    for (const QString &reply : replies) {
        if (reply.startsWith(QLatin1Char('=')))
            boxes.Answer(QStringLiteral("OK"), reply.mid(1));
        else if (reply == QLatin1String("Enter"))
            boxes.Then([](QWidget *box) { PressKey(box, Qt::Key_Return); });
        else
            boxes.Answer(reply);
    }
    // Arming comes last, once the whole script is queued; the caller can then go straight to
    // SaveFile.
    boxes.Arm();
}

// Turns bare file names into the form dir.Everything() reports, with the "prog/" prefix. The list
// comparison depends on order, hence the sort.
QStringList InProgram(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << QStringLiteral("prog/") + name;
    paths.sort();
    return paths;
}

// A terrain of width x height with `live` cells alive along its second row.
QStringList Pattern(int width, int height, int live)
{
    // Needs at least two rows when live is above 0, and live no larger than width. Pattern(6, 4,
    // 3) gives "......", "###...", "......", "......".
    QStringList rows(height, QString(width, QLatin1Char('.')));
    for (int x = 0; x < live; ++x)
        rows[1][x] = QLatin1Char('#');
    return rows;
}

// Turns a message from the save reader into a test failure, so a file that loads with a complaint
// doesn't pass. QFAIL returns from Show alone, and the reader carries on after it.
class FailingSink : public Codec::MessageSink
{
public:
    void Show(const Codec::ReaderMessage &message) override { QFAIL(qPrintable(message.text)); }
};

} // namespace

// Qt Test runs the private slots and finds a test's table by the _data suffix, so a test and its
// table have to be renamed together.
class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void paths_data();
    void paths();
    void failures_data();
    void failures();
    void linkReplacedNeverItsTarget_data();
    void linkReplacedNeverItsTarget();
};

// A row holds one reply for each box it expects, in the same order, so a new question in SaveFile
// means changing both lists.
void TestSaveFile::paths_data()
{
    QTest::addColumn<int>("live");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("files"); // the program directory afterwards
    QTest::addColumn<QString>("written"); // the file holding the terrain now, if any
    // The version byte expected in a .kox file: 1 for a plain save, 2 for a compressed one. Rows
    // that write no save put 0.
    QTest::addColumn<int>("version");

    const QStringList none;
    // This row and the next pin the threshold from both sides: 2 live cells are refused, 3 get as
    // far as the name.
    QTest::newRow("two live cells: the too-few-cells box, nothing else")
        << 2 << none << QStringList { "OK" } << QStringList { "too few" } << none << "" << 0;
    QTest::newRow("three live cells reach the name; Cancel ends quietly")
        << 3 << none << QStringList { "Annuler" } << QStringList { "input" } << none << "" << 0;
    QTest::newRow("an empty name ends quietly")
        << 3 << none << QStringList { "=" } << QStringList { "input" } << none << "" << 0;
    QTest::newRow("new name, plain save") << 3 << none << QStringList { "=glider", "Non", "Non" }
                                          << QStringList { "input", "picture?", "compress?" }
                                          << QStringList { "glider.kox" } << "glider.kox" << 1;
    // Enter takes the default button, "Non" for the picture and "Oui" for the compression, hence a
    // .kox file with version 2.
    QTest::newRow(
        "Enter at the picture question is No, Enter at the compression question compresses")
        << 3 << none << QStringList { "=glider", "Enter", "Enter" }
        << QStringList { "input", "picture?", "compress?" } << QStringList { "glider.kox" }
        << "glider.kox" << 2;
    // An empty written column says the save wrote nothing, so paths() expects glider.kox to keep
    // its old text.
    QTest::newRow("existing save, No at the replace question keeps it")
        << 4 << QStringList { "glider.kox" } << QStringList { "=glider", "Non" }
        << QStringList { "input", "replace?" } << QStringList { "glider.kox" } << "" << 0;
    QTest::newRow("existing save, Enter at the replace question is No")
        << 4 << QStringList { "glider.kox" } << QStringList { "=glider", "Enter" }
        << QStringList { "input", "replace?" } << QStringList { "glider.kox" } << "" << 0;
    QTest::newRow("existing save, Yes at the replace question replaces it")
        << 4 << QStringList { "glider.kox" } << QStringList { "=glider", "Oui", "Non", "Oui" }
        << QStringList { "input", "replace?", "picture?", "compress?" }
        << QStringList { "glider.kox" } << "glider.kox" << 2;
    // The listing must hold GLIDER.KOX alone: the existing spelling stays and no second file in
    // small letters appears beside it.
    QTest::newRow("existing save in capitals is asked about and replaced")
        << 4 << QStringList { "GLIDER.KOX" } << QStringList { "=glider", "Oui", "Non", "Non" }
        << QStringList { "input", "replace?", "picture?", "compress?" }
        << QStringList { "GLIDER.KOX" } << "GLIDER.KOX" << 1;
    QTest::newRow("only a picture exists: no replace question, the picture replaced")
        << 3 << QStringList { "glider.bmp" } << QStringList { "=glider", "Oui" }
        << QStringList { "input", "picture?" } << QStringList { "glider.bmp" } << "glider.bmp" << 0;
    // Agreeing to replace the save commits to nothing yet. Choosing the picture afterwards writes
    // glider.bmp, and glider.kox must keep its old text.
    QTest::newRow("Yes at the replace question then picture: the save file untouched")
        << 3 << QStringList { "glider.kox" } << QStringList { "=glider", "Oui", "Oui" }
        << QStringList { "input", "replace?", "picture?" }
        << QStringList { "glider.bmp", "glider.kox" } << "glider.bmp" << 0;
    // The blanks must not be trimmed: two of them make the file "  .kox".
    QTest::newRow("a name of blanks is a name") << 3 << none << QStringList { "=  ", "Non", "Non" }
                                                << QStringList { "input", "picture?", "compress?" }
                                                << QStringList { "  .kox" } << "  .kox" << 1;
}

void TestSaveFile::paths()
{
    QFETCH(int, live);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, files);
    QFETCH(QString, written);
    QFETCH(int, version);

    ProgramDirectory dir;
    TimerHost host;
    const QStringList rows = Pattern(6, 4, live);
    SetTerrain(rows);
    // Each existing file gets a text naming itself, so a survivor can be told from a file that was
    // written over.
    for (const QString &name : existing)
        dir.Write(name, "old " + name.toLatin1());

    Boxes driver;
    Queue(driver, replies);
    MdlGame::SaveFile();

    CompareBoxes(driver.Seen(), boxes);
    QVERIFY(driver.AllAnswered());
    QCOMPARE(dir.Everything(), InProgram(files));
    // Checked before the file is read back, because ReadSaveFile loads into this same terrain.
    QCOMPARE(TerrainRows(), rows);
    // Saving must neither stop the timer nor cause a repaint.
    QCOMPARE(host.timerOff, 0);
    QCOMPARE(host.paints, 0);
    for (const QString &name : existing) {
        if (name != written)
            QCOMPARE(dir.Read(name), "old " + name.toLatin1());
    }
    if (written.endsWith(QLatin1String(".kox"))) {
        const QByteArray bytes = dir.Read(written);
        // The byte at offset 7 carries the format version, which shows whether the answer about
        // compression took effect.
        QCOMPARE(int(bytes.at(7)), version);
        FailingSink sink;
        QCOMPARE(Codec::ReadSaveFile(bytes, sink), Codec::ReadResult::Loaded);
        QCOMPARE(TerrainRows(), rows);
    } else if (written.endsWith(QLatin1String(".bmp"))) {
        // Live cells are white and dead ones black. The rows are indexed by y first, the picture
        // by x first: with 3 live cells pixel (2, 1) is white and (3, 1) black.
        const QImage picture = Codec::DecodePicture(dir.Read(written));
        QCOMPARE(picture.size(), QSize(6, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                QCOMPARE(picture.pixel(x, y), rows[y][x] == '#' ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

// The tables store these as int, which spares the enum a metatype declaration.
enum Setup { Nothing, DirectoryA, DirectoryLikeSave, LimitFileSize, LogIsDirectory };

void TestSaveFile::failures_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("boxes");
    // An empty text means the log is not read.
    QTest::addColumn<QString>("log");
    // Unlike the files column in paths_data, these entries are compared as they stand, so they
    // carry the "prog/" prefix and must be written in sorted order, capitals before small letters.
    QTest::addColumn<QStringList>("entries"); // everything in the temporary directory afterwards

    const QString badName = "Erreur n°52(Nom ou numéro de fichier incorrect) à la ligne n°0\r\n";
    const QString device = "Erreur n°57(Erreur d'entrée/sortie de périphérique) à la ligne n°0\r\n";
    const QStringList onlyLog { "prog/Errors.log" };
    const QStringList none;
    // A refused name fails right after the input box, before the picture or compression question.
    const QStringList refused { "input", "failed" };
    const QStringList ok { "OK" };

    // A directory doesn't count as an existing save: no replace question comes, and the failure
    // shows when the file is written.
    QTest::newRow("a directory named like the save file")
        << int(DirectoryLikeSave) << none << QStringList { "=glider", "Non", "Non", "OK" }
        << QStringList { "input", "picture?", "compress?", "failed" }
        << "Erreur n°75(Erreur d'accès au chemin/fichier) à la ligne n°0\r\n"
        << QStringList { "prog/Errors.log", "prog/glider.kox" };
    QTest::newRow("replacing a save fails: the old save intact, no partial file")
        << int(LimitFileSize) << QStringList { "glider.kox" }
        << QStringList { "=glider", "Oui", "Non", "Non", "OK" }
        << QStringList { "input", "replace?", "picture?", "compress?", "failed" } << device
        << QStringList { "prog/Errors.log", "prog/glider.kox" };
    QTest::newRow("replacing a picture fails: the old picture intact")
        << int(LimitFileSize) << QStringList { "glider.bmp" }
        << QStringList { "=glider", "Oui", "OK" } << QStringList { "input", "picture?", "failed" }
        << device << QStringList { "prog/Errors.log", "prog/glider.bmp" };
    QTest::newRow("a new save fails: nothing left behind")
        << int(LimitFileSize) << none << QStringList { "=glider", "Non", "Oui", "OK" }
        << QStringList { "input", "picture?", "compress?", "failed" } << device << onlyLog;
    // Directory a exists here, so a/b would be a usable path; the refusal has to come from the
    // name itself.
    QTest::newRow("slash into a subdirectory")
        << int(DirectoryA) << none << QStringList { "=a/b", "OK" } << refused << badName
        << QStringList { "prog/Errors.log", "prog/a" };
    // Everything() also covers the level above prog, so a file written there would show up as an
    // extra entry.
    QTest::newRow("up and out") << int(Nothing) << none << QStringList { "=../escape", "OK" }
                                << refused << badName << onlyLog;
    QTest::newRow("backslash") << int(Nothing) << none << QStringList { "=a\\b", "OK" } << refused
                               << badName << onlyLog;
    QTest::newRow("dot") << int(Nothing) << none << QStringList { "=.", "OK" } << refused << badName
                         << onlyLog;
    QTest::newRow("dot dot") << int(Nothing) << none << QStringList { "=..", "OK" } << refused
                             << badName << onlyLog;
    // The NUL is joined on as a QChar, because converting a plain char literal to QString stops at
    // the first NUL.
    QTest::newRow("NUL") << int(Nothing) << none
                         << QStringList { QStringLiteral("=a") + QChar(0) + QStringLiteral("b"),
                                "OK" }
                         << refused << badName << onlyLog;
    // Here Errors.log in the listing is the directory made by the setup, which keeps the log from
    // being written.
    QTest::newRow("the log out of reach: the failed-save box all the same")
        << int(LogIsDirectory) << none << QStringList { "=a/b", "OK" } << refused << "" << onlyLog;
}

void TestSaveFile::failures()
{
    QFETCH(int, setup);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, boxes);
    QFETCH(QString, log);
    QFETCH(QStringList, entries);

    ProgramDirectory dir;
    TimerHost host;
    // Large enough that no save of it fits under the file-size limit below.
    const QStringList rows = Pattern(100, 100, 5);
    SetTerrain(rows);
    for (const QString &name : existing)
        dir.Write(name, "old " + name.toLatin1());
    if (setup == DirectoryA)
        QVERIFY(QDir(dir.Path()).mkdir("a"));
    if (setup == DirectoryLikeSave)
        QVERIFY(QDir(dir.Path()).mkdir("glider.kox"));
    if (setup == LogIsDirectory)
        QVERIFY(QDir(dir.Path()).mkdir("Errors.log"));

    Boxes driver;
    Queue(driver, replies);
    {
        // The optional applies the limit in the rows that ask for it, and the block destroys it as
        // soon as SaveFile returns, before the checks. The expected log line, about 70 characters,
        // still has to fit under the limit.
        std::optional<TestSupport::FileSizeLimit> limit;
        if (setup == LimitFileSize)
            limit.emplace(200);
        MdlGame::SaveFile();
    }

    CompareBoxes(driver.Seen(), boxes);
    QVERIFY(driver.AllAnswered());
    QCOMPARE(dir.Everything(), entries);
    if (!log.isEmpty())
        QCOMPARE(dir.Read("Errors.log"), log.toLocal8Bit());
    // No exception for a written file as in paths(): after a failed save all the earlier files
    // must be intact.
    for (const QString &name : existing)
        QCOMPARE(dir.Read(name), "old " + name.toLatin1());
    QCOMPARE(TerrainRows(), rows);
}

// A name in the program directory that is a symbolic link: the save takes the link's place,
// and what it pointed to outside the directory is never written.
void TestSaveFile::linkReplacedNeverItsTarget_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("replies");
    // A link named like a save brings up the replace question, one like a picture doesn't, so the
    // scripts differ in length.
    QTest::newRow("save file") << "glider.kox" << QStringList { "=glider", "Oui", "Non", "Oui" };
    QTest::newRow("picture") << "glider.bmp" << QStringList { "=glider", "Oui" };
}

void TestSaveFile::linkReplacedNeverItsTarget()
{
    QFETCH(QString, file);
    QFETCH(QStringList, replies);
    ProgramDirectory dir;
    TimerHost host;
    const QStringList rows = Pattern(6, 4, 3);
    SetTerrain(rows);
    // dir.Path() is the program directory, so this puts the target beside it, where Everything()
    // lists it without the "prog/" prefix.
    const QString outside = QFileInfo(dir.Path()).dir().filePath("outside");
    {
        // The block closes the file, so its text is on disk before SaveFile runs.
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("elsewhere");
    }
    QVERIFY(QFile::link(outside, dir.File(file)));

    Boxes driver;
    Queue(driver, replies);
    MdlGame::SaveFile();

    QVERIFY(driver.AllAnswered());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    QCOMPARE(dir.Everything(), (QStringList { "outside", "prog/" + file }));
    QFile target(outside);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("elsewhere"));
    // Reading through a link would look the same as reading a file, so the link's absence is
    // checked separately.
    QVERIFY(!QFileInfo(dir.File(file)).isSymLink());
    const QByteArray saved = dir.Read(file);
    // Both branches load the saved content into the terrain, so the last comparison serves either
    // format.
    if (file.endsWith(".kox")) {
        FailingSink sink;
        QCOMPARE(Codec::ReadSaveFile(saved, sink), Codec::ReadResult::Loaded);
    } else {
        Codec::ImportImage(Codec::DecodePicture(saved));
    }
    QCOMPARE(TerrainRows(), rows);
}

// The boxes are widgets and need the application object this macro creates. The moc include below
// it is needed because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestSaveFile)
#include "tst_savefile.moc"
