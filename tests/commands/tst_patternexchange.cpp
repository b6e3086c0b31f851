/*
 * Tests how patterns enter and leave the game: opening a file by path or through a dialog,
 * pasting, copying the zoom area and saving in a chosen format. Each test prepares the global
 * terrain, installs an ExchangeHost where it needs answers for the windows, and arms a driver for
 * the boxes before the command runs, since a dialog blocks until it is closed. Results are read
 * from the terrain, the generation count, the host's records and the files left in the
 * ProgramDirectory. Patterns from outside restart the generations at 0, whereas the program's own
 * file kinds and pastes leave the count at 42.
 */
#include "Commands.h"
#include "CommandsFixture.h"
#include "FileSizeLimit.h"
#include "FrmLoadFile.h"
#include "Gzip.h"
#include "PatternExchange.h"
#include "PatternFormats.h"
#include "Picture.h"
#include "SaveCodec.h"
#include "TestSoup.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace CommandsTest;

Q_DECLARE_METATYPE(std::optional<Patterns::Size>)

namespace {

const QStringList Before { "#.#.#", ".....", ".###." };
// The header names no bounded plane, so this glider lands by the margin rule, as a downloaded one
// does. The name line has to be skipped by the reader.
const QByteArray GliderRle = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";

// Records what the commands tell the windows, and answers for the zoom area.
class ExchangeHost : public MdlGame::Host
{
public:
    ExchangeHost() { MdlGame::InstallHost(this); }
    ~ExchangeHost() override { MdlGame::InstallHost(nullptr); }
    // A copy would not be installed, yet its destructor would uninstall the first object, so
    // copying is ruled out.
    ExchangeHost(const ExchangeHost &) = delete;
    ExchangeHost &operator=(const ExchangeHost &) = delete;

    void SetLblCount(std::int64_t liveCount) override { shownCount = liveCount; }
    void SetLblIte(std::int64_t generation) override { shownGeneration = generation; }
    void SwitchTimer1Off() override { ++timerOff; }
    MdlGame::CellRect ZoomCells() override { return zoom; }
    void CentreZoomArea(std::int64_t x, std::int64_t y) override { centre = QPoint(int(x), int(y)); }
    // Answers whether the edit may go ahead; a test sets acceptEdit to false to play a declined
    // edit.
    bool RecordEdit() override { return acceptEdit; }

    MdlGame::CellRect zoom { 0, 0, 32, 32 };
    bool acceptEdit = true;
    // The values of -1 here and in centre cannot come from a real count or position, so a call
    // that never came is told apart from one that gave 0.
    std::int64_t shownCount = -1;
    std::int64_t shownGeneration = -1;
    int timerOff = 0;
    QPoint centre { -1, -1 };
};

// "x,y x,y" of the live cells, rows from the top.
QString LiveCells()
{
    // The order is fixed, row by row and left to right, so the expected strings of the tables must
    // list their cells the same way: 65,64 comes before 64,66.
    QStringList cells;
    for (int y = 0; y < MdlGame::Terrain.DimY(); ++y)
        for (int x = 0; x < MdlGame::Terrain.DimX(); ++x)
            if (MdlGame::Terrain.Get(x, y))
                cells << QStringLiteral("%1,%2").arg(x).arg(y);
    return cells.join(' ');
}

// Compares two terrains a word at a time instead of cell by cell, which matters at 2400 x 2400.
// The sizes are compared first, because the loops use the bounds of a for both terrains.
bool SameCells(const MdlGame::TerrainArray &a, const MdlGame::TerrainArray &b)
{
    if (a.DimX() != b.DimX() || a.DimY() != b.DimY() || a.LiveCount() != b.LiveCount())
        return false;
    for (int wy = 0; wy < a.WordRows(); ++wy)
        for (int x = 0; x < a.DimX(); ++x)
            if (a.Word(x, wy) != b.Word(x, wy))
                return false;
    return true;
}

QString Size()
{
    return QStringLiteral("%1x%2").arg(MdlGame::Terrain.DimX()).arg(MdlGame::Terrain.DimY());
}

// A pattern with a size but no cells, which is enough for the landing size. In a plane a side of 0
// means unbounded that way; no plane at all means that the margin rule applies both ways.
Patterns::Pattern Box(int width, int height, std::optional<Patterns::Size> plane = {})
{
    Patterns::Pattern pattern;
    pattern.box = { width, height };
    pattern.plane = plane;
    return pattern;
}

// Types a name into a file dialog's name field, as a person does. The field has the focus once
// the dialog is active, and QFileDialog::selectFile() leaves a field with the focus alone.
void TypeFileName(QFileDialog *dialog, const QString &name)
{
    // Looks up the field by the object name Qt gives it in its own, non-native dialog. A failed
    // QVERIFY returns from this helper only, so the caller goes on.
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(field);
    field->setText(name);
}

} // namespace

