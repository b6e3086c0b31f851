/*
 * Exports terrains to BMP files in a temporary program directory, imports pictures from it, and
 * compares terrain, pixels and repaint counts with what each test expects. Terrains are written as
 * rows of text, '#' for a live cell and '.' for a dead one; a live cell is exported white and a
 * dead one black, while on import any colour but pure black gives a live cell. The terrain, the
 * generation count and the Pict picture are shared program state that outlives a test, so tests
 * that read the terrain back set it first and init resets the count.
 */
#include "Commands.h"
#include "CommandsFixture.h"
#include "PictureBox.h"
#include "RunTimeError.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTimer>
#include <QtTest>

using namespace CommandsTest;

namespace {

// A picture written by Qt's own BMP writer, not ours.
QByteArray ForeignBmp(const QImage &image)
{
    // QBuffer writes straight into bytes, so nothing has to be flushed before the return. A failed
    // write only logs a warning, and the test that uses the result gets whatever was written so
    // far.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        qWarning("could not write the picture: %s", qPrintable(writer.errorString()));
    return bytes;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void importsByColour_data();
    void importsByColour();
    void exportReplacesWithoutAsking();
    void undecodableLeavesTerrain_data();
    void undecodableLeavesTerrain();
    void eventPassSeesTheOldTerrain();
    void pictureBoxPixels();
    void hostsPict();
    void pictureReleasedAfterUse_data();
    void pictureReleasedAfterUse();
};

void TestPictures::init()
{
    // Any value but zero would do: roundTrip checks that an import keeps the count, which a start
    // at zero could not tell from a reset.
    MdlGame::GenerationCount = 7;
}

void TestPictures::roundTrip_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("3 x 3, middle row alive") << QStringList { "...", "###", "..." };
    QTest::newRow("1 x 1 alive") << QStringList { "#" };
    QTest::newRow("1 x 1 dead") << QStringList { "." };
    // At one bit a pixel the ninth column needs a second byte. The two rows differ, so a picture
    // flipped upside down would also fail.
    QTest::newRow("9 x 2, across a byte") << QStringList { "........#", "##......." };
    QStringList wide(10, QString(20, '.'));
    // 13 and 20 share no factor, so the 20 steps hit 20 different columns, two to a row: row 0
    // gets column 0 at i = 0 and column 10 at i = 10.
    for (int i = 0; i < 20; ++i)
        wide[(i * 7) % 10][(i * 13) % 20] = '#';
    QTest::newRow("20 x 10 scattered") << wide;
    // BMP rows are padded to a multiple of four bytes: 33 one-bit pixels need 5 bytes and take 8.
    QTest::newRow("33 x 1, row padding") << QStringList { "#" + QString(31, '.') + "#" };
}

void TestPictures::roundTrip()
{
    QFETCH(QStringList, rows);
    ProgramDirectory dir;
    TimerHost host;
    SetTerrain(rows);
    MdlGame::ExportPicture("pattern");
    // The whole directory is compared, which shows both the added extension and that no temporary
    // file is left.
    QCOMPARE(dir.Everything(), QStringList { "prog/pattern.bmp" });

    const QImage written(dir.File("pattern.bmp"), "BMP");
    QCOMPARE(written.size(), QSize(int(rows.front().size()), int(rows.size())));
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x)
            QCOMPARE(written.pixel(x, y), rows[y][x] == '#' ? 0xFFFFFFFFu : 0xFF000000u);

    // A terrain unlike any of the data rows, so that the match below can only come from the file.
    SetTerrain({ "##", "##" });
    MdlGame::ImportPicture(dir.File("pattern.bmp"));
    QCOMPARE(TerrainRows(), rows);
    QCOMPARE(host.paints, 1);
    QCOMPARE(MdlGame::GenerationCount, std::int64_t(7));
}

void TestPictures::importsByColour_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QStringList>("rows");

    QImage nearBlack(2, 1, QImage::Format_RGB32);
    nearBlack.setPixel(0, 0, qRgb(1, 1, 1));
    nearBlack.setPixel(1, 0, qRgb(0, 0, 0));
    QTest::newRow("red 1 green 1 blue 1 is alive, only pure black dead")
        << nearBlack << QStringList { "#." };

    QImage drawing(5, 3, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    {
        // The block ends the painter before the image is copied into the row. The line includes
        // both end points, so it covers the five pixels of the middle row.
        QPainter painter(&drawing);
        painter.setPen(Qt::black);
        painter.drawLine(0, 1, 4, 1);
    }
    QTest::newRow("black lines on white: the ground alive")
        << drawing << QStringList { "#####", ".....", "#####" };

    QImage palette(3, 1, QImage::Format_Indexed8);
    // White is index 0 and black index 1, so the pixels 1, 0, 2 are black, white and red: dead,
    // alive, alive. Taking index 0 as dead would give the wrong row.
    palette.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(200, 0, 0) });
    palette.setPixel(0, 0, 1);
    palette.setPixel(1, 0, 0);
    palette.setPixel(2, 0, 2);
    QTest::newRow("a palette decided by colour, not index") << palette << QStringList { ".##" };

    // Unequal sides show up an exchange of columns and rows.
    QImage sized(20, 10, QImage::Format_RGB32);
    sized.fill(Qt::black);
    QTest::newRow("20 x 10 pixels give 20 columns and 10 rows")
        << sized << QStringList(10, QString(20, '.'));
}

void TestPictures::importsByColour()
{
    QFETCH(QImage, image);
    QFETCH(QStringList, rows);
    ProgramDirectory dir;
    dir.Write("drawn.bmp", ForeignBmp(image));
    SetTerrain({ "#" });
    MdlGame::ImportPicture(dir.File("drawn.bmp"));
    QCOMPARE(TerrainRows(), rows);
}

void TestPictures::exportReplacesWithoutAsking()
{
    ProgramDirectory dir;
    dir.Write("GLIDER.BMP", "old picture");
    dir.Write("glider.kox", "old save");
    SetTerrain({ "#.", ".#" });
    Boxes driver;
    // No reply is queued; the driver only records, so a question asked during the export would
    // appear in Seen.
    driver.Arm();
    MdlGame::ExportPicture("glider");
    QVERIFY(driver.Seen().isEmpty());
    // The older picture is replaced whatever the case of its name, the save file left alone.
    QCOMPARE(dir.Everything(), (QStringList { "prog/GLIDER.BMP", "prog/glider.kox" }));
    // The text written above is no picture, so a size of 2 x 2 proves that the new one is in the
    // file.
    QCOMPARE(QImage(dir.File("GLIDER.BMP"), "BMP").size(), QSize(2, 2));
    QCOMPARE(dir.Read("glider.kox"), QByteArray("old save"));
}

void TestPictures::undecodableLeavesTerrain_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QByteArray bmp = ForeignBmp(image);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("a text, not a picture");
    // Half the bytes keep the headers, which still promise 16 x 16 pixels, but lose part of the
    // pixel data.
    QTest::newRow("truncated") << bmp.left(bmp.size() / 2);
    // The file header takes 14 bytes and the information header 40, so the cut at 54 removes the
    // pixels.
    QTest::newRow("header only") << bmp.left(54);
}

void TestPictures::undecodableLeavesTerrain()
{
    QFETCH(QByteArray, bytes);
    ProgramDirectory dir;
    TimerHost host;
    dir.Write("bad.bmp", bytes);
    const QStringList rows { "#..", ".#." };
    SetTerrain(rows);
    try {
        MdlGame::ImportPicture(dir.File("bad.bmp"));
        // Reached only if the import does not throw; QFAIL then ends the test.
        QFAIL("the picture was accepted");
    } catch (const MdlGame::RunTimeError &error) {
        QCOMPARE(error.Code(), MdlGame::ErrorCode::InvalidPicture);
    }
    QCOMPARE(TerrainRows(), rows);
    // No repaint either: the failure has to come before the import touches what is on screen.
    QCOMPARE(host.paints, 0);
}