class TestPatternExchange : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every table row. The terrain of 5 x 3 and the count of 42 are what the
        // refusing rows expect to find untouched.
        SetTerrain(Before);
        MdlGame::GenerationCount = 42;
    }

    void landingSize_data()
    {
        QTest::addColumn<Patterns::Pattern>("pattern");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("size");
        // The margin is 64 or half the larger side of the box, whichever is more, and is added on
        // both sides: 3 + 2 x 64 = 131.
        QTest::newRow("small box: a margin of 64 each side")
            << Box(3, 3) << "100x100" << "131x131";
        QTest::newRow("a current terrain large enough both ways keeps its size")
            << Box(3, 3) << "200x150" << "200x150";
        // The current terrain is kept only if both sides suffice; here 100 is less than 131, so
        // neither side is taken over.
        QTest::newRow("large enough one way only: the margin rule")
            << Box(3, 3) << "200x100" << "131x131";
        // Half of 400 is 200, and that margin serves both directions: 400 + 400 = 800 and 100 +
        // 400 = 500.
        QTest::newRow("margin of half the larger side") << Box(400, 100) << "10x10" << "800x500";
        // The margin is 16000, which gives 64000 across, cut to 32767, and 10 + 32000 = 32010
        // down.
        QTest::newRow("at most 32767") << Box(32000, 10) << "10x10" << "32767x32010";
        QTest::newRow("the bounded plane exactly, whatever the terrain")
            << Box(3, 3, Patterns::Size { 50, 40 }) << "500x500" << "50x40";
        // Each direction is settled on its own: 0 across takes the margin rule, 40 down is used as
        // given.
        QTest::newRow("plane unbounded across: margin across only")
            << Box(3, 3, Patterns::Size { 0, 40 }) << "500x500" << "131x40";
    }
    void landingSize()
    {
        QFETCH(Patterns::Pattern, pattern);
        QFETCH(QString, current);
        QFETCH(QString, size);
        // The table writes sizes as text, so that a failed check prints them readably; width comes
        // before the x.
        const QStringList wh = current.split('x');
        const Patterns::Size got
            = MdlGame::LandingSize(pattern, { wh[0].toInt(), wh[1].toInt() });
        QCOMPARE(QStringLiteral("%1x%2").arg(got.width).arg(got.height), size);
    }

    void openFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("message"); // part of the one box shown; empty: none
        QTest::addColumn<int>("generation");
        // The glider's 3 x 3 box starts at 64,64 inside 131 x 131, so its top cell, column 1 of
        // the box, is at 65,64. The formats that carry it must all give these same cells.
        const QString glider131 = "65,64 66,65 64,66 65,66 66,66";
        const QString before = "0,0 2,0 4,0 1,2 2,2 3,2";
        QTest::newRow("RLE lands centred in its margin, generation 0")
            << "glider.rle" << GliderRle << "131x131" << glider131 << "" << 0;
        QTest::newRow("gzip RLE") << "glider.rle.gz" << Patterns::Gzip(GliderRle) << "131x131"
                                  << glider131 << "" << 0;
        // The leaf is an 8 x 8 square with the glider in a corner, placed in one quarter of a 16 x
        // 16 node. The landing size comes from the box of the live cells, not from the node, or it
        // would not be 131.
        QTest::newRow("macrocell") << "glider.mc"
                                   << QByteArray("[M2]\n.*$..*$***$\n4 1 0 0 0\n") << "131x131"
                                   << glider131 << "" << 0;
        QTest::newRow("Life 1.05 named .lif")
            << "glider.lif" << QByteArray("#Life 1.05\n#P 0 0\n.*\n..*\n***\n") << "131x131"
            << glider131 << "" << 0;
        // One cell in a plane of 3 x 2 is centred with halves rounded down: (3 - 1) / 2 = 1 and (2
        // - 1) / 2 = 0.
        QTest::newRow("bounded plane") << "dot.rle"
                                       << QByteArray("x = 1, y = 1, rule = B3/S23:P3,2\no!\n")
                                       << "3x2" << "1,0" << "" << 0;
        // Without a known ending the content decides which reader is used. The rows after it do
        // the same for a save file, plain and compressed, whose generation count must go on.
        QTest::newRow("RLE by content under a name that tells nothing")
            << "download" << GliderRle << "131x131" << glider131 << "" << 0;
        QTest::newRow("save file by content under a name that tells nothing")
            << "download" << Codec::WriteSaveFile(MakeTerrain({ "##", ".#" }), 2) << "2x2"
            << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("gzip save file under a name that tells nothing")
            << "download.gz"
            << Patterns::Gzip(Codec::WriteSaveFile(MakeTerrain({ "##", ".#" }), 2)) << "2x2"
            << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("gzip save file named .kox.gz")
            << "g.kox.gz" << Patterns::Gzip(Codec::WriteSaveFile(MakeTerrain({ "##", ".#" }), 1))
            << "2x2" << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("save file by its ending, loaded as the load command does")
            << "g.kox" << Codec::WriteSaveFile(MakeTerrain({ "##", ".#" }), 1) << "2x2"
            << "0,0 1,0 1,1" << "" << 42;
        // gzip from outside is read decompressed whatever the name, as the program's own
        // files load: the generation goes on.
        const MdlGame::TerrainArray corner = MakeTerrain({ "##", ".#" });
        const QByteArray list = "2,2\n0,0\n1,0\n1,1\n";
        const QByteArray picture = Codec::EncodeBmp(Codec::ExportImage(corner));
        QTest::newRow("gzip cell list named .txt")
            << "corner.txt" << Patterns::Gzip(list) << "2x2" << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("gzip cell list named .TXT.GZ")
            << "corner.TXT.GZ" << Patterns::Gzip(list) << "2x2" << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("gzip picture named .bmp")
            << "corner.bmp" << Patterns::Gzip(picture) << "2x2" << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("gzip picture named .bmp.gz")
            << "corner.bmp.gz" << Patterns::Gzip(picture) << "2x2" << "0,0 1,0 1,1" << "" << 42;
        QTest::newRow("gzip save file named .kox")
            << "corner.kox" << Patterns::Gzip(Codec::WriteSaveFile(corner, 2)) << "2x2"
            << "0,0 1,0 1,1" << "" << 42;
        // The bytes expand to a whole picture followed by 100 zeros. Data beyond what the header
        // announces is refused rather than ignored, and the terrain stays.
        QTest::newRow("gzip picture expanding past its header: refused, nothing changes")
            << "long.bmp" << Patterns::Gzip(picture + QByteArray(100, '\0')) << "5x3" << before
            << "Une erreur est survenue lors du chargement de la sauvegarde." << 42;
        QTest::newRow("no reader claims it: refused, nothing changes")
            << "notes.xyz" << QByteArray("hello\n") << "5x3" << before
            << "Le fichier « notes.xyz » n'a pas été chargé : format de fichier non reconnu" << 42;
        QTest::newRow("torus refused")
            << "t.rle" << QByteArray("x = 3, y = 1, rule = B3/S23:T10,10\n3o!\n") << "5x3"
            << before << "topologie « T10,10 » non prise en charge" << 42;
        // Three cells in a row cannot fit a plane 2 wide, so the file is refused instead of being
        // cut to the plane.
        QTest::newRow("box larger than its plane")
            << "p.rle" << QByteArray("x = 3, y = 1, rule = B3/S23:P2,1\n3o!\n") << "5x3"
            << before << "ne tient pas dans son plan borné de 2 x 1" << 42;
        // Six bytes end inside the header. The ending names the save reader, so the message is the
        // load command's own, not the one for an unknown format.
        QTest::newRow("damaged save file: the load command's general message")
            << "bad.kox" << QByteArray("Kotrab") << "5x3" << before
            << "Une erreur est survenue lors du chargement de la sauvegarde." << 42;
    }
    void openFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, size);
        QFETCH(QString, cells);
        QFETCH(QString, message);
        QFETCH(int, generation);
        ProgramDirectory dir;
        dir.Write(file, bytes);
        ExchangeHost host;
        Boxes driver;
        // No answer is queued, as OpenFile() takes a path and shows no dialog; a box that appears
        // is still recorded and counted below.
        driver.Arm();
        MdlGame::OpenFile(dir.File(file));
        QCOMPARE(Size(), size);
        QCOMPARE(LiveCells(), cells);
        QCOMPARE(MdlGame::GenerationCount, std::int64_t(generation));
        QCOMPARE(driver.Seen().size(), message.isEmpty() ? 0 : 1);
        // Only a part of the text is compared, and the full text is printed when that part is
        // missing.
        if (!message.isEmpty())
            QVERIFY2(driver.Seen()[0].text.contains(message), qPrintable(driver.Seen()[0].text));
        // Applies to the rows that load the glider from a file named after it; the other
        // successful rows have different cells and counts.
        if (message.isEmpty() && file.contains("glider")) {
            // The labels show the new counts and the zoom area moves onto the pattern.
            QCOMPARE(host.shownCount, std::int64_t(5));
            QCOMPARE(host.shownGeneration, std::int64_t(0));
            QCOMPARE(host.centre, QPoint(65, 65));
            QCOMPARE(host.timerOff, 1);
        }
    }

    // A pattern large enough to be read as bits lands as any other: placed beside the terrain
    // shown when the size stays, in a new terrain otherwise, and not at all when the edit is
    // declined; the generations after it are those of its cells.
    void largePatternLands_data()
    {
        QTest::addColumn<int>("side"); // of the terrain before
        QTest::addColumn<bool>("accept");
        QTest::newRow("the size it has") << 2400 << true;
        QTest::newRow("another size") << 100 << true;
        QTest::newRow("the size it has, the edit declined") << 2400 << false;
    }
    void largePatternLands()
    {
        QFETCH(int, side);
        QFETCH(bool, accept);
        const MdlGame::TerrainArray soup = TestSoup(2400, 2400, 1);
        ProgramDirectory dir;
        // The writer states the bounded plane, so the pattern lands at exactly 2400 x 2400 with no
        // margin. That size matches the terrain shown in two rows and differs in the other.
        dir.Write("soup.rle", Patterns::WriteRle(soup)); // its bounded plane: 2400 x 2400
        MdlGame::ResizeTerrain(side, side);
        MdlGame::Terrain = TestSoup(side, side, 2);
        MdlGame::Terrain.Step(1);
        MdlGame::Terrain.Step(1); // both planes hold cells
        // A deep copy taken before the load, as the declined edit must leave precisely these
        // cells.
        const MdlGame::TerrainArray before = MdlGame::Terrain.Copy();
        ExchangeHost host;
        host.acceptEdit = accept;
        Boxes driver;
        driver.Arm();
        // The return value tells whether the pattern landed; a declined edit gives false without
        // showing a box.
        QCOMPARE(MdlGame::OpenFile(dir.File("soup.rle")), accept);
        QCOMPARE(driver.Seen().size(), 0);
        MdlGame::TerrainArray expected = (accept ? soup : before).Copy();
        QVERIFY(SameCells(MdlGame::Terrain, expected));
        QCOMPARE(MdlGame::GenerationCount, std::int64_t(accept ? 0 : 42));
        // Equal cells right after landing are not enough: stepping both terrains side by side
        // would reveal leftovers of the earlier terrain that only enter the next generation.
        for (int step = 0; step < 3; ++step) {
            MdlGame::Terrain.Step(1);
            expected.Step(1);
            QVERIFY2(SameCells(MdlGame::Terrain, expected), qPrintable(QString::number(step)));
        }
    }

    void loadDialogListsAndOpensPatterns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        // An entry is a tag filled up to four characters followed by the name without its ending.
        // So CELL touches the name, and both .lif and .life are shown as LIF.
        QTest::newRow("rle") << "glider.rle" << "RLE glider";
        QTest::newRow("cells") << "glider.cells" << "CELLglider";
        QTest::newRow("lif") << "glider.lif" << "LIF glider";
        QTest::newRow("life") << "glider.LIFE" << "LIF glider";
        QTest::newRow("mc") << "glider.mc" << "MC  glider";
        QTest::newRow("gzip form") << "glider.rle.gz" << "RLE glider";
    }
    void loadDialogListsAndOpensPatterns()
    {
        QFETCH(QString, file);
        QFETCH(QString, entry);
        QCOMPARE(FrmLoadFile::EntryFor(file), entry);
        const MdlGame::TerrainArray glider = MakeTerrain({ ".#.", "..#", "###" });
        const QString lower = file.toLower();
        // The format is looked up from the lower-case name and taken without a check, so each file
        // name in the table must have an ending that is recognised.
        const Patterns::Format format = *Patterns::FormatForFileName(lower);
        // RLE as written here would give its bounded plane: the downloaded form instead.
        QByteArray bytes = format == Patterns::Format::Rle ? GliderRle : Patterns::Write(format, glider);
        if (lower.endsWith(".gz"))
            bytes = Patterns::Gzip(bytes);
        ProgramDirectory dir;
        dir.Write(file, bytes);
        // Another entry in the list, so that opening the first one without selecting would not be
        // enough.
        dir.Write("other.kox", Codec::WriteSaveFile(MakeTerrain(Before), 1));
        ExchangeHost host;
        Boxes driver;
        driver.Then([&](QWidget *box) {
            auto *dialog = qobject_cast<FrmLoadFile *>(box);
            QVERIFY(dialog);
            const QList<QListWidgetItem *> items = dialog->Lst->findItems(entry, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            dialog->Lst->setCurrentItem(items.front());
            dialog->CmdOpen->click();
        });
        driver.Arm();
        MdlGame::LoadFile();
        // Just the dialog itself: a successful load adds no message.
        QCOMPARE(driver.Seen().size(), 1);
        QCOMPARE(Size(), QStringLiteral("131x131"));
        QCOMPARE(LiveCells(), QStringLiteral("65,64 66,65 64,66 65,66 66,66"));
        QCOMPARE(MdlGame::GenerationCount, std::int64_t(0));
    }

    void patternEntries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        QTest::newRow("a save file keeps its entry") << "glider.kox" << "KOX glider";
        // The ending is recognised in any case and through .gz, while the name keeps its capitals.
        QTest::newRow("mc in capitals, gzip") << "GUN.MC.GZ" << "MC  GUN";
        // An empty entry means that the file is not listed. A name in front of the ending, the
        // dot, and a known ending under .gz are all required.
        QTest::newRow("an ending alone is no entry") << ".rle" << "";
        QTest::newRow("gz alone is no entry") << "glider.gz" << "";
        QTest::newRow("an ending without its dot") << "gliderrle" << "";
    }
    void patternEntries()
    {
        QFETCH(QString, file);
        QFETCH(QString, entry);
        QCOMPARE(FrmLoadFile::EntryFor(file), entry);
    }

    void paste_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("cells"); // empty: refused, terrain unchanged
        QTest::addColumn<QString>("message");
        // Terrain 10 x 10 with a cell at 0,0; the zoom shows columns and rows 0 to 9.
        QTest::newRow("RLE centred on the zoom area, added to the cells there")
            << GliderRle << "0,0 5,4 6,5 4,6 5,6 6,6" << "";
        QTest::newRow("plaintext") << QByteArray("!x\n.O.\n..O\nOOO\n")
                                   << "0,0 5,4 6,5 4,6 5,6 6,6" << "";
        // The coordinates in the text count only relative to each other: the 2 x 1 box starts at 5
        // - 1 = 4 across and 5 - 0 = 5 down.
        QTest::newRow("Life 1.06") << QByteArray("#Life 1.06\n10 10\n11 10\n")
                                   << "0,0 4,5 5,5" << "";
        QTest::newRow("too large for the terrain")
            << QByteArray("x = 11, y = 1\n11o!\n") << ""
            << "Motif non collé : le motif de 11 x 1 cellules, centré sur la zone agrandie, "
               "sortirait du terrain de 10 x 10.";
        QTest::newRow("not a pattern") << QByteArray("some words") << ""
                                       << "Motif non collé : format de fichier non reconnu";
        // The header is read, so the format is known and the message names the fault, here the
        // missing end mark, rather than an unknown format.
        QTest::newRow("a pattern with a fault") << QByteArray("x = 3, y = 3\n3o") << ""
                                                << "ne se termine pas par « ! »";
    }
    void paste()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, cells);
        QFETCH(QString, message);
        MdlGame::ResizeTerrain(10, 10);
        MdlGame::Terrain.Set(0, 0, true);
        ExchangeHost host;
        host.zoom = { 0, 0, 10, 10 };
        Boxes driver;
        driver.Arm();
        const bool pasted = MdlGame::PastePattern(text);
        QCOMPARE(pasted, message.isEmpty());
        QCOMPARE(LiveCells(), cells.isEmpty() ? QStringLiteral("0,0") : cells);
        // Pasting edits the present generation, so the count goes on, unlike opening a pattern
        // file.
        QCOMPARE(MdlGame::GenerationCount, std::int64_t(42));
        QCOMPARE(driver.Seen().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(driver.Seen()[0].text.contains(message), qPrintable(driver.Seen()[0].text));
        else
            QCOMPARE(host.shownCount, MdlGame::Terrain.LiveCount());
    }

    void copyGivesTheZoomAreaAsRle()
    {
        SetTerrain({ "#....", ".#.#.", "..##.", "...#." });
        ExchangeHost host;
        // Columns and rows beyond the terrain's right and bottom edges are left out.
        host.zoom = { 1, 1, 6, 5 };
        QCOMPARE(MdlGame::ZoomAreaAsRle(), QByteArray("x = 4, y = 3, rule = B3/S23\nobo$b2o$2bo!\n"));
        // The same area stated exactly gives the same text. The header names no bounded plane,
        // unlike that of a saved file, since this is a piece of the terrain.
        host.zoom = { 1, 1, 4, 3 };
        const QByteArray rle = MdlGame::ZoomAreaAsRle();
        QCOMPARE(rle, QByteArray("x = 4, y = 3, rule = B3/S23\nobo$b2o$2bo!\n"));
        Boxes driver;
        driver.Arm();
        // The area and the pattern have the same size, so centring puts each cell back where it
        // came from.
        QCOMPARE(MdlGame::PastePattern(rle), true); // back onto itself: nothing new
        QCOMPARE(driver.Seen().size(), 0);
        QCOMPARE(TerrainRows(), QStringList({ "#....", ".#.#.", "..##.", "...#." }));
    }

    void saveDialogWriterReplacesALinkAndKeepsItsTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start"); // of the file written
        QTest::newRow("RLE") << "out.rle" << QByteArray("x = 3, y = 2, rule = B3/S23:P3,2\n");
        QTest::newRow("plaintext") << "out.cells" << QByteArray("!Jeu de la vie");
        QTest::newRow("Life 1.06") << "out.life" << QByteArray("#Life 1.06\n");
        QTest::newRow("save file") << "out.kox" << QByteArray("Kotrab");
        QTest::newRow("BMP") << "out.bmp" << QByteArray("BM");
    }
    void saveDialogWriterReplacesALinkAndKeepsItsTarget()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        SetTerrain({ "#.#", ".#." });
        ProgramDirectory dir;
        dir.Write("target", "old");
        // The name to be written is a link to the existing file. Writing through it would change
        // that file, whereas the writer has to put a new file in place of the link.
        QVERIFY(QFile::link(dir.File("target"), dir.File(name)));
        MdlGame::WritePatternFile(dir.File(name));
        QVERIFY(!QFileInfo(dir.File(name)).isSymLink());
        QVERIFY2(dir.Read(name).startsWith(start), dir.Read(name).left(40).constData());
        QCOMPARE(dir.Read("target"), QByteArray("old"));
        // The listing is compared in full, so a temporary file left behind by the writer would
        // show.
        QCOMPARE(dir.Everything(), QStringList({ "prog/" + name, "prog/target" }));
    }

    void saveDialogWritesTheChosenFormat_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        // The name is typed without an ending, which has to come from the chosen filter.
        QTest::newRow("RLE, the ending added") << "Motif RLE (*.rle)" << "out" << "out.rle"
                                               << QByteArray("x = 3, y = 2");
        QTest::newRow("Life 1.06 under .life")
            << "Motif Life 1.06 (*.lif *.life)" << "out.life" << "out.life"
            << QByteArray("#Life 1.06\n");
        QTest::newRow("BMP") << "Image BMP (*.bmp)" << "image" << "image.bmp" << QByteArray("BM");
    }
    void saveDialogWritesTheChosenFormat()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        SetTerrain({ "#.#", ".#." }); // fewer than three cells are saved all the same
        MdlGame::Terrain.Set(0, 0, false);
        ProgramDirectory dir;
        Boxes driver;
        // The dialog speaks French: its button is found by its French name.
        driver.Answer(
            [&](QWidget *box) {
                auto *dialog = qobject_cast<QFileDialog *>(box);
                QVERIFY(dialog);
                dialog->setDirectory(dir.Path());
                dialog->selectNameFilter(filter);
                // Picking a filter in code does not raise the signal that a person's choice
                // raises, so it is emitted by hand for whatever in the command listens to it.
                emit dialog->filterSelected(filter);
                TypeFileName(dialog, typed);
            },
            "Enregistrer");
        driver.Arm();
        MdlGame::SaveWithDialog(nullptr);
        QCOMPARE(driver.Failures(), QStringList());
        QCOMPARE(driver.Seen().size(), 1);
        // One file and nothing else: the ending is added where it was missing and not doubled
        // where it was typed.
        QCOMPARE(dir.Everything(), QStringList { "prog/" + written });
        QVERIFY2(dir.Read(written).startsWith(start), dir.Read(written).left(40).constData());
    }

    void saveDialogFailureGivesTheFailedSaveBoxAndALogLine()
    {
        MdlGame::ResizeTerrain(100, 100); // 10 kB as plaintext, past the limit below
        ProgramDirectory dir;
        Boxes driver;
        driver.Answer(
            [&](QWidget *box) {
                auto *dialog = qobject_cast<QFileDialog *>(box);
                QVERIFY(dialog);
                dialog->setDirectory(dir.Path());
                dialog->selectNameFilter("Motif en texte simple (*.cells)");
                emit dialog->filterSelected("Motif en texte simple (*.cells)");
                TypeFileName(dialog, "out.cells");
            },
            "Enregistrer");
        driver.Arm();
        {
            // The limit lasts to the end of this block, so the save runs under it while the checks
            // that follow do not.
            TestSupport::FileSizeLimit limit(200);
            MdlGame::SaveWithDialog(nullptr);
        }
        QStringList texts;
        for (const TestSupport::SeenBox &box : driver.Seen())
            texts << box.text;
        QCOMPARE(texts.size(), 2);
        // The file dialog is the first box recorded, so the failure message is at index 1.
        QCOMPARE(texts[1], QStringLiteral("Une erreur est survenue lors de la sauvegarde, le "
                                          "fichier est probablement endomagé et inutilisable"));
        QVERIFY2(dir.Read("Errors.log").startsWith("Erreur n°"), dir.Read("Errors.log").constData());
        // Nothing half-written is left behind.
        QCOMPARE(dir.Everything(), QStringList({ "prog/Errors.log" }));
    }

    void openDialogOpensThroughTheOneLoadPath()
    {
        ProgramDirectory dir;
        dir.Write("gun.rle.gz", Patterns::Gzip(GliderRle));
        ExchangeHost host;
        Boxes driver;
        QStringList filters;
        driver.Answer(
            [&](QWidget *box) {
                auto *dialog = qobject_cast<QFileDialog *>(box);
                QVERIFY(dialog);
                // The filters are copied while the dialog is open, since it cannot be asked any
                // more after the command returns.
                filters = dialog->nameFilters();
                dialog->setDirectory(dir.Path());
                TypeFileName(dialog, "gun.rle.gz");
            },
            "Ouvrir");
        driver.Arm();
        MdlGame::OpenWithDialog(nullptr);
        QCOMPARE(driver.Failures(), QStringList());
        QCOMPARE(driver.Seen().size(), 1);
        // The same size and cell count as when the glider is opened by path, which shows that the
        // dialog's file is decompressed and lands by the same rules.
        QCOMPARE(Size(), QStringLiteral("131x131"));
        QCOMPARE(MdlGame::Terrain.LiveCount(), std::int64_t(5));
        // One filter for every readable pattern first, then one per format.
        QVERIFY2(filters.value(0).startsWith("Tous les motifs lisibles"), qPrintable(filters.join('|')));
        QVERIFY(filters.contains("Motif macrocell (*.mc *.mc.gz)"));
    }
};

QTEST_MAIN(TestPatternExchange)
#include "tst_patternexchange.moc"