void TestPictures::eventPassSeesTheOldTerrain()
{
    ProgramDirectory dir;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    dir.Write("big.bmp", ForeignBmp(image));
    SetTerrain({ "#.", ".#" });
    // A default QSize is -1 x -1, so the comparison with 2 x 2 also fails if the timer does not
    // fire during the import.
    QSize seen;
    // A zero timer runs at the next pass of the event loop. The test itself makes no such pass, so
    // it must happen inside ImportPicture, while the old terrain is still whole.
    QTimer::singleShot(
        0, [&seen] { seen = QSize(MdlGame::Terrain.DimX(), MdlGame::Terrain.DimY()); });
    MdlGame::ImportPicture(dir.File("big.bmp"));
    QCOMPARE(seen, QSize(2, 2));
    QCOMPARE(MdlGame::Terrain.DimX(), 20);
}

void TestPictures::pictureBoxPixels()
{
    PictureBox box;
    QVERIFY(box.isHidden());
    box.SetPictureSize(3, 2);
    QCOMPARE(box.ScaleWidth(), 3);
    QCOMPARE(box.ScaleHeight(), 2);
    QCOMPARE(box.size(), QSize(3, 2));
    // A new picture is white. Point gives red in the high byte and no alpha, so qRgb(1, 2, 3)
    // reads back as 0x010203, and a point outside gives -1.
    QCOMPARE(box.Point(0, 0), 0xFFFFFF);
    box.PSet(1, 0, qRgb(0, 0, 0));
    box.PSet(2, 1, qRgb(1, 2, 3));
    QCOMPARE(box.Point(1, 0), 0);
    QCOMPARE(box.Point(2, 1), 0x010203);
    QCOMPARE(box.Point(3, 0), -1);

    // A loaded 1-bit picture takes colours, not palette indices.
    box.SetPicture(QImage(2, 1, QImage::Format_Mono));
    // The new image's pixels are not initialised, so both are set before they are read.
    box.PSet(0, 0, qRgb(0, 0, 0));
    box.PSet(1, 0, qRgb(255, 255, 255));
    QCOMPARE(box.Point(0, 0), 0);
    QCOMPARE(box.Point(1, 0), 0xFFFFFF);

    // A refused size has to leave the loaded picture in place, hence the width of 2 afterwards.
    QVERIFY_THROWS_EXCEPTION(MdlGame::RunTimeError, box.SetPictureSize(0, 5));
    QVERIFY_THROWS_EXCEPTION(MdlGame::RunTimeError, box.SetPictureSize(32768, 1));
    QCOMPARE(box.ScaleWidth(), 2);
}

void TestPictures::hostsPict()
{
    // Taken while no host is installed; the same object must come back once the host is gone.
    PictureBox &fallback = MdlGame::Pict();
    {
        struct PictHost : MdlGame::Host
        {
            PictureBox mine;
            PictureBox *Pict() override { return &mine; }
        } host;
        MdlGame::InstallHost(&host);
        QCOMPARE(&MdlGame::Pict(), &host.mine);
        // The host is a local of this block, so it is taken out before it is destroyed and Pict()
        // would refer to a dead box.
        MdlGame::InstallHost(nullptr);
    }
    QCOMPARE(&MdlGame::Pict(), &fallback);
}

// Pict holds a whole terrain as a picture while it is used: a gigabyte at the largest sizes,
// not to be kept for the rest of the run.
void TestPictures::pictureReleasedAfterUse_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("export") << "export";
    QTest::newRow("import") << "import";
    QTest::newRow("import of a file that is not a picture") << "bad import";
}

void TestPictures::pictureReleasedAfterUse()
{
    QFETCH(QString, use);
    ProgramDirectory dir;
    TimerHost host;
    SetTerrain({ "#..", ".#.", "..#" });
    if (use == "export") {
        MdlGame::ExportPicture("pattern");
    } else {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        dir.Write("pattern.bmp", use == "import" ? ForeignBmp(image) : QByteArray("not a bmp"));
        MdlGame::Pict().SetPictureSize(50, 50); // what an earlier use left
        try {
            MdlGame::ImportPicture(dir.File("pattern.bmp"));
        } catch (const MdlGame::RunTimeError &) {
            // Only the file that is no picture may throw; for a good import this comparison fails.
            QCOMPARE(use, "bad import");
        }
    }
    // Checked after success and failure alike: the picture must be released on the error path too.
    QVERIFY(MdlGame::Pict().Picture().isNull());
    QCOMPARE(MdlGame::Pict().ScaleWidth(), 0);
}

// PictureBox and the message boxes are widgets, so the tests need a full application object.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
